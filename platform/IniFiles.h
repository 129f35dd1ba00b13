#pragma once
// INI files: "[Section]" lines, each followed by "Key=Value" lines. Sections and keys are
// matched ignoring ASCII case; keys and values are read with surrounding blanks removed;
// comments (';') and lines of other sections are kept as they are.
//
// A section, key or value that would add lines to the file (CR, LF or NUL; and '=', '[' or ']'
// in sections and keys) is refused with EIniFileException. Files are written whole, through a
// temporary file renamed over the old one; a new file is readable by its owner only (0600),
// since session files hold keys and tokens; an existing file keeps its mode.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Export.h"

namespace lumo {

class LUMO_CORE_API TCustomIniFile {
public:
  explicit TCustomIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;
  virtual ~TCustomIniFile();

  const std::string& FileName() const noexcept { return fileName_; }

  // `def` when the section or key is missing.
  virtual std::string ReadString(std::string_view section, std::string_view ident, std::string_view def) = 0;
  virtual void WriteString(std::string_view section, std::string_view ident, std::string_view value) = 0;
  // A value that is not an optionally signed decimal number in range reads as `def`.
  virtual std::int32_t ReadInteger(std::string_view section, std::string_view ident, std::int32_t def);
  virtual void WriteInteger(std::string_view section, std::string_view ident, std::int32_t value);
  // Writes what was changed to the file (nothing for an object without a file name).
  virtual void UpdateFile() = 0;

private:
  std::string fileName_;
};

// The whole file held in memory: read when made (a missing file is an empty one), written by
// UpdateFile. EIniFileException when an existing file cannot be read or the file cannot be
// written.
class LUMO_CORE_API TMemIniFile : public TCustomIniFile {
public:
  explicit TMemIniFile(std::string fileName);
  ~TMemIniFile() override;

  std::string ReadString(std::string_view section, std::string_view ident, std::string_view def) override;
  void WriteString(std::string_view section, std::string_view ident, std::string_view value) override;
  void UpdateFile() override;

  // The file's text as UpdateFile writes it; SetText replaces the content (no file access).
  std::string Text() const;
  void SetText(std::string_view text);

private:
  struct Line {
    std::string raw;  // as read, for comments and lines that are no entry
    std::string key;  // empty for lines that are no entry
    std::string value;
  };
  struct Section {
    std::string name;  // empty before the first section line
    bool header = false;
    std::vector<Line> lines;
  };
  Section* findSection(std::string_view name);
  std::vector<Section> sections_;
  bool dirty_ = false;
};

// An INI file that writes itself after every change.
class LUMO_CORE_API TIniFile : public TMemIniFile {
public:
  using TMemIniFile::TMemIniFile;
  ~TIniFile() override;
  void WriteString(std::string_view section, std::string_view ident, std::string_view value) override;
};

}  // namespace lumo
