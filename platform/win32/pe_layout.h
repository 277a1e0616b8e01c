// Where an Authenticode signature sits in a PE image, and which bytes its digest covers.
//
// The digest covers the whole file but three pieces: the optional header's checksum (4
// bytes), the certificate table's entry in the data directory (8 bytes) and the certificate
// table itself, which must end the file. Reading every other byte, in file order, is what
// makes a change anywhere (headers, a section, the overlay after the sections) count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Reads exactly size bytes at offset of the image, else false.
using ImageReader = std::function<bool(void* buffer, size_t size, uint64_t offset)>;

struct PeSignatureLayout {
  uint64_t fileSize = 0;
  uint64_t checksumOffset = 0;   // the optional header's CheckSum field
  uint64_t directoryOffset = 0;  // the data directory's certificate-table entry
  uint64_t tableOffset = 0;      // the certificate table (a file offset, not an address)
  uint64_t tableSize = 0;        // 0 when the image is not signed
};

enum class PeLayoutStatus {
  Ok,        // signed: the table is where the digest rules need it
  NotPe,     // no DOS/PE headers of a 32- or 64-bit image
  Unsigned,  // a PE image with no certificate table
  BadTable,  // a certificate table that is misplaced, cut short or not alone at the end
};

PeLayoutStatus ReadPeSignatureLayout(const ImageReader& read, uint64_t fileSize, PeSignatureLayout* layout,
                                     std::string* detail);

// The byte ranges the Authenticode digest reads, in order: [first, second).
std::vector<std::pair<uint64_t, uint64_t>> AuthenticodeDigestRanges(const PeSignatureLayout& layout);

// One entry of the certificate table (WIN_CERTIFICATE): revision 2.0, PKCS #7 SignedData.
// The table must hold exactly one, its DER object padded with zeros to 8 bytes at most.
constexpr size_t kWinCertificateHeader = 8;
constexpr uint16_t kWinCertRevision2 = 0x0200;
constexpr uint16_t kWinCertTypePkcsSignedData = 0x0002;

// The PKCS #7 bytes of a table that holds exactly one such entry; false with *detail
// otherwise (a second signature appended to the table, a wrong type, padding not zero).
bool SingleTableSignature(const std::vector<unsigned char>& table, std::vector<unsigned char>* pkcs7,
                          std::string* detail);
