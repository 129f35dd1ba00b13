/*
 * Makes a uniquely named directory on construction and deletes its tree on destruction, while
 * fileMode reads a file's permission bits, or 0 if stat fails.
 */
#pragma once
// A fresh folder for one test, removed with everything in it afterwards.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/Files.h"

namespace lumo::test {

class TempDir {
public:
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "lumo-engine-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place.
    if (!::mkdtemp(t.data())) throw std::runtime_error("mkdtemp");
    path_ = t;
  }
  ~TempDir() {
    // With an error code, a failed removal does not throw from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

inline unsigned fileMode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

}  // namespace lumo::test
