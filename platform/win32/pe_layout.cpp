// --- security-critical: decides which bytes of an installer its signature vouches for ---
#include "platform/win32/pe_layout.h"

#include <cstring>

#include "platform/signature_trailer.h"

namespace {

constexpr uint16_t kMzMagic = 0x5A4D;
constexpr uint32_t kPeMagic = 0x00004550;  // "PE\0\0"
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr size_t kCoffHeaderSize = 20;
constexpr size_t kChecksumInOptional = 64;
// Where the data directory starts in the optional header, by format.
constexpr size_t kDirectoryInPe32 = 96;
constexpr size_t kDirectoryInPe32Plus = 112;
constexpr uint32_t kSecurityDirectory = 4;
constexpr size_t kDirectoryEntrySize = 8;

uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

PeLayoutStatus Fail(PeLayoutStatus status, const std::string& why, std::string* detail) {
  *detail = why;
  return status;
}

}  // namespace

PeLayoutStatus ReadPeSignatureLayout(const ImageReader& read, uint64_t fileSize, PeSignatureLayout* layout,
                                     std::string* detail) {
  *layout = PeSignatureLayout();
  layout->fileSize = fileSize;
  unsigned char dos[64];
  if (fileSize < sizeof dos || !read(dos, sizeof dos, 0) || Le16(dos) != kMzMagic)
    return Fail(PeLayoutStatus::NotPe, "not a Windows program (no MZ header)", detail);
  const uint64_t pe = Le32(dos + 60);
  unsigned char head[4 + kCoffHeaderSize + 2];
  if (pe > fileSize || fileSize - pe < sizeof head || !read(head, sizeof head, pe) || Le32(head) != kPeMagic)
    return Fail(PeLayoutStatus::NotPe, "not a Windows program (no PE header)", detail);
  const uint16_t optionalSize = Le16(head + 4 + 16);
  const uint64_t optional = pe + 4 + kCoffHeaderSize;
  const uint16_t magic = Le16(head + 4 + kCoffHeaderSize);
  size_t directory;
  if (magic == kPe32Magic)
    directory = kDirectoryInPe32;
  else if (magic == kPe32PlusMagic)
    directory = kDirectoryInPe32Plus;
  else
    return Fail(PeLayoutStatus::NotPe, "unknown optional header format", detail);
  // The count of directory entries precedes the entries.
  unsigned char count[4];
  if (optionalSize < directory || fileSize - optional < optionalSize || !read(count, 4, optional + directory - 4))
    return Fail(PeLayoutStatus::NotPe, "optional header cut short", detail);
  const uint64_t entry = optional + directory + kSecurityDirectory * kDirectoryEntrySize;
  if (Le32(count) <= kSecurityDirectory || entry + kDirectoryEntrySize > optional + optionalSize)
    return Fail(PeLayoutStatus::Unsigned, "no certificate table entry in the data directory", detail);
  unsigned char table[kDirectoryEntrySize];
  if (!read(table, sizeof table, entry)) return Fail(PeLayoutStatus::NotPe, "data directory unreadable", detail);
  layout->checksumOffset = optional + kChecksumInOptional;
  layout->directoryOffset = entry;
  layout->tableOffset = Le32(table);
  layout->tableSize = Le32(table + 4);
  if (layout->tableOffset == 0 && layout->tableSize == 0)
    return Fail(PeLayoutStatus::Unsigned, "no certificate table", detail);
  // Nothing may follow the table: bytes after it would be covered by no digest at all.
  if (layout->tableOffset < entry + kDirectoryEntrySize || layout->tableSize < kWinCertificateHeader ||
      layout->tableOffset > fileSize || layout->tableSize != fileSize - layout->tableOffset)
    return Fail(PeLayoutStatus::BadTable,
                "certificate table at " + std::to_string(layout->tableOffset) + " of " +
                    std::to_string(layout->tableSize) + " bytes does not end the file of " + std::to_string(fileSize) +
                    " bytes",
                detail);
  if (layout->tableOffset % 8 != 0)
    return Fail(PeLayoutStatus::BadTable, "certificate table not aligned to 8 bytes", detail);
  detail->clear();
  return PeLayoutStatus::Ok;
}

std::vector<std::pair<uint64_t, uint64_t>> AuthenticodeDigestRanges(const PeSignatureLayout& layout) {
  const uint64_t end = layout.tableSize ? layout.tableOffset : layout.fileSize;
  return {{0, layout.checksumOffset},
          {layout.checksumOffset + 4, layout.directoryOffset},
          {layout.directoryOffset + kDirectoryEntrySize, end}};
}

bool SingleTableSignature(const std::vector<unsigned char>& table, std::vector<unsigned char>* pkcs7,
                          std::string* detail) {
  if (table.size() < kWinCertificateHeader) {
    *detail = "certificate table too short";
    return false;
  }
  const uint32_t length = Le32(table.data());
  if (length < kWinCertificateHeader || length > table.size()) {
    *detail = "certificate entry of " + std::to_string(length) + " bytes in a table of " + std::to_string(table.size());
    return false;
  }
  // Entries are 8-byte aligned: any room after the first one is a second signature.
  const uint64_t padded = (uint64_t(length) + 7) / 8 * 8;
  if (padded != table.size()) {
    *detail = "more than one entry in the certificate table";
    return false;
  }
  if (Le16(table.data() + 4) != kWinCertRevision2 || Le16(table.data() + 6) != kWinCertTypePkcsSignedData) {
    *detail = "certificate entry is not a PKCS #7 SignedData of revision 2.0";
    return false;
  }
  const unsigned char* der = table.data() + kWinCertificateHeader;
  const size_t room = table.size() - kWinCertificateHeader;
  bool cut = false;
  const size_t object = DerObjectLength(der, room, &cut);
  if (object == 0 || cut) {
    *detail = "certificate entry is not one DER object";
    return false;
  }
  for (size_t i = object; i < room; ++i)
    if (der[i] != 0) {
      *detail = "bytes after the signature in its certificate entry";
      return false;
    }
  pkcs7->assign(der, der + object);
  detail->clear();
  return true;
}
