/*
 * Holds an ordered list of strings that can be used as plain lines or as "name=value" pairs. Pairs
 * are not stored apart: each lookup splits the line at its first '=', so editing a line also
 * changes its name and value. Searches run from the front, compare with SameTextAscii and answer
 * the first match or -1. Access by index goes through one bounds check that throws EListError.
 */
#include "platform/StringList.h"

#include "platform/AnsiText.h"
#include "platform/Exceptions.h"

namespace lumo {

namespace {
std::string_view nameOf(std::string_view line) noexcept {
  const auto eq = line.find('=');
  return eq == std::string_view::npos ? line : line.substr(0, eq);
}
}  // namespace

void TStringList::checkIndex(int index, int limit) const {
  if (index < 0 || index >= limit)
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

int TStringList::Add(std::string s) {
  items_.push_back(std::move(s));
  return Count() - 1;
}

void TStringList::Insert(int index, std::string s) {
  // The limit is one higher than elsewhere, so that index Count() appends.
  checkIndex(index, Count() + 1);
  items_.insert(items_.begin() + index, std::move(s));
}

void TStringList::Delete(int index) {
  checkIndex(index, Count());
  items_.erase(items_.begin() + index);
}

// The reference points into the list, so it must not be kept across a change to it.
const std::string& TStringList::Strings(int index) const {
  checkIndex(index, Count());
  return items_[static_cast<std::size_t>(index)];
}

void TStringList::SetStrings(int index, std::string s) {
  checkIndex(index, Count());
  items_[static_cast<std::size_t>(index)] = std::move(s);
}

std::string TStringList::Text() const {
  std::string out;
  for (const auto& s : items_) {
    out += s;
    // The last line gets an ending too: "a" and "b" give "a\r\nb\r\n", which SetText turns back
    // into two items.
    out += "\r\n";
  }
  return out;
}

void TStringList::SetText(std::string_view text) {
  items_.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      items_.emplace_back(text.substr(start));
      break;
    }
    items_.emplace_back(text.substr(start, end - start));
    // CR LF counts as one ending, a lone CR or LF as one each. "a\r\n\r\nb" gives "a", "" and "b";
    // an ending at the very end adds no empty item.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
}

int TStringList::IndexOf(std::string_view s) const noexcept {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (SameTextAscii(items_[i], s)) return static_cast<int>(i);
  return -1;
}

std::string TStringList::Names(int index) const { return std::string(nameOf(Strings(index))); }

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& line = Strings(index);
  const auto eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

int TStringList::IndexOfName(std::string_view name) const noexcept {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const std::string& line = items_[i];
    // A line without '=' is passed over here, although Names answers the whole line for it.
    if (line.find('=') != std::string::npos && SameTextAscii(nameOf(line), name))
      return static_cast<int>(i);
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  const int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValues(std::string_view name, std::string_view value) {
  const int i = IndexOfName(name);
  // An empty value removes the pair instead of storing "name=", and does nothing when the name is
  // absent.
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line = std::string(name) + "=" + std::string(value);
  if (i >= 0)
    items_[static_cast<std::size_t>(i)] = std::move(line);
  else
    items_.push_back(std::move(line));
}

}  // namespace lumo
