/*
 * Seals small values under a per-user key file and opens them again. ProtectData finds the key
 * path, reads the key or makes it on first use, then seals under a fresh nonce. UnprotectData goes
 * the other way and reports a bad key or text as a result value. The path override is the state
 * the calls share, guarded by its mutex; the key is read from disk each time it is needed, so a
 * new path counts from the next such call.
 */
#include "platform/DataProtection.h"

#include <fcntl.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/Exceptions.h"

namespace lumo {

namespace {

constexpr std::string_view kPrefix = "{LUMO-DP1}";
constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_secretbox_NONCEBYTES;

struct Setting {
  std::mutex m;
  std::string path;
};
Setting& setting() {
  static Setting s;
  return s;
}

// A relative HOME is ignored; the password database entry of the effective user then decides. An
// empty answer means no folder is known.
std::string homeFolder() {
  if (const char* h = std::getenv("HOME"); h && *h == '/') return h;
  std::vector<char> buf(16384);
  passwd pw{}, *res = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir)
    return res->pw_dir;
  return {};
}

std::string defaultKeyFile() {
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
    base = x;
  } else {
    std::string home = homeFolder();
    if (home.empty()) return {};
    base = home + "/.config";
  }
  return base + "/lumokit/user.key";
}

// sodium_init answers 1 when it already ran, so repeated calls are fine and only a negative result
// is a failure.
void ensureSodium() {
  if (::sodium_init() < 0) throw Exception("The protection library cannot start");
}

[[noreturn]] void keyUnusable(const std::string& path) {
  throw Exception("The protection key file " + path + " cannot be used");
}

// The key in guarded memory, wiped when released.
class Key {
public:
  Key() : p_(static_cast<unsigned char*>(::sodium_malloc(kKeySize))) {
    if (!p_) throw Exception("No memory for the protection key");
  }
  ~Key() { ::sodium_free(p_); }
  // A copy would free the same block twice.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  unsigned char* data() noexcept { return p_; }

private:
  unsigned char* p_;
};

// Reads the key when the file is a regular file of ours that nobody else can read.
bool readKey(const std::string& path, Key& key) {
  // O_NOFOLLOW refuses a symbolic link as the last part of the path. The checks below use the open
  // descriptor, so the file checked is the file read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Mode 0600 passes; 0640 fails, since any group or other bit refuses the file.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(kKeySize);
  std::size_t got = 0;
  while (ok && got < kKeySize) {
    ssize_t n = ::read(fd, key.data() + got, kKeySize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return ok;
}

void makeFolders(const std::string& path) {
  // Starts past the leading slash and stops before the file name: "/a/b/user.key" makes "/a", then
  // "/a/b".
  for (std::size_t i = path.find('/', 1); i != std::string::npos; i = path.find('/', i + 1)) {
    std::string dir = path.substr(0, i);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;  // the key write reports it
  }
}

// Makes a new key file; when another process made one first, that one wins.
void createKey(const std::string& path) {
  makeFolders(path);
  // The temporary file sits beside the final one because a hard link cannot cross file systems.
  std::string tmp = path + ".XXXXXX";
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) keyUnusable(path);
  Key fresh;
  ::randombytes_buf(fresh.data(), kKeySize);
  // The contents are complete and flushed before the file gets its final name, so a reader of that
  // name cannot meet half a key.
  bool ok = ::write(fd, fresh.data(), kKeySize) == static_cast<ssize_t>(kKeySize) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  // link, unlike rename, does not replace an existing file, so a key that may already have sealed
  // values survives. EEXIST therefore counts as success.
  if (ok && ::link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
  ::unlink(tmp.c_str());
  if (!ok) keyUnusable(path);
}

}  // namespace

void SetDataProtectionKeyFile(const std::string& path) {
  Setting& s = setting();
  std::lock_guard g(s.m);
  s.path = path;
}

std::string DataProtectionKeyFile() {
  Setting& s = setting();
  std::lock_guard g(s.m);
  return s.path.empty() ? defaultKeyFile() : s.path;
}

std::string ProtectData(std::string_view plain) {
  if (plain.empty()) return {};
  ensureSodium();
  std::string path = DataProtectionKeyFile();
  if (path.empty()) throw Exception("No folder for the protection key file");
  Key key;
  if (!readKey(path, key)) {
    // Only a missing file leads to a new key. One that exists but was refused is left alone, as
    // values sealed under it need it.
    if (::access(path.c_str(), F_OK) == 0 || errno != ENOENT) keyUnusable(path);
    createKey(path);
    // Read back from disk, because the key there may be another process's.
    if (!readKey(path, key)) keyUnusable(path);
  }
  // Layout: nonce, authentication tag, ciphertext. Five plain bytes give 24 + 16 + 5 = 45, which
  // become 60 base64 characters after the prefix.
  std::vector<unsigned char> box(kNonceSize + crypto_secretbox_MACBYTES + plain.size());
  ::randombytes_buf(box.data(), kNonceSize);
  ::crypto_secretbox_easy(box.data() + kNonceSize, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), box.data(), key.data());
  std::string out(kPrefix);
  std::size_t at = out.size();
  out.resize(at + sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL));
  ::sodium_bin2base64(out.data() + at, out.size() - at, box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(at + std::strlen(out.c_str() + at));  // the encoded length counts a terminator
  return out;
}

TUnprotect UnprotectData(std::string_view text, std::string& plain) {
  plain.clear();
  if (!text.starts_with(kPrefix)) {
    plain = text;
    return TUnprotect::Plain;
  }
  text.remove_prefix(kPrefix.size());
  // Nothing sealed: the empty value, with no key to read and nothing to decode.
  if (text.empty()) return TUnprotect::Unprotected;
  try {
    ensureSodium();
    std::vector<unsigned char> box(text.size());
    std::size_t len = 0;
    // With no end pointer given, decoding fails on any trailing character that is not base64. The
    // length test keeps the subtractions below from wrapping.
    if (::sodium_base642bin(box.data(), box.size(), text.data(), text.size(), nullptr, &len, nullptr,
                            sodium_base64_VARIANT_ORIGINAL) != 0 ||
        len < kNonceSize + crypto_secretbox_MACBYTES)
      return TUnprotect::Failed;
    Key key;
    if (!readKey(DataProtectionKeyFile(), key)) return TUnprotect::Failed;
    std::string out(len - kNonceSize - crypto_secretbox_MACBYTES, '\0');
    if (::crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), box.data() + kNonceSize,
                                     len - kNonceSize, box.data(), key.data()) != 0)
      return TUnprotect::Failed;
    // Assigned only after the tag has been verified, so a failure leaves `plain` empty.
    plain = std::move(out);
    return TUnprotect::Unprotected;
  } catch (const Exception&) {
    return TUnprotect::Failed;
  }
}

}  // namespace lumo
