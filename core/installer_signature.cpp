#include "core/installer_signature.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/files.h"
#include "wlib/base64.h"

namespace {

constexpr size_t kPublicKeyBytes = 32;
constexpr size_t kSignatureBytes = 64;

struct KeyRelease {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextRelease {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// A file's bytes mapped read-only for the check (Ed25519 signs the message
// whole, so it must be at hand in one piece).
class MappedFile {
 public:
  ~MappedFile() {
    if (data_ && data_ != MAP_FAILED) ::munmap(data_, size_);
  }
  bool map(const std::string& path, std::string* error) {
    // Without waiting: anything but a regular file is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      *error = path + ": " + platform::errnoText(errno);
      return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok && info.st_size > 0) {
      size_ = static_cast<size_t>(info.st_size);
      data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      ok = data_ != MAP_FAILED;
    }
    if (!ok) *error = path + ": " + platform::errnoText(errno);
    ::close(fd);
    return ok;
  }
  const unsigned char* data() const {
    static const unsigned char kEmpty = 0;
    return data_ && data_ != MAP_FAILED ? static_cast<const unsigned char*>(data_) : &kEmpty;
  }
  size_t size() const { return size_; }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

bool verifyInstallerSignature(const std::string& path, std::string_view signature, const std::string& publicKeyText,
                              std::string* error) {
  std::string keyBytes;
  if (publicKeyText.empty() || !Base64Codec().Decode(publicKeyText, &keyBytes) || keyBytes.size() != kPublicKeyBytes) {
    *error = "no valid public key of the publisher is set (UpdatePublicKey)";
    return false;
  }
  if (signature.size() != kSignatureBytes) {
    *error = "the installer carries no signature";
    return false;
  }
  std::unique_ptr<EVP_PKEY, KeyRelease> key(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(keyBytes.data()), keyBytes.size()));
  std::unique_ptr<EVP_MD_CTX, ContextRelease> context(EVP_MD_CTX_new());
  if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    *error = "the publisher's key could not be used";
    return false;
  }
  MappedFile file;
  if (!file.map(path, error)) return false;
  if (EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                       file.data(), file.size()) != 1) {
    *error = "the installer's signature is not the publisher's";
    return false;
  }
  return true;
}
