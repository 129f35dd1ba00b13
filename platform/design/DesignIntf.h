#pragma once
// The design-time interface a design package registers through: components on palette pages
// and the selection editors that name the units a form needs once a component is on it.
// The host that reads what was registered is in DesignHost.h.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/Export.h"

namespace lumo {

// Takes one unit name.
using TGetStrProc = std::function<void(const std::string&)>;

class TSelectionEditor;

// A selection-editor class reference: the class's name and its constructor.
struct TSelectionEditorClass {
  std::string_view name;
  std::unique_ptr<TSelectionEditor> (*create)();
};

class LUMO_DESIGN_API TSelectionEditor {
public:
  TSelectionEditor() = default;
  TSelectionEditor(const TSelectionEditor&) = delete;
  TSelectionEditor& operator=(const TSelectionEditor&) = delete;
  virtual ~TSelectionEditor();

  // Calls Proc once per unit the form needs; the base class needs none.
  virtual void RequiresUnits(const TGetStrProc& Proc);
};

// Selection-editor classes declare their class reference with these.
#define LUMO_SELECTION_EDITOR(Class) \
public:                              \
  static const ::lumo::TSelectionEditorClass Meta;

#define LUMO_SELECTION_EDITOR_IMPL(Class)                                            \
  const ::lumo::TSelectionEditorClass Class::Meta{                                   \
      #Class, []() -> std::unique_ptr<::lumo::TSelectionEditor> { return std::make_unique<Class>(); }};

// Puts each class on the palette page, after what the page already shows. Exception for a
// page without a name, an abstract class, or a class already on the palette.
LUMO_DESIGN_API void RegisterComponents(std::string_view Page,
                                        std::initializer_list<const TMetaClass*> ComponentClasses);
// Binds an editor to a component class; it serves that class and its descendants.
LUMO_DESIGN_API void RegisterSelectionEditor(const TMetaClass& ComponentClass,
                                             const TSelectionEditorClass& EditorClass);

// A bitmap resource a package carries: the bytes of a BMP file under a name.
struct TBitmapResource {
  const char* Name;
  const std::uint8_t* Data;
  std::size_t Size;
};

// What a design package tells the host, answered by the C function it exports under the name
// in kDesignPackageEntry.
struct TDesignPackageInfo {
  const char* Name;
  const char* Description;
  const char* const* Requires;  // packages that must be loaded before this one; ends with nullptr
  void (*const* Registers)();   // the Register of each of its units, in order; ends with nullptr
  const TBitmapResource* Bitmaps;  // its bitmap resources, palette images among them; ends with
                                   // an entry without a name; may be nullptr
};
using TDesignPackageEntry = const TDesignPackageInfo* (*)();
inline constexpr const char* kDesignPackageEntry = "LumoDesignPackage";

}  // namespace lumo
