#pragma once
// What the two registration units share: the palette page, the images and the units a service
// component's selection editor names.
#include <string>
#include <string_view>

#include "platform/design/DesignIntf.h"

namespace lumo {

inline constexpr std::string_view kEBayPalettePage = "eBay API";

// The package's palette images, drawn at build time (see design/CMakeLists.txt): one bitmap per
// component, named after its class in capitals.
extern const TBitmapResource kPaletteBitmaps[];

// "eBay", the component's unit, its engine and schema units, "LUMOAPI" where asked, "xWSDLIntf".
inline void RequireServiceUnits(const TGetStrProc& Proc, std::string_view Unit, bool LumoApi) {
  const std::string unit(Unit);
  Proc("eBay");
  Proc(unit);
  Proc(unit + "Intf");
  Proc(unit + "API");
  if (LumoApi) Proc("LUMOAPI");
  Proc("xWSDLIntf");
}

}  // namespace lumo

// The selection editor of component TeBay<Service>.
#define LUMO_EBAY_SELECTION_EDITOR(Service)                             \
  class TeBay##Service##_SelectionEditor : public ::lumo::TSelectionEditor { \
    LUMO_SELECTION_EDITOR(TeBay##Service##_SelectionEditor)             \
  public:                                                               \
    void RequiresUnits(const ::lumo::TGetStrProc& Proc) override;       \
  };

// Its units: those of unit eBay<Service>, with "LUMOAPI" when LumoApi is true.
#define LUMO_EBAY_SELECTION_EDITOR_IMPL(Service, LumoApi)                                \
  LUMO_SELECTION_EDITOR_IMPL(TeBay##Service##_SelectionEditor)                           \
  void TeBay##Service##_SelectionEditor::RequiresUnits(const ::lumo::TGetStrProc& Proc) { \
    TSelectionEditor::RequiresUnits(Proc);                                               \
    ::lumo::RequireServiceUnits(Proc, "eBay" #Service, LumoApi);                         \
  }
