/*
 * Keeps the process-wide palette: the registered components and selection editors, the package
 * each came from, and the package libraries that are open. LoadPackage opens a library, checks
 * what it says about itself and runs its Register functions; these call back into
 * RegisterComponents and RegisterSelectionEditor, which tag each entry with the package being
 * loaded. UnloadPackage uses that tag to remove the entries before it closes the library. A design
 * form works on copies of the lists.
 */
#include <dlfcn.h>

#include <algorithm>
#include <mutex>

#include "platform/AnsiText.h"
#include "platform/Exceptions.h"
#include "platform/design/DesignHost.h"
#include "platform/design/DesignIntf.h"

namespace lumo {

namespace {

struct LoadedPackage {
  TDesignPackage info;
  std::vector<std::string> requires_;
  const TBitmapResource* bitmaps;  // in the package's own image; valid while it is loaded
  void* handle;
};

struct Palette {
  std::mutex lock;  // guards the lists; taken briefly, also while a package registers
  std::vector<TPaletteItem> items;
  std::vector<TEditorBinding> editors;
  std::mutex loading;  // one load or unload at a time; taken before `lock`
  std::vector<LoadedPackage> packages;
};

Palette& palette() {
  static Palette p;
  return p;
}

// The package whose units register on this thread; none outside a load.
thread_local const std::string* tRegistering = nullptr;

std::string registeringPackage() { return tRegistering ? *tRegistering : std::string(); }

// Removes what a package registered. Caller holds `loading`.
void dropRegistrations(Palette& p, const std::string& package) {
  std::lock_guard guard(p.lock);
  std::erase_if(p.items, [&](const TPaletteItem& i) { return i.Package == package; });
  std::erase_if(p.editors, [&](const TEditorBinding& b) { return b.Package == package; });
}

// Caller holds `loading`, which guards the package list; the iterator is good only until that list
// changes.
std::vector<LoadedPackage>::iterator findPackage(Palette& p, std::string_view name) {
  return std::find_if(p.packages.begin(), p.packages.end(),
                      [&](const LoadedPackage& l) { return SameTextAscii(l.info.Name, name); });
}

}  // namespace

TSelectionEditor::~TSelectionEditor() = default;

void TSelectionEditor::RequiresUnits(const TGetStrProc&) {}

void RegisterComponents(std::string_view Page, std::initializer_list<const TMetaClass*> ComponentClasses) {
  if (Page.empty()) throw Exception("RegisterComponents: a palette page needs a name");
  Palette& p = palette();
  std::lock_guard guard(p.lock);
  // All or nothing: check the whole list first.
  for (auto it = ComponentClasses.begin(); it != ComponentClasses.end(); ++it) {
    const TMetaClass* c = *it;
    if (!c) throw Exception("RegisterComponents: no component class");
    if (!c->create) throw Exception("Cannot register abstract class " + std::string(c->name));
    // The first search stops before the current entry, so it sees earlier ones only: in {A, B, A}
    // the third entry matches the first and throws. The second covers what is already on the
    // palette.
    const bool twice = std::find(ComponentClasses.begin(), it, c) != it ||
                       std::any_of(p.items.begin(), p.items.end(),
                                   [&](const TPaletteItem& i) { return i.ComponentClass == c; });
    if (twice) throw Exception("Component class " + std::string(c->name) + " is already on the palette");
  }
  for (const TMetaClass* c : ComponentClasses)
    p.items.push_back({std::string(Page), c, PaletteBitmapName(*c), registeringPackage()});
}

void RegisterSelectionEditor(const TMetaClass& ComponentClass, const TSelectionEditorClass& EditorClass) {
  if (!EditorClass.create) throw Exception("RegisterSelectionEditor: " + std::string(EditorClass.name) + " cannot be made");
  Palette& p = palette();
  std::lock_guard guard(p.lock);
  p.editors.push_back({&ComponentClass, &EditorClass, registeringPackage()});
}

std::string PaletteBitmapName(const TMetaClass& ComponentClass) {
  std::string name(ComponentClass.name);
  // Only a to z change, whatever the locale: a class named TMyEdit gives TMYEDIT.
  for (char& ch : name)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return name;
}

TDesignPackage LoadPackage(const std::string& FileName) {
  Palette& p = palette();
  // Stays held while the Register functions run, so these must not call LoadPackage,
  // UnloadPackage, LoadedPackages or FindBitmapResource, which take the same non-recursive mutex.
  // Registering is fine, as it takes `lock` only.
  std::lock_guard loading(p.loading);
  void* handle = dlopen(FileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw Exception("Cannot load package " + FileName + " : " + dlerror());
  // Every failure below leaves the library as it was found.
  struct Closer {
    void* h;
    ~Closer() {
      if (h) dlclose(h);
    }
  } closer{handle};

  auto entry = reinterpret_cast<TDesignPackageEntry>(dlsym(handle, kDesignPackageEntry));
  const TDesignPackageInfo* info = entry ? entry() : nullptr;
  if (!info || !info->Name || !*info->Name)
    throw Exception("Cannot load package " + FileName + " : it is not a design package");
  LoadedPackage pkg{{info->Name, info->Description ? info->Description : "", FileName}, {}, info->Bitmaps,
                    handle};
  // Loading the same file twice ends here: the second dlopen only raised the library's reference
  // count, and the closer lowers it again, so the first load stays intact.
  if (findPackage(p, pkg.info.Name) != p.packages.end())
    throw Exception("Package " + pkg.info.Name + " is already loaded");
  for (const char* const* r = info->Requires; r && *r; ++r) {
    // This package is not in the list yet, so one that names itself as required fails here too.
    if (findPackage(p, *r) == p.packages.end())
      throw Exception("Package " + pkg.info.Name + " requires package " + *r);
    pkg.requires_.emplace_back(*r);
  }

  // Points into the local `pkg`, so it is reset on both ways out of the loop. Being per thread, it
  // leaves a registration made meanwhile on another thread without a package name.
  tRegistering = &pkg.info.Name;
  try {
    for (void (*const* reg)() = info->Registers; reg && *reg; ++reg) (*reg)();
  } catch (...) {
    tRegistering = nullptr;
    dropRegistrations(p, pkg.info.Name);
    throw;
  }
  tRegistering = nullptr;
  p.packages.push_back(pkg);
  // From here the package list keeps the handle, and UnloadPackage closes it.
  closer.h = nullptr;
  return pkg.info;
}

void UnloadPackage(std::string_view Name) {
  Palette& p = palette();
  std::lock_guard loading(p.loading);
  auto it = findPackage(p, Name);
  if (it == p.packages.end()) throw Exception("Package " + std::string(Name) + " is not loaded");
  for (const LoadedPackage& other : p.packages)
    for (const std::string& r : other.requires_)
      if (SameTextAscii(r, it->info.Name))
        throw Exception("Package " + it->info.Name + " is required by package " + other.info.Name);
  // The entries hold class pointers that may lead into the library's image, so they have to go
  // before dlclose.
  dropRegistrations(p, it->info.Name);
  // Copied out first, because erasing the record destroys the one `it` refers to.
  void* handle = it->handle;
  p.packages.erase(it);
  dlclose(handle);
}

std::vector<TDesignPackage> LoadedPackages() {
  Palette& p = palette();
  std::lock_guard loading(p.loading);
  std::vector<TDesignPackage> out;
  for (const LoadedPackage& l : p.packages) out.push_back(l.info);
  return out;
}

std::optional<std::vector<std::uint8_t>> FindBitmapResource(std::string_view Package, std::string_view Name) {
  Palette& p = palette();
  // Held while copying, so that the package cannot be unloaded under the bytes.
  std::lock_guard loading(p.loading);
  auto it = findPackage(p, Package);
  if (it == p.packages.end() || !it->bitmaps) return std::nullopt;
  // An entry with a null Name ends the table; of several matching names the first wins.
  for (const TBitmapResource* b = it->bitmaps; b->Name; ++b)
    if (SameTextAscii(b->Name, Name)) return std::vector<std::uint8_t>(b->Data, b->Data + b->Size);
  return std::nullopt;
}

std::vector<TPaletteItem> PaletteItems() {
  Palette& p = palette();
  std::lock_guard guard(p.lock);
  return p.items;
}

std::vector<TEditorBinding> SelectionEditors() {
  Palette& p = palette();
  std::lock_guard guard(p.lock);
  return p.editors;
}

TDesignForm::TDesignForm(std::vector<std::string> Units)
    : root_(std::make_unique<TComponent>(nullptr)), units_(std::move(Units)) {}

TDesignForm::~TDesignForm() = default;

TComponent* TDesignForm::DropComponent(const TMetaClass& ComponentClass) {
  const std::vector<TPaletteItem> items = PaletteItems();
  if (std::none_of(items.begin(), items.end(),
                   [&](const TPaletteItem& i) { return i.ComponentClass == &ComponentClass; }))
    throw Exception("Class " + std::string(ComponentClass.name) + " is not on the palette");

  // New units are gathered here and reach units_ only after the component is made, so an editor or
  // constructor that throws leaves the unit list as it was.
  std::vector<std::string> added;
  auto require = [&](const std::string& unit) {
    auto same = [&](const std::string& u) { return SameTextAscii(u, unit); };
    // Checks both lists: with "Forms" in the form, an editor naming "forms", "Ads" and "ADS" adds
    // just "Ads".
    if (std::none_of(units_.begin(), units_.end(), same) && std::none_of(added.begin(), added.end(), same))
      added.push_back(unit);
  };
  // Asks the editors bound to the class itself and to its ancestors, in registration order. The
  // loop runs over a copy with no lock held, and each editor lives only for its one call.
  for (const TEditorBinding& b : SelectionEditors())
    if (ComponentClass.InheritsFrom(*b.ComponentClass)) b.EditorClass->create()->RequiresUnits(require);

  TComponent* c = ComponentClass.Create(root_.get());
  c->SetDesigning(true);
  units_.insert(units_.end(), added.begin(), added.end());
  return c;
}

}  // namespace lumo
