// pellanor-sign --cert CERT.pem --key KEY.pem [--chain CA.pem] [--signed-attributes] IN OUT
//
// Appends a code signature in the signed-module layout: IN's bytes, a DER CMS SignedData
// signature over them (detached, binary, no signed attributes, SHA-256, the signer
// certificate embedded and the --chain certificates added), the 12-byte descriptor and the
// marker "~Module signature appended~\n". The same signature as
//   openssl cms -sign -binary -noattr -outform DER -md sha256 [-certfile CA.pem]
// With --signed-attributes the signer signs the attributes content type, signing time and
// message digest instead (openssl cms -sign without -noattr, with -nosmimecap), which lets
// the launcher check the installer from the digest it took while the bytes arrived.
// OUT is written beside itself and renamed into place, with IN's file mode.
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kMarker[] = "~Module signature appended~\n";
// Leaves out the terminating NUL, so 28 bytes are compared and written.
constexpr size_t kMarkerSize = sizeof kMarker - 1;
constexpr unsigned char kIdTypePkcs7 = 2;

struct BioFree { void operator()(BIO* p) const { BIO_free(p); } };
struct X509Free { void operator()(X509* p) const { X509_free(p); } };
struct KeyFree { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct CmsFree { void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); } };
// Releases the certificates together with their stack. CMS_sign takes references of its own, so
// this does not pull them out of the CMS structure.
struct CertsFree { void operator()(STACK_OF(X509)* p) const { sk_X509_pop_free(p, X509_free); } };

// ERR_get_error removes the entry it returns, so the loop empties OpenSSL's queue, oldest error
// first. The result is the exit status for main: 1 here, 2 from Usage.
int Fail(const std::string& message) {
  std::fprintf(stderr, "pellanor-sign: %s\n", message.c_str());
  unsigned long code;
  while ((code = ERR_get_error()) != 0) {
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    std::fprintf(stderr, "  %s\n", text);
  }
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: pellanor-sign --cert CERT.pem --key KEY.pem [--chain CA.pem] [--signed-attributes] IN OUT\n");
  return 2;
}

// An empty file still reads successfully; main refuses it in a separate check.
bool ReadFile(const std::string& path, std::vector<unsigned char>* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The temporary lies in the directory of path, so rename stays within one file system and swaps
// the file in one step. After a failure the temporary is removed and a file already at path keeps
// its contents.
bool WriteFileAtomically(const std::string& path, const std::vector<unsigned char>& data,
                         mode_t mode) {
  std::string temporary = path + ".signing";
  FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), out) == data.size();
  // The call stands before "&& ok" so that it runs even after an earlier failure; fclose must run
  // in any case to release the stream. fflush has to precede fsync, which cannot see bytes still
  // in the stdio buffer.
  ok = std::fflush(out) == 0 && ok;
  ok = fsync(fileno(out)) == 0 && ok;
  ok = std::fclose(out) == 0 && ok;
  // The mode is set before the rename, so the file never appears under its final name with other
  // permissions.
  ok = ok && chmod(temporary.c_str(), mode) == 0 && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string certPath, keyPath, chainPath;
  bool signedAttributes = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string* target) {
      if (i + 1 >= argc) return false;
      *target = argv[++i];
      return true;
    };
    if (arg == "--cert") {
      if (!value(&certPath)) return Usage();
    } else if (arg == "--key") {
      if (!value(&keyPath)) return Usage();
    } else if (arg == "--chain") {
      if (!value(&chainPath)) return Usage();
    } else if (arg == "--signed-attributes") {
      signedAttributes = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage();
    } else {
      files.push_back(arg);
    }
  }
  if (certPath.empty() || keyPath.empty() || files.size() != 2) return Usage();

  std::unique_ptr<BIO, BioFree> certBio(BIO_new_file(certPath.c_str(), "r"));
  std::unique_ptr<X509, X509Free> cert(
      certBio ? PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!cert) return Fail("cannot read the certificate " + certPath);
  std::unique_ptr<BIO, BioFree> keyBio(BIO_new_file(keyPath.c_str(), "r"));
  std::unique_ptr<EVP_PKEY, KeyFree> key(
      keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!key) return Fail("cannot read the private key " + keyPath);
  if (X509_check_private_key(cert.get(), key.get()) != 1)
    return Fail("the key does not belong to the certificate");

  std::unique_ptr<STACK_OF(X509), CertsFree> chain(sk_X509_new_null());
  if (!chainPath.empty()) {
    std::unique_ptr<BIO, BioFree> chainBio(BIO_new_file(chainPath.c_str(), "r"));
    if (!chainBio) return Fail("cannot read the chain " + chainPath);
    while (X509* extra = PEM_read_bio_X509(chainBio.get(), nullptr, nullptr, nullptr))
      sk_X509_push(chain.get(), extra);
    ERR_clear_error();
    if (sk_X509_num(chain.get()) == 0) return Fail("no certificate in " + chainPath);
  }

  std::vector<unsigned char> content;
  if (!ReadFile(files[0], &content)) return Fail("cannot read " + files[0]);
  if (content.empty()) return Fail(files[0] + " is empty");
  if (content.size() >= kMarkerSize &&
      std::memcmp(content.data() + content.size() - kMarkerSize, kMarker, kMarkerSize) == 0)
    return Fail(files[0] + " is already signed");

  const unsigned int flags = CMS_BINARY | CMS_DETACHED | (signedAttributes ? CMS_NOSMIMECAP : CMS_NOATTR);
  std::unique_ptr<CMS_ContentInfo, CmsFree> cms(
      CMS_sign(nullptr, nullptr, chain.get(), nullptr, flags | CMS_PARTIAL));
  if (!cms) return Fail("cannot start the signature");
  if (!CMS_add1_signer(cms.get(), cert.get(), key.get(), EVP_sha256(), flags))
    return Fail("cannot add the signer");
  std::unique_ptr<BIO, BioFree> data(
      BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
  if (!data || CMS_final(cms.get(), data.get(), nullptr, flags) != 1)
    return Fail("cannot sign");

  unsigned char* der = nullptr;
  int derSize = i2d_CMS_ContentInfo(cms.get(), &der);
  if (derSize <= 0) return Fail("cannot encode the signature");
  std::vector<unsigned char> signedFile = content;
  signedFile.insert(signedFile.end(), der, der + derSize);
  OPENSSL_free(der);
  const uint32_t length = static_cast<uint32_t>(derSize);
  // algorithm, hash, id type, signer length, key id length, 3 padding bytes, length (BE)
  const unsigned char descriptor[12] = {0, 0, kIdTypePkcs7, 0, 0, 0, 0, 0,
                                        static_cast<unsigned char>(length >> 24),
                                        static_cast<unsigned char>(length >> 16),
                                        static_cast<unsigned char>(length >> 8),
                                        static_cast<unsigned char>(length)};
  signedFile.insert(signedFile.end(), descriptor, descriptor + sizeof descriptor);
  signedFile.insert(signedFile.end(), kMarker, kMarker + kMarkerSize);

  struct stat st;
  mode_t mode = stat(files[0].c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;
  if (!WriteFileAtomically(files[1], signedFile, mode)) return Fail("cannot write " + files[1]);
  return 0;
}
