#pragma once
// The host side of the design-time interface: loads and unloads design packages, answers what
// they put on the palette, and drops components on a form the way a form designer does.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Export.h"
#include "platform/design/DesignIntf.h"

namespace lumo {

struct TDesignPackage {
  std::string Name;
  std::string Description;
  std::string FileName;
};

struct TPaletteItem {
  std::string Page;
  const TMetaClass* ComponentClass;
  std::string BitmapName;  // the palette image's resource name
  std::string Package;     // empty when registered outside a package load
};

struct TEditorBinding {
  const TMetaClass* ComponentClass;
  const TSelectionEditorClass* EditorClass;
  std::string Package;
};

// Loads the design package in FileName and runs the Register of each of its units. Exception
// when the file cannot be loaded or is no design package, when a package of that name is loaded
// already, when a package it requires is not loaded, or when a registration fails; then
// nothing of the package stays registered or loaded.
LUMO_DESIGN_API TDesignPackage LoadPackage(const std::string& FileName);
// Drops what the package registered and unloads it. Exception when no package of that name is
// loaded, or when a loaded package requires it.
LUMO_DESIGN_API void UnloadPackage(std::string_view Name);
LUMO_DESIGN_API std::vector<TDesignPackage> LoadedPackages();  // in load order

LUMO_DESIGN_API std::vector<TPaletteItem> PaletteItems();       // in registration order
LUMO_DESIGN_API std::vector<TEditorBinding> SelectionEditors();  // in registration order
// The palette image of a component class is the resource named after it in capitals.
LUMO_DESIGN_API std::string PaletteBitmapName(const TMetaClass& ComponentClass);
// A copy of the bytes of the bitmap resource of that name (letter case ignored) that the loaded
// package carries; nothing when no such package is loaded or it carries no such bitmap. A
// palette item's image is FindBitmapResource(Item.Package, Item.BitmapName).
LUMO_DESIGN_API std::optional<std::vector<std::uint8_t>> FindBitmapResource(std::string_view Package,
                                                                          std::string_view Name);

// A form being designed: the components dropped on it and the units it uses.
class LUMO_DESIGN_API TDesignForm {
public:
  explicit TDesignForm(std::vector<std::string> Units = {});
  ~TDesignForm();
  TDesignForm(const TDesignForm&) = delete;
  TDesignForm& operator=(const TDesignForm&) = delete;

  // Creates a component of a class on the palette, owned by the form, and adds the units its
  // selection editors require that the form lacks (letter case ignored), in the order named.
  // Exception for a class not on the palette; the form is unchanged when anything fails.
  TComponent* DropComponent(const TMetaClass& ComponentClass);
  const std::vector<std::string>& Units() const noexcept { return units_; }
  TComponent& Root() noexcept { return *root_; }

private:
  std::unique_ptr<TComponent> root_;
  std::vector<std::string> units_;
};

}  // namespace lumo
