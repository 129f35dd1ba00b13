/*
 * Parses INI text into an ordered list of sections and lines, answers lookups from that list, and
 * turns it back into text for saving. A load runs from the constructor through SetText. A save
 * starts with WriteString, which edits the list and marks it dirty, and ends in UpdateFile, which
 * renders the list and replaces the file in one step. The integer forms go through the virtual
 * string forms, so a class that overrides WriteString also governs WriteInteger.
 */
#include "platform/IniFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "platform/Exceptions.h"

namespace lumo {

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

void refuse(std::string_view what, std::string_view text, std::string_view bad) {
  if (text.find_first_of(bad) != std::string_view::npos)
    throw EIniFileException("Invalid character in INI " + std::string(what));
}

void checkName(std::string_view what, std::string_view text) {
  // The length is given because the set holds a NUL, which would end a plain literal early. A '='
  // in a key would move the split: key "a=b" with value "c" would read back as key "a", value
  // "b=c".
  refuse(what, text, std::string_view("\r\n\0=[]", 6));
}

void checkValue(std::string_view value) { refuse("value", value, std::string_view("\r\n\0", 3)); }

[[noreturn]] void unableToWrite(const std::string& file) {
  throw EIniFileException("Unable to write to " + file);
}

// Writes `text` through a temporary file in the same folder that replaces `path` at once.
void writeFileAtomically(const std::string& path, const std::string& text) {
  std::string target = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {  // write through a link, not over it
    target = real;
    std::free(real);
  }
  mode_t mode = 0600;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  // The temporary file must be beside the target because rename replaces a file in one step only
  // within one file system.
  std::string tmp = target + ".XXXXXX";
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);  // made 0600
  if (fd < 0) unableToWrite(path);
  bool ok = ::fchmod(fd, mode) == 0;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  // Flushed before the rename, so that a crash does not leave the name on a file whose content
  // never reached the disk.
  ok = ok && ::fsync(fd) == 0;
  // close stands first in the condition so that the descriptor is released even after an earlier
  // failure.
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), target.c_str()) != 0) {
    ::unlink(tmp.c_str());
    unableToWrite(path);
  }
}

}  // namespace

TCustomIniFile::~TCustomIniFile() = default;

std::int32_t TCustomIniFile::ReadInteger(std::string_view section, std::string_view ident, std::int32_t def) {
  std::string s = ReadString(section, ident, "");
  std::string_view v = s;
  // from_chars takes a '-' but no '+', so the plus is stripped here. "+7" gives 7; "+-7" would
  // then parse as -7, hence the second test.
  if (v.starts_with('+')) {
    v.remove_prefix(1);
    if (v.starts_with('-')) return def;
  }
  std::int32_t out = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  // Both tests are needed: "12x" parses as 12 without an error but stops before the end. An empty
  // string fails the first one.
  if (ec != std::errc() || end != v.data() + v.size()) return def;
  return out;
}

void TCustomIniFile::WriteInteger(std::string_view section, std::string_view ident, std::int32_t value) {
  char buf[16];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  WriteString(section, ident, std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

TMemIniFile::TMemIniFile(std::string fileName) : TCustomIniFile(std::move(fileName)) {
  if (FileName().empty()) return;
  int fd = ::open(FileName().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // sections_ stays empty here, as it does without a file name; WriteString allows for that.
    if (errno == ENOENT) return;
    throw EIniFileException("Unable to read " + FileName());
  }
  std::string text;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      throw EIniFileException("Unable to read " + FileName());
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  SetText(text);
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::SetText(std::string_view text) {
  sections_.clear();
  // This section without a header takes the lines before the first "[...]". findSection passes
  // over it, so entries there are saved again but not found by lookups.
  sections_.push_back({});
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    std::size_t eol = text.find('\n');
    std::string_view raw = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string_view t = trim(raw);
    if (t.starts_with('[')) {
      // A '[' without a closing bracket falls through and is stored as an ordinary line.
      std::size_t close = t.find(']');
      if (close != std::string_view::npos) {
        sections_.push_back({std::string(trim(t.substr(1, close - 1))), true, {}});
        continue;
      }
    }
    Line line{std::string(raw), {}, {}};
    std::size_t eq = t.find('=');
    // t is already trimmed, so eq > 0 guarantees a key that is not blank; an empty key is what
    // marks a line as no entry. The first '=' splits: "Key = a=b" gives "Key" and "a=b".
    if (!t.starts_with(';') && eq != std::string_view::npos && eq > 0) {
      line.key = trim(t.substr(0, eq));
      line.value = trim(t.substr(eq + 1));
    }
    sections_.back().lines.push_back(std::move(line));
  }
  dirty_ = false;
}

std::string TMemIniFile::Text() const {
  std::string out;
  for (const Section& s : sections_) {
    if (s.header) out += "[" + s.name + "]\n";
    // Entries are rebuilt from their parts, so "a = 1" is saved as "a=1"; other lines go out as
    // they were read.
    for (const Line& l : s.lines) out += (l.key.empty() ? l.raw : l.key + "=" + l.value) + "\n";
  }
  return out;
}

TMemIniFile::Section* TMemIniFile::findSection(std::string_view name) {
  for (Section& s : sections_)
    if (s.header && equalsNoCase(s.name, name)) return &s;
  return nullptr;
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view ident, std::string_view def) {
  // Only the first section and first key that match count. A key present with an empty value
  // answers the empty string, not def.
  if (Section* s = findSection(section))
    for (const Line& l : s->lines)
      if (!l.key.empty() && equalsNoCase(l.key, trim(ident))) return l.value;
  return std::string(def);
}

void TMemIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  checkName("section", section);
  checkName("key", ident);
  checkValue(value);
  std::string_view key = trim(ident);
  if (key.empty()) throw EIniFileException("Empty INI key");
  Section* s = findSection(section);
  if (!s) {
    if (sections_.empty()) sections_.push_back({});
    sections_.push_back({std::string(trim(section)), true, {}});
    // Taken after the push_back, which may move the sections and leave older pointers dangling.
    s = &sections_.back();
  }
  std::size_t lastEntry = 0;  // insert after the section's last entry, before trailing blanks
  for (std::size_t i = 0; i < s->lines.size(); ++i) {
    Line& l = s->lines[i];
    if (l.key.empty()) continue;
    if (equalsNoCase(l.key, key)) {
      l.value = trim(value);
      dirty_ = true;
      return;
    }
    // With entries at 0 and 1 and a blank line at 2 this ends as 2, so the new entry goes in front
    // of the blank line. Without entries it stays 0, directly below the header.
    lastEntry = i + 1;
  }
  s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(lastEntry),
                  Line{{}, std::string(key), std::string(trim(value))});
  dirty_ = true;
}

void TMemIniFile::UpdateFile() {
  if (FileName().empty() || !dirty_) return;
  writeFileAtomically(FileName(), Text());
  // Reached only when the write succeeded; after an exception the object stays dirty and a later
  // call tries again.
  dirty_ = false;
}

TIniFile::~TIniFile() = default;

void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  TMemIniFile::WriteString(section, ident, value);
  UpdateFile();
}

}  // namespace lumo
