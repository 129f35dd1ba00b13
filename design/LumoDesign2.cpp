// The design-time package of the second API library. It shares the first package's palette
// page, so it asks for that package to be loaded first; it uses nothing of it.
#include "design/eBayRegister2.h"
#include "platform/Export.h"

extern "C" LUMO_EXPORT const lumo::TDesignPackageInfo* LumoDesignPackage() {
  static constexpr const char* required[] = {"LumoApi1Design", nullptr};
  static constexpr void (*units[])() = {&lumo::eBayRegister2::Register, nullptr};
  static constexpr lumo::TDesignPackageInfo info{"LumoDesign2", "LumoKit - V4 (Designtime) - API 2",
                                                 required, units, lumo::kPaletteBitmaps};
  return &info;
}
