// The two design packages loaded into a host that links neither API library: what they put on
// the palette, their palette images, the units their selection editors name, forms, and loading
// and unloading.
#include <dlfcn.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/design/DesignHost.h"

namespace lumo {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// The order matters: it is the order expected on the palette, and the tests reach
// TeBayMerchantData as item 11.
const std::vector<std::string> kApi1Components = {
    "TeBayFinding",       "TeBayShopping", "TeBayTrading",     "TeBayProduct",
    "TeBayProductMeta",   "TeBayBestMatch", "TeBayMerchandising", "TeBayFeedback",
    "TeBayClientAlert",   "TeBayBulkData", "TeBayFileTransfer", "TeBayMerchantData"};
// All four names end in "Mgt" and none in the first list does, which lets a test tell an item's
// package from its class name.
const std::vector<std::string> kApi2Components = {"TeBayResolutionCaseMgt", "TeBayReturnMgt",
                                                  "TeBayBusinessPoliciesMgt", "TeBayRelatedItemsMgt"};

std::vector<std::string> names(const std::vector<TPaletteItem>& items) {
  std::vector<std::string> out;
  for (const TPaletteItem& i : items) out.emplace_back(i.ComponentClass->name);
  return out;
}

// The reference is to the class description itself, not to the palette item, so it outlives the
// list searched here. It must not be used once the library holding the class is unmapped.
const TMetaClass& paletteClass(std::string_view name) {
  for (const TPaletteItem& i : PaletteItems())
    if (i.ComponentClass->name == name) return *i.ComponentClass;
  throw Exception("not on the palette: " + std::string(name));
}

// RTLD_NOLOAD yields a handle only if the file is already mapped, so asking never loads it. A
// handle obtained this way counts as one more reference, and without the dlclose the library would
// stay mapped after its package is unloaded.
bool mapped(const char* file) {
  void* h = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

// Reads a little-endian number by starting at its highest byte. For the bytes 40 02 (hex), v
// becomes 0x02 and then 0x0240, which is 576. There is no bounds check, so the caller must have
// made sure that at + bytes lies within the data.
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | b[at + k];
  return v;
}

// Checks that the bytes are a BMP file of 24 x 24 pixels at 8 bits with a 256-colour table, and
// gives its pixels, top row first.
::testing::AssertionResult IsPaletteBmp(const std::vector<std::uint8_t>& b, std::vector<std::uint8_t>& pixels) {
  constexpr std::size_t kHeaders = 14 + 40;
  // The size test comes first because the reads below use fixed offsets. The furthest of them ends
  // at byte 50, inside the 54 bytes required here.
  if (b.size() < kHeaders || b[0] != 'B' || b[1] != 'M')
    return ::testing::AssertionFailure() << "no BMP file header";
  if (le(b, 2, 4) != b.size())
    return ::testing::AssertionFailure() << "file size " << le(b, 2, 4) << " of " << b.size();
  if (le(b, 14, 4) != 40) return ::testing::AssertionFailure() << "info header of " << le(b, 14, 4) << " bytes";
  const auto width = static_cast<std::int32_t>(le(b, 18, 4));
  // Height is signed: a negative value means that the top row is stored first. The stored value
  // 0xFFFFFFE8 reads as -24 and is accepted.
  const auto height = static_cast<std::int32_t>(le(b, 22, 4));
  if (width != 24 || std::abs(height) != 24)
    return ::testing::AssertionFailure() << width << " x " << height << " pixels";
  if (le(b, 26, 2) != 1 || le(b, 28, 2) != 8 || le(b, 30, 4) != 0)
    return ::testing::AssertionFailure() << "not one plane of uncompressed 8-bit pixels";
  // A colour count of zero stands for the full table, 256 entries at 8 bits.
  const std::uint32_t colours = le(b, 46, 4) ? le(b, 46, 4) : 256;
  if (colours != 256) return ::testing::AssertionFailure() << colours << " colours";
  const std::size_t offset = le(b, 10, 4);
  constexpr std::size_t kStride = 24;  // rows are padded to 4 bytes
  // The table takes 4 * 256 = 1024 bytes, so pixels start at byte 1078 at the earliest, and 576
  // bytes of them must fit before the end. This check is what keeps the row copies below in range.
  if (offset < kHeaders + 4 * colours || offset + kStride * 24 > b.size())
    return ::testing::AssertionFailure() << "pixels at " << offset << " of " << b.size() << " bytes";
  // Zero is allowed, since uncompressed images may leave their size out.
  if (le(b, 34, 4) != 0 && le(b, 34, 4) != kStride * 24)
    return ::testing::AssertionFailure() << "image size " << le(b, 34, 4);
  pixels.clear();
  for (int row = 0; row < 24; ++row) {
    // With a positive height the bottom row comes first in the file, so output row 0 is read from
    // file row 23, at offset + 552. Bringing both layouts to one order lets pictures be compared
    // whichever way they were stored.
    const std::size_t at = offset + kStride * static_cast<std::size_t>(height > 0 ? 23 - row : row);
    pixels.insert(pixels.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                  b.begin() + static_cast<std::ptrdiff_t>(at + 24));
  }
  return ::testing::AssertionSuccess();
}

// Unloads whatever a test left loaded, even when an ASSERT ended it early, so each test starts
// without packages. The walk goes backwards because a package that another one requires cannot be
// unloaded first, and it uses a copy of the list because unloading changes the original.
class Palette : public ::testing::Test {
protected:
  void TearDown() override {
    auto loaded = LoadedPackages();
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) UnloadPackage(it->Name);
  }
};

TEST_F(Palette, TwelveThenSixteenComponentsOnOnePageWithTheirEditors) {
  // The first package is checked alone before the second is loaded, which shows that the twelve
  // items come from it and that the later four are added behind them.
  const TDesignPackage first = LoadPackage(LUMO_API1_DESIGN);
  EXPECT_EQ(first.Name, "LumoApi1Design");
  EXPECT_EQ(first.Description, "LumoKit - V4 (Designtime) - API 1");
  EXPECT_THAT(names(PaletteItems()), ElementsAreArray(kApi1Components));

  const TDesignPackage second = LoadPackage(LUMO_DESIGN2);
  EXPECT_EQ(second.Description, "LumoKit - V4 (Designtime) - API 2");
  std::vector<std::string> all = kApi1Components;
  all.insert(all.end(), kApi2Components.begin(), kApi2Components.end());
  const std::vector<TPaletteItem> items = PaletteItems();
  EXPECT_THAT(names(items), ElementsAreArray(all));
  for (const TPaletteItem& i : items) {
    EXPECT_EQ(i.Page, "eBay API");
    // The class name's ending decides which package is expected, as it splits the two component
    // lists exactly.
    EXPECT_EQ(i.Package, i.ComponentClass->name.ends_with("Mgt") ? "LumoDesign2" : "LumoApi1Design");
  }
  // The bitmap name is the class name in capitals. It is the key under which the image tests look
  // up each picture.
  EXPECT_EQ(items.back().BitmapName, "TEBAYRELATEDITEMSMGT");
  EXPECT_EQ(items[11].BitmapName, "TEBAYMERCHANTDATA");

  // The first package binds its editors in an order of its own.
  std::vector<std::string> bound;
  for (const TEditorBinding& b : SelectionEditors()) {
    EXPECT_EQ(std::string(b.ComponentClass->name) + "_SelectionEditor", b.EditorClass->name);
    bound.emplace_back(b.ComponentClass->name);
  }
  // TeBayTrading, for example, is third on the palette but sixth here, so editors have to be
  // matched to components by class and not by position. The second package's four keep their
  // palette order.
  EXPECT_THAT(bound, ElementsAre("TeBayFinding", "TeBayShopping", "TeBayBestMatch", "TeBayMerchandising",
                                 "TeBayFeedback", "TeBayTrading", "TeBayProduct", "TeBayProductMeta",
                                 "TeBayClientAlert", "TeBayFileTransfer", "TeBayBulkData", "TeBayMerchantData",
                                 "TeBayResolutionCaseMgt", "TeBayReturnMgt", "TeBayBusinessPoliciesMgt",
                                 "TeBayRelatedItemsMgt"));
  std::vector<std::string> packages;
  for (const TDesignPackage& p : LoadedPackages()) packages.push_back(p.Name);
  // Packages are listed in the order they were loaded, which the fixture's backward unloading
  // depends on.
  EXPECT_THAT(packages, ElementsAre("LumoApi1Design", "LumoDesign2"));
}

// Each item's image is found in the package that put it on the palette, under the item's bitmap
// name, and shows a picture of its own.
TEST_F(Palette, EveryItemHasItsOwnImageInItsPackage) {
  LoadPackage(LUMO_API1_DESIGN);
  LoadPackage(LUMO_DESIGN2);
  const std::vector<TPaletteItem> items = PaletteItems();
  ASSERT_EQ(items.size(), 16u);
  // A set keeps equal pictures once, so its size matches the item count only if no two are alike.
  // Only pixel indexes are compared: differing headers or row order cannot hide a copy, and two
  // images that differ in their colour table alone count as the same.
  std::set<std::vector<std::uint8_t>> pictures;
  for (const TPaletteItem& i : items) {
    SCOPED_TRACE(i.BitmapName);
    const std::optional<std::vector<std::uint8_t>> bmp = FindBitmapResource(i.Package, i.BitmapName);
    // Ends the test before the empty optional would be dereferenced below.
    ASSERT_TRUE(bmp.has_value());
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(IsPaletteBmp(*bmp, pixels));
    // One distinct index over all 576 pixels means a single flat colour.
    EXPECT_GT(std::set<std::uint8_t>(pixels.begin(), pixels.end()).size(), 1u) << "a blank image";
    pictures.insert(pixels);
    // Resource names ignore letter case.
    std::string lower = i.BitmapName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    // Compares the whole file byte for byte, so the lower-case name must lead to the same image
    // and not just to some image.
    EXPECT_EQ(FindBitmapResource(i.Package, lower), bmp);
  }
  EXPECT_EQ(pictures.size(), items.size()) << "two components share a picture";
}

TEST_F(Palette, AnImageIsFoundOnlyInALoadedPackageThatCarriesIt) {
  LoadPackage(LUMO_API1_DESIGN);
  LoadPackage(LUMO_DESIGN2);
  // These two lookups must succeed first; otherwise the refusals below could pass merely because
  // nothing can be found at all.
  ASSERT_TRUE(FindBitmapResource("LumoApi1Design", "TEBAYFINDING"));
  // The package name is matched without regard to letter case too.
  ASSERT_TRUE(FindBitmapResource("lumodesign2", "TEBAYRETURNMGT"));
  struct Row {
    const char* package;
    const char* name;
  };
  // One name is a letter short and another a letter too long, so a lookup that accepted a mere
  // prefix would be caught. The rows also cover empty names, an unknown package, and images asked
  // of the wrong package in both directions.
  const Row rows[] = {{"LumoApi1Design", "TEBAYNOTHING"},   {"LumoApi1Design", ""},
                      {"LumoApi1Design", "TEBAYFINDIN"},    {"LumoApi1Design", "TEBAYFINDINGS"},
                      {"LumoApi1Design", "TEBAYRETURNMGT"},  // the other package's
                      {"LumoDesign2", "TEBAYFINDING"},       {"Nothing", "TEBAYFINDING"},
                      {"", "TEBAYFINDING"}};
  for (const Row& row : rows)
    EXPECT_FALSE(FindBitmapResource(row.package, row.name)) << row.package << " " << row.name;

  // An unloaded package's images go with it.
  UnloadPackage("LumoDesign2");
  EXPECT_FALSE(FindBitmapResource("LumoDesign2", "TEBAYRETURNMGT"));
  // Unloading one package must not disturb the images of the one that stays.
  EXPECT_TRUE(FindBitmapResource("LumoApi1Design", "TEBAYMERCHANTDATA"));
}

TEST_F(Palette, EveryEditorNamesItsUnits) {
  LoadPackage(LUMO_API1_DESIGN);
  LoadPackage(LUMO_DESIGN2);
  struct Row {
    const char* component;
    bool lumoApi;
  };
  // The flag marks the components whose editor also names LUMOAPI. Trading and the three bulk and
  // file components have it in the first package, and all four have it in the second.
  const Row rows[] = {{"TeBayFinding", false},      {"TeBayShopping", false},          {"TeBayTrading", true},
                      {"TeBayProduct", false},      {"TeBayProductMeta", false},       {"TeBayBestMatch", false},
                      {"TeBayMerchandising", false}, {"TeBayFeedback", false},         {"TeBayClientAlert", false},
                      {"TeBayBulkData", true},      {"TeBayFileTransfer", true},       {"TeBayMerchantData", true},
                      {"TeBayResolutionCaseMgt", true}, {"TeBayReturnMgt", true},      {"TeBayBusinessPoliciesMgt", true},
                      {"TeBayRelatedItemsMgt", true}};
  const std::vector<TEditorBinding> bindings = SelectionEditors();
  // Equal counts, together with finding each row's component below, leave no room for a binding
  // that the table does not cover.
  ASSERT_EQ(bindings.size(), std::size(rows));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.component);
    auto b = std::find_if(bindings.begin(), bindings.end(),
                          [&](const TEditorBinding& e) { return e.ComponentClass->name == row.component; });
    ASSERT_NE(b, bindings.end());
    std::vector<std::string> units;
    b->EditorClass->create()->RequiresUnits([&](const std::string& u) { units.push_back(u); });
    // Dropping the five letters "TeBay" and putting "eBay" in front turns TeBayFinding into
    // eBayFinding, from which eBayFindingIntf and eBayFindingAPI follow.
    const std::string unit = "eBay" + std::string(row.component).substr(5);
    std::vector<std::string> expected = {"eBay", unit, unit + "Intf", unit + "API"};
    // LUMOAPI belongs before xWSDLIntf, and the comparison is ordered. TeBayTrading therefore
    // names six units and TeBayFinding five.
    if (row.lumoApi) expected.push_back("LUMOAPI");
    expected.push_back("xWSDLIntf");
    EXPECT_EQ(units, expected);
  }
}

TEST_F(Palette, DroppingAComponentAddsOnlyTheUnitsTheFormLacks) {
  LoadPackage(LUMO_API1_DESIGN);
  LoadPackage(LUMO_DESIGN2);
  // The form already has xWSDLIntf in another letter case. Unit names are compared without case,
  // so it is not added again and the form's own spelling stays.
  TDesignForm form({"Classes", "eBay", "xwsdlintf"});

  TComponent* md = form.DropComponent(paletteClass("TeBayMerchantData"));
  EXPECT_EQ(md->ClassName(), "TeBayMerchantData");
  EXPECT_EQ(md->Owner(), &form.Root());
  EXPECT_TRUE(md->Designing());
  EXPECT_THAT(form.Units(), ElementsAre("Classes", "eBay", "xwsdlintf", "eBayMerchantData", "eBayMerchantDataIntf",
                                        "eBayMerchantDataAPI", "LUMOAPI"));

  // The unit list grows from 7 to 10 with TeBayFinding, stays at 10 for the second
  // TeBayMerchantData, and reaches 13 with TeBayResolutionCaseMgt, whose LUMOAPI is already there.
  // New units go at the end.
  form.DropComponent(paletteClass("TeBayFinding"));
  form.DropComponent(paletteClass("TeBayMerchantData"));
  form.DropComponent(paletteClass("TeBayResolutionCaseMgt"));
  EXPECT_THAT(form.Units(), ElementsAre("Classes", "eBay", "xwsdlintf", "eBayMerchantData", "eBayMerchantDataIntf",
                                        "eBayMerchantDataAPI", "LUMOAPI", "eBayFinding", "eBayFindingIntf",
                                        "eBayFindingAPI", "eBayResolutionCaseMgt", "eBayResolutionCaseMgtIntf",
                                        "eBayResolutionCaseMgtAPI"));
  // Units are shared but components are not: the class dropped twice counts twice.
  EXPECT_EQ(form.Root().ComponentCount(), 4);

  // Only what the palette offers can be dropped.
  const std::size_t before = form.Units().size();
  // The refusal has to come before the form is touched, so neither the units nor the components
  // may change.
  EXPECT_THROW(form.DropComponent(TComponent::Meta), Exception);
  EXPECT_EQ(form.Units().size(), before);
  EXPECT_EQ(form.Root().ComponentCount(), 4);
}

TEST_F(Palette, RefusalsLeaveThePaletteAsItWas) {
  // Passes only if the call throws an Exception whose message contains the text. ADD_FAILURE
  // records the miss without throwing, and an exception of another type is not caught here and
  // fails the test itself.
  auto refused = [](auto&& f, const std::string& text) {
    try {
      f();
      ADD_FAILURE() << "not refused: " << text;
    } catch (const Exception& e) {
      EXPECT_THAT(e.Message(), HasSubstr(text));
    }
  };
  // The second package needs the first one loaded before it.
  refused([] { LoadPackage(LUMO_DESIGN2); }, "Package LumoDesign2 requires package LumoApi1Design");
  EXPECT_TRUE(PaletteItems().empty());
  EXPECT_TRUE(LoadedPackages().empty());
  // A refused load must also unmap the file, not merely leave it out of the package list.
  EXPECT_FALSE(mapped(LUMO_DESIGN2));
  refused([] { LoadPackage("/nonexistent/Nothing.so"); }, "Cannot load package /nonexistent/Nothing.so");
  refused([] { LoadPackage(LUMO_CORE_FILE); }, "is not a design package");

  LoadPackage(LUMO_API1_DESIGN);
  LoadPackage(LUMO_DESIGN2);
  refused([] { LoadPackage(LUMO_API1_DESIGN); }, "Package LumoApi1Design is already loaded");
  // The dependency holds in both directions: the second package cannot come before the first, and
  // the first cannot leave before the second.
  refused([] { UnloadPackage("LumoApi1Design"); }, "Package LumoApi1Design is required by package LumoDesign2");
  refused([] { UnloadPackage("Nothing"); }, "Package Nothing is not loaded");

  const TMetaClass& finding = paletteClass("TeBayFinding");
  // The null factory is what makes this class abstract for registration. The next class has a
  // working factory and a new name, so when a call with it is refused, the cause is the rest of
  // the call.
  static const TMetaClass abstractOne{"TAbstractOne", &TComponent::Meta, nullptr};
  static const TMetaClass fresh{"TFreshOne", &TComponent::Meta,
                                [](TComponent* o) -> TComponent* { return new TComponent(o); }};
  refused([&] { RegisterComponents("eBay API", {&finding}); }, "Component class TeBayFinding is already on the palette");
  // The acceptable class comes first in the list, yet the later duplicate must keep it off the
  // palette as well: a registration takes effect whole or not at all. The count of 16 below
  // confirms it.
  refused([&] { RegisterComponents("eBay API", {&fresh, &finding}); }, "already on the palette");
  // Here the duplicate is within the list itself, so checking against the present palette alone
  // would not find it.
  refused([&] { RegisterComponents("eBay API", {&fresh, &fresh}); }, "already on the palette");
  refused([&] { RegisterComponents("eBay API", {&abstractOne}); }, "Cannot register abstract class TAbstractOne");
  refused([&] { RegisterComponents("", {&fresh}); }, "needs a name");
  EXPECT_EQ(PaletteItems().size(), 16u);
  EXPECT_EQ(LoadedPackages().size(), 2u);
}

// Both packages loaded and unloaded twice: the packages leave, the API libraries they brought
// stay with their classes, and the second round registers nothing anew.
TEST_F(Palette, LoadingAndUnloadingTwiceLeavesTheClassRegistryAsItWas) {
  const std::vector<const TMetaClass*> start = RegisteredClasses();
  std::vector<const TMetaClass*> afterFirst;
  // Declared outside the loop so that its components live on through both unloads.
  TDesignForm form;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    LoadPackage(LUMO_API1_DESIGN);
    LoadPackage(LUMO_DESIGN2);
    ASSERT_EQ(PaletteItems().size(), 16u);
    ASSERT_EQ(SelectionEditors().size(), 16u);
    // Taken while both packages are loaded. Comparing it after the unload shows that unloading
    // takes no class out of the registry.
    const std::vector<const TMetaClass*> loaded = RegisteredClasses();
    form.DropComponent(paletteClass(round == 0 ? "TeBayTrading" : "TeBayReturnMgt"));
    // The dependent package goes first, since the other cannot be unloaded while it is required.
    UnloadPackage("LumoDesign2");
    UnloadPackage("LumoApi1Design");

    EXPECT_TRUE(PaletteItems().empty());
    EXPECT_TRUE(SelectionEditors().empty());
    EXPECT_FALSE(mapped(LUMO_API1_DESIGN));
    EXPECT_FALSE(mapped(LUMO_DESIGN2));
    const std::vector<const TMetaClass*> now = RegisteredClasses();
    EXPECT_EQ(now, loaded);
    if (round == 0) {
      afterFirst = now;
      // What was there before stays, in its place; the libraries' classes follow it.
      ASSERT_GE(now.size(), start.size());
      EXPECT_TRUE(std::equal(start.begin(), start.end(), now.begin()));
    } else {
      // The lists hold addresses, so equality means that the second load found the same class
      // objects at the same places, with none added.
      EXPECT_EQ(now, afterFirst);
    }
  }
  // Every registered class still lives in a loaded library, and is made by name.
  for (const TMetaClass* c : RegisteredClasses()) {
    Dl_info info;
    // dladdr returns 0 for an address outside every loaded library. This pass must come before the
    // one below, because reading the name of a class whose library is gone would be an invalid
    // access.
    ASSERT_NE(dladdr(c, &info), 0) << "dangling class at " << static_cast<const void*>(c);
  }
  std::vector<std::string> seen;
  for (const TMetaClass* c : RegisteredClasses()) seen.emplace_back(c->name);
  // Sorting brings equal names together, which adjacent_find needs to notice a duplicate.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "registered twice";
  const TMetaClass& request = FindClass("TeBayT_GetItemRequestType");
  // Created without an owner, so the test has to delete it. This exercises the factory after both
  // packages have gone.
  delete request.Create(nullptr);
  // Components dropped while their packages were loaded outlive them.
  EXPECT_EQ(form.Root().ComponentCount(), 2);
  // Components keep the order in which they were dropped, so index 0 is the one from the first
  // round.
  EXPECT_EQ(form.Root().Components(0)->ClassName(), "TeBayTrading");
}

}  // namespace
}  // namespace lumo
