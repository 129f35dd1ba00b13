#pragma once
// Reply header lines ("Name: value", a status line first) searched by name.
#include <optional>
#include <string_view>

#include "platform/AnsiText.h"

namespace lumo::http {

// The value of the first header `name` (ASCII case ignored), without the blanks around it.
template <class Lines>
std::optional<std::string_view> FindHeaderValue(const Lines& lines, std::string_view name) {
  for (std::string_view line : lines) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !SameTextAscii(line.substr(0, colon), name)) continue;
    std::string_view v = line.substr(colon + 1);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
  }
  return std::nullopt;
}

}  // namespace lumo::http
