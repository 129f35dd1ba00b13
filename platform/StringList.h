#pragma once
// A list of text lines. "Name=Value" lines are reached through Names/Values; names and
// IndexOf compare ignoring ASCII case.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Export.h"

namespace lumo {

class LUMO_CORE_API TStringList {
public:
  TStringList() = default;

  int Count() const noexcept { return static_cast<int>(items_.size()); }
  int Add(std::string s);  // answers the new line's index
  void Insert(int index, std::string s);  // 0..Count, EListError otherwise
  void Delete(int index);                 // EListError when out of range
  void Clear() noexcept { items_.clear(); }

  const std::string& Strings(int index) const;  // EListError when out of range
  void SetStrings(int index, std::string s);

  // All lines, each followed by CR LF; setting splits at CR LF, LF or CR.
  std::string Text() const;
  void SetText(std::string_view text);

  int IndexOf(std::string_view s) const noexcept;  // -1 when absent

  // "Name=Value" access. Names(i): the text before the first '=' (the whole line without one).
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  int IndexOfName(std::string_view name) const noexcept;
  std::string Values(std::string_view name) const;  // empty when absent
  // Replaces the first line of that name, appends when absent; an empty value removes the line.
  void SetValues(std::string_view name, std::string_view value);

  std::vector<std::string>::const_iterator begin() const noexcept { return items_.begin(); }
  std::vector<std::string>::const_iterator end() const noexcept { return items_.end(); }

private:
  void checkIndex(int index, int limit) const;
  std::vector<std::string> items_;
};

}  // namespace lumo
