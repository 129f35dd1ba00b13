// The design-time package of the first API library: LumoApi1 with its registration unit.
#include "design/eBayRegister1.h"
#include "platform/Export.h"

extern "C" LUMO_EXPORT const lumo::TDesignPackageInfo* LumoDesignPackage() {
  static constexpr const char* required[] = {nullptr};
  static constexpr void (*units[])() = {&lumo::eBayRegister1::Register, nullptr};
  static constexpr lumo::TDesignPackageInfo info{"LumoApi1Design", "LumoKit - V4 (Designtime) - API 1",
                                                 required, units, lumo::kPaletteBitmaps};
  return &info;
}
