// Schema base class, class registry and reflection cache.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <type_traits>

#include "TestSchema.h"
#include "core/model/uLUMORTTI.h"

using namespace lumo;
using namespace lumo::test;

// Base classes cannot be made; generated ones can.
static_assert(!std::is_constructible_v<TXWSDLClass, TComponent*>);
static_assert(!std::is_constructible_v<TXWSDLString, TComponent*>);
static_assert(!std::is_constructible_v<TXWSDLEnum, TComponent*>);
static_assert(!std::is_constructible_v<TXWSDLArray, TComponent*>);
static_assert(!std::is_constructible_v<TXWSDLBase64Binary, TComponent*>);
static_assert(std::is_constructible_v<TTst_GetItemResponseType, TComponent*>);

namespace {

// Every schema object below `o`, itself included, must be null and every array empty.
void expectAllNull(const TXWSDLClass* o, int& seen) {
  ++seen;
  EXPECT_TRUE(o->IsNull()) << o->ClassName();
  for (std::size_t k = 0; k < o->childCount(); ++k) {
    const TXWSDLClass* c = o->child(k);
    ASSERT_NE(c, nullptr) << o->ClassName() << " slot " << k;
    EXPECT_EQ(c->Owner(), o);
    expectAllNull(c, seen);
  }
}

}  // namespace

TEST(SchemaObject, ConstructionBuildsTheWholeTreeNullAndEmpty) {
  TTst_GetItemResponseType r(nullptr);
  int seen = 0;
  expectAllNull(&r, seen);
  // response, Ack, Errors, Timestamp, Item (+ Title, Price, currencyID, _type, Picture, Measure), Count
  EXPECT_EQ(seen, 12);
  EXPECT_EQ(r.Errors()->Count(), 0);
  EXPECT_EQ(r.ClassName(), "TTst_GetItemResponseType");
  EXPECT_EQ(r.getRTTIID(), 19);
  EXPECT_EQ(&r.classInfo(), &TTst_GetItemResponseType::Meta);
  EXPECT_TRUE(r.Item()->Price()->PropertyIsAttribute("currencyID"));
}

TEST(SchemaObject, DeepValueMakesAncestorsNonNullAndClearKeepsChildren) {
  TTst_GetItemResponseType r(nullptr);
  TTst_string* title = r.Item()->Title();
  title->SetValue("x");
  EXPECT_FALSE(r.Item()->IsNull());
  EXPECT_FALSE(r.IsNull());
  r.SetXmlns("urn:x");
  r.Item()->Price()->currencyID()->set_EUR();
  r.Clear();
  EXPECT_TRUE(r.IsNull());
  EXPECT_EQ(r.Xmlns(), "");
  EXPECT_EQ(r.Item()->Title(), title);  // same child object, now null
  EXPECT_TRUE(title->IsNull());
  EXPECT_TRUE(r.Item()->Price()->currencyID()->IsNull());
  EXPECT_TRUE(r.Item()->Price()->PropertyIsAttribute("currencyID"));  // list untouched
}

TEST(SchemaObject, AttributesNeverMakeAnObjectNonNull) {
  TTst_ErrorParameterType p(nullptr);
  p.ParamID()->SetValue("7");
  EXPECT_TRUE(p.IsNull());
  p.Value()->SetValue("v");
  EXPECT_FALSE(p.IsNull());

  // Simple content: only the value counts; Clear resets the attribute too.
  TTst_AmountType a(nullptr);
  a.currencyID()->set_USD();
  EXPECT_TRUE(a.IsNull());
  a.SetValue(2.5);
  a.SetXmlns("urn:keep");
  a.Clear();
  EXPECT_TRUE(a.IsNull());
  EXPECT_TRUE(a.currencyID()->IsNull());
  EXPECT_EQ(a.Xmlns(), "urn:keep");
}

TEST(SchemaObject, AttributeNameListOperations) {
  TTst_AmountType a(nullptr);
  for (const char* n : {"currencyID", "CURRENCYID", "currencyid"}) EXPECT_TRUE(a.PropertyIsAttribute(n));
  EXPECT_FALSE(a.PropertyIsAttribute("Value"));
  a.SetAttributeAsProperty("CurrencyID");
  EXPECT_FALSE(a.PropertyIsAttribute("currencyID"));
  ASSERT_EQ(a.AttributeNames().size(), 1u);
  EXPECT_EQ(a.AttributeNames()[0], "");
  a.SetAttributeAsProperty("nothing");  // no match: no change
  a.SetPropertyAsAttribute("currencyID");
  EXPECT_EQ(a.AttributeNames().size(), 2u);
  EXPECT_TRUE(a.PropertyIsAttribute("currencyID"));
  // Now an element again, the attribute counts for IsNull.
  TTst_ErrorParameterType p(nullptr);
  p.SetAttributeAsProperty("ParamID");
  p.ParamID()->SetValue("7");
  EXPECT_FALSE(p.IsNull());
}

namespace {
// Simple content whose parent already declares an attribute: its own follows the parent's.
class TTst_RefundType : public TTst_AmountType { LUMO_SCHEMA_CLASS(TTst_RefundType, TTst_AmountType) };
const PropInfo kRefund[] = {{"_type", &TTst_string::Meta, true}};
const ClassInfo TTst_RefundType::Meta{{"TTst_RefundType", &TTst_AmountType::Meta, &schemaCreate<TTst_RefundType>},
                                      32, SchemaKind::Simple, kRefund, 1, {}, false, nullptr};

std::vector<std::string> namesOf(const TXWSDLClass& o) {
  const auto names = o.AttributeNames();
  return {names.begin(), names.end()};
}
}  // namespace

TEST(SchemaObject, AttributeNameListStartsAsTheClassesAndChangesPerObject) {
  using Names = std::vector<std::string>;
  TTst_RefundType a(nullptr), b(nullptr);
  EXPECT_EQ(namesOf(a), (Names{"currencyID", "_type"}));
  EXPECT_TRUE(a.PropertyIsAttribute("_TYPE"));
  a.SetAttributeAsProperty("currencyid");
  a.SetPropertyAsAttribute("_type");
  EXPECT_EQ(namesOf(a), (Names{"", "_type", "_type"}));
  a.SetAttributeAsProperty("_type");  // the first match only
  EXPECT_EQ(namesOf(a), (Names{"", "", "_type"}));
  // The other object of the class keeps the class's list.
  EXPECT_EQ(namesOf(b), (Names{"currencyID", "_type"}));
  EXPECT_TRUE(b.PropertyIsAttribute("currencyID"));
  a.Clear();
  EXPECT_EQ(namesOf(a), (Names{"", "", "_type"}));  // Clear leaves the list alone

  TTst_ItemType none(nullptr);
  EXPECT_TRUE(none.AttributeNames().empty());
  none.SetAttributeAsProperty("Title");  // no match: nothing changes
  EXPECT_FALSE(none.PropertyIsAttribute("Title"));
  none.SetPropertyAsAttribute("Title");
  EXPECT_EQ(namesOf(none), (Names{"Title"}));
  EXPECT_TRUE(none.PropertyIsAttribute("title"));
}

TEST(SchemaObject, SlotsSurviveTheOwnedListGrowingAndShrinking) {
  TTst_ErrorType e(nullptr);
  TXWSDLClass* const made[] = {e.child(0), e.child(1), e.child(2)};
  // Many more owned components than the record has slots: the list moves to larger blocks,
  // and at last to allocations of its own.
  constexpr int kMore = 200;
  std::vector<TTst_string*> more;
  for (int i = 0; i < kMore; ++i) more.push_back(new TTst_string(&e));
  ASSERT_EQ(e.ComponentCount(), 3 + kMore);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(e.child(k), made[k]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(e.Components(i), made[i]);
  EXPECT_EQ(e.Components(2 + kMore), more.back());

  e.ShortMessage(more[7]);  // owned by e and now in a slot too
  delete more[0];
  TComponent other(nullptr);
  other.InsertComponent(more[1]);
  ASSERT_EQ(e.ComponentCount(), 1 + kMore);
  EXPECT_EQ(e.Components(3), more[2]);
  EXPECT_EQ(e.ShortMessage(), more[7]);
  EXPECT_EQ(e.ErrorCode(), made[1]);
  delete made[1];  // leaves both the list and its slot
  EXPECT_EQ(e.ErrorCode(), nullptr);
  EXPECT_EQ(e.ComponentCount(), kMore);
  for (std::size_t i = 2; i < more.size(); ++i)
    if (i != 7) delete more[i];
  EXPECT_EQ(e.ComponentCount(), 3);
  auto* fresh = new TTst_string(&e);
  EXPECT_EQ(e.Components(3), fresh);
  EXPECT_EQ(e.ShortMessage(), more[7]);
  EXPECT_EQ(e.ErrorParameters(), made[2]);
}

TEST(SchemaObject, ChildPointersFollowTheCaller) {
  TTst_ErrorType e(nullptr);
  TTst_string* original = e.ShortMessage();
  e.ShortMessage(nullptr);  // skipped by Clear and IsNull, not re-made
  e.ErrorCode()->SetValue("1");
  e.Clear();
  EXPECT_TRUE(e.IsNull());
  EXPECT_EQ(e.ShortMessage(), nullptr);
  EXPECT_EQ(original->Owner(), &e);  // still owned: freed with e

  // An object owned elsewhere: the slot empties when it goes.
  auto* foreign = new TTst_string(nullptr);
  e.ShortMessage(foreign);
  foreign->SetValue("m");
  EXPECT_FALSE(e.IsNull());
  delete foreign;
  EXPECT_EQ(e.ShortMessage(), nullptr);

  // A child made by the record and destroyed early leaves its slot too.
  delete e.ErrorCode();
  EXPECT_EQ(e.ErrorCode(), nullptr);
  EXPECT_TRUE(e.IsNull());

  // Destroying the owned children empties their slots.
  e.DestroyComponents();
  EXPECT_EQ(e.ErrorParameters(), nullptr);
  EXPECT_TRUE(e.IsNull());

  // Only the declared class (or a descendant) fits a slot.
  TTst_int wrong(nullptr);
  EXPECT_THROW(e.setChild(0, &wrong), EInvalidCast);
  EXPECT_THROW(e.setChild(9, nullptr), EListError);
}

TEST(SchemaObject, ParentClassIsWhatWasLastSetWhateverTheOwnerDoes) {
  registerTestSchema();
  TTst_ErrorType a(nullptr), b(nullptr);
  auto* s = new TTst_string(&a);
  EXPECT_EQ(s->ParentClass(), nullptr);
  s->SetParentClass(&a);  // its owner
  EXPECT_EQ(s->ParentClass(), &a);
  b.InsertComponent(s);
  EXPECT_EQ(s->ParentClass(), &a);
  s->SetParentClass(&b);
  a.InsertComponent(s);
  EXPECT_EQ(s->ParentClass(), &b);
  s->SetParentClass(&a);
  a.RemoveComponent(s);
  EXPECT_EQ(s->ParentClass(), &a);
  s->Clear();
  EXPECT_EQ(s->ParentClass(), &a);  // Clear leaves it alone
  s->SetParentClass(nullptr);
  EXPECT_EQ(s->ParentClass(), nullptr);
  delete s;

  TTst_ErrorParameterType* e = a.ErrorParameters()->New();  // held by the array, owned by none
  e->SetParentClass(&a);
  EXPECT_EQ(e->ParentClass(), &a);
}

TEST(SchemaObject, OwnerDestroysTheTree) {
  registerTestSchema();
  TComponent owner(nullptr);
  auto* r = new TTst_GetItemResponseType(&owner);
  r->Errors()->New()->ShortMessage()->SetValue("x");
  EXPECT_EQ(owner.ComponentCount(), 1);
  // Tree and array elements go with the owner (checked by the sanitizers' leak detection).
}

// Every object of a tree is freed, moved and outlives its root on its own terms, however the
// tree's memory is laid out (the sanitizers check every free). Trees of one class are built
// several times over, as a reply's items are.
TEST(SchemaObject, ObjectsOfATreeLiveOnTheirOwnTerms) {
  registerTestSchema();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto* r = new TTst_GetItemResponseType(nullptr);
    TTst_ItemType* item = r->Item();

    delete item->Price();  // a child freed on its own, its attribute child with it
    EXPECT_EQ(item->Price(), nullptr);

    // Moved into another owner, a child outlives its old root.
    TComponent keeper(nullptr);
    keeper.InsertComponent(item);
    r->Ack()->set_Success();
    TTst_ErrorType* error = r->Errors()->New();
    error->ShortMessage()->SetValue("from the array");
    delete r;
    item->Title()->SetValue("kept");
    EXPECT_EQ(item->Title()->GetValue(), "kept");
    EXPECT_EQ(item->Owner(), &keeper);

    // Cleared and filled again.
    item->Clear();
    EXPECT_TRUE(item->IsNull());
    item->Title()->SetValue("again, and longer than any short text");
    item->_type()->SetValue("t");
    EXPECT_EQ(item->Title()->GetValue(), "again, and longer than any short text");

    // An array takes an element that was part of another tree, which is then freed.
    auto* other = new TTst_ErrorType(nullptr);
    TTst_string* message = other->ShortMessage();
    other->RemoveComponent(message);
    other->ShortMessage(nullptr);
    auto* moved = new TTst_ErrorType(nullptr);
    TTst_ErrorType_Array errors(nullptr);
    errors.Insert(0, std::unique_ptr<TTst_ErrorType>(moved));
    moved->ErrorParameters()->New()->Value()->SetValue("p");
    auto taken = std::unique_ptr<TTst_string>(message);
    delete other;
    taken->SetValue("outlived its root");
    EXPECT_EQ(taken->GetValue(), "outlived its root");
    EXPECT_EQ(errors.Get(0)->ErrorParameters()->Get(0)->Value()->GetValue(), "p");

    // A list that outgrows the room made for the record's children moves.
    for (int i = 0; i < 50; ++i) new TTst_string(moved);
    EXPECT_EQ(moved->ComponentCount(), 53);
    EXPECT_EQ(moved->ErrorCode()->Owner(), moved);
  }
}

// A child moved out of its tree may be freed on another thread while the tree goes on this one.
TEST(SchemaObject, ChildrenOfOneTreeFreedOnTwoThreads) {
  registerTestSchema();
  for (int round = 0; round < 50; ++round) {
    auto r = std::make_unique<TTst_GetItemResponseType>(nullptr);
    auto* keeper = new TComponent(nullptr);
    keeper->InsertComponent(r->Item());
    std::thread other([keeper] { delete keeper; });
    r.reset();
    other.join();
  }
}

namespace {

// A value whose construction fails while `gFailFlaky` is set.
bool gFailFlaky = false;
class TTst_Flaky : public TXWSDLString {
public:
  static const ClassInfo Meta;
  const TMetaClass& ClassType() const override { return Meta; }
  explicit TTst_Flaky(TComponent* owner) : TXWSDLString(owner, Meta) {
    if (gFailFlaky) throw Exception("flaky");
  }
};
const ClassInfo TTst_Flaky::Meta{{"TTst_Flaky", &TXWSDLString::Meta, &schemaCreate<TTst_Flaky>}, 50,
                                 SchemaKind::Builtin, {}, 0, {}, false, nullptr};
class TTst_HoldsFlaky : public TXWSDLClass { LUMO_SCHEMA_CLASS(TTst_HoldsFlaky, TXWSDLClass) };
const PropInfo kHoldsFlaky[] = {{"Before", &TTst_ItemType::Meta, false},
                                {"Flaky", &TTst_Flaky::Meta, false},
                                {"After", &TTst_string::Meta, false}};
const ClassInfo TTst_HoldsFlaky::Meta{{"TTst_HoldsFlaky", &TXWSDLClass::Meta, &schemaCreate<TTst_HoldsFlaky>},
                                      51, SchemaKind::Record, kHoldsFlaky, 0, {}, false, nullptr};
class TTst_HoldsFlaky_Array : public TXWSDLArrayOf<TTst_HoldsFlaky> {
  LUMO_SCHEMA_CLASS(TTst_HoldsFlaky_Array, TXWSDLArrayOf<TTst_HoldsFlaky>)
};
const ClassInfo TTst_HoldsFlaky_Array::Meta{
    {"TTst_HoldsFlaky_Array", &TXWSDLArrayOf<TTst_HoldsFlaky>::Meta, &schemaCreate<TTst_HoldsFlaky_Array>},
    52, SchemaKind::Array, {}, 0, {}, false, &TTst_HoldsFlaky::Meta};

// Records too wide for one block: 30,000 values each, two of them in one tree.
const std::vector<PropInfo>& wideProps() {
  static const std::vector<PropInfo> props(30000, PropInfo{"V", &TTst_string::Meta, false});
  return props;
}
class TTst_Wide : public TXWSDLClass { LUMO_SCHEMA_CLASS(TTst_Wide, TXWSDLClass) };
const ClassInfo TTst_Wide::Meta{{"TTst_Wide", &TXWSDLClass::Meta, &schemaCreate<TTst_Wide>}, 53,
                                SchemaKind::Record, wideProps(), 0, {}, false, nullptr};
class TTst_TwoWide : public TXWSDLClass { LUMO_SCHEMA_CLASS(TTst_TwoWide, TXWSDLClass) };
const PropInfo kTwoWide[] = {{"A", &TTst_Wide::Meta, false}, {"B", &TTst_Wide::Meta, false}};
const ClassInfo TTst_TwoWide::Meta{{"TTst_TwoWide", &TXWSDLClass::Meta, &schemaCreate<TTst_TwoWide>}, 54,
                                   SchemaKind::Record, kTwoWide, 0, {}, false, nullptr};

}  // namespace

// A construction that fails part way frees what it made, whether the tree is measured or placed
// (the sanitizers check every free and report any leak).
TEST(SchemaObject, FailedConstructionsFreeWhatTheyMade) {
  registerTestSchema();
  TXWSDLClass::RegisterClass(TTst_HoldsFlaky::Meta);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    gFailFlaky = true;
    TComponent owner(nullptr);
    EXPECT_THROW(new TTst_HoldsFlaky(&owner), Exception);
    EXPECT_EQ(owner.ComponentCount(), 0);
    TTst_HoldsFlaky_Array array(nullptr);
    EXPECT_THROW(array.New(), Exception);
    EXPECT_EQ(array.Count(), 0);
    gFailFlaky = false;
    auto made = std::make_unique<TTst_HoldsFlaky>(nullptr);  // measured once, placed after
    EXPECT_EQ(made->ComponentCount(), 3);
    array.New();
  }
}

// An array element's tree, the element included, outlives the element in what was moved out.
TEST(SchemaObject, ArrayElementsPartsOutliveTheElement) {
  registerTestSchema();
  TTst_ErrorType_Array errors(nullptr);
  TComponent keeper(nullptr);
  for (int i = 0; i < 4; ++i) {
    TTst_ErrorType* e = errors.New();
    e->ShortMessage()->SetValue("message " + std::to_string(i));
    keeper.InsertComponent(e->ShortMessage());
    e->ErrorParameters()->New()->Value()->SetValue("p");
  }
  errors.Delete(1);
  errors.Clear();
  ASSERT_EQ(keeper.ComponentCount(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(static_cast<TTst_string*>(keeper.Components(i))->GetValue(), "message " + std::to_string(i));
}

// A tree larger than one block can hold: what does not fit is made on its own, and every object
// is freed, moved or kept wherever it was made.
TEST(SchemaObject, TreesLargerThanABlock) {
  registerTestSchema();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto tree = std::make_unique<TTst_TwoWide>(nullptr);
    TComponent keeper(nullptr);
    for (TXWSDLClass* wide : {tree->child(0), tree->child(1)}) {
      ASSERT_EQ(wide->ComponentCount(), 30000);
      for (std::size_t k : {std::size_t{0}, std::size_t{15000}, std::size_t{29999}}) {
        auto* v = static_cast<TTst_string*>(wide->child(k));
        v->SetValue(std::to_string(k));
        keeper.InsertComponent(v);
      }
      delete wide->child(1);
    }
    tree.reset();
    ASSERT_EQ(keeper.ComponentCount(), 6);
    EXPECT_EQ(static_cast<TTst_string*>(keeper.Components(5))->GetValue(), "29999");
  }
}

namespace {

// A record of records, arrays and values with attributes, as generated classes are.
class TTst_Deep : public TXWSDLClass { LUMO_SCHEMA_CLASS(TTst_Deep, TXWSDLClass) };
const PropInfo kDeep[] = {{"A", &TTst_ErrorType::Meta, false},
                          {"Amount", &TTst_AmountType::Meta, false},
                          {"Response", &TTst_AbstractResponseType::Meta, false},
                          {"B", &TTst_ErrorType::Meta, false}};
const ClassInfo TTst_Deep::Meta{{"TTst_Deep", &TXWSDLClass::Meta, &schemaCreate<TTst_Deep>}, 55,
                                SchemaKind::Record, kDeep, 0, {}, false, nullptr, true};
class TTst_Deep_Array : public TXWSDLArrayOf<TTst_Deep> {
  LUMO_SCHEMA_CLASS(TTst_Deep_Array, TXWSDLArrayOf<TTst_Deep>)
};
const ClassInfo TTst_Deep_Array::Meta{
    {"TTst_Deep_Array", &TXWSDLArrayOf<TTst_Deep>::Meta, &schemaCreate<TTst_Deep_Array>}, 56,
    SchemaKind::Array, {}, 0, {}, false, &TTst_Deep::Meta, true};

// An application's value class with state of its own, inside a generated record.
class TTst_Tagged : public TXWSDLString {
public:
  static const ClassInfo Meta;
  const TMetaClass& ClassType() const override { return Meta; }
  explicit TTst_Tagged(TComponent* owner) : TXWSDLString(owner, Meta) {}
  std::string tag = "the application's own, longer than a short string";
};
const ClassInfo TTst_Tagged::Meta{{"TTst_Tagged", &TXWSDLString::Meta, &schemaCreate<TTst_Tagged>}, 57,
                                  SchemaKind::Builtin, {}, 0, {}, false, nullptr};
class TTst_HoldsTagged : public TXWSDLClass { LUMO_SCHEMA_CLASS(TTst_HoldsTagged, TXWSDLClass) };
const PropInfo kHoldsTagged[] = {{"E", &TTst_ErrorType::Meta, false}, {"Tag", &TTst_Tagged::Meta, false}};
const ClassInfo TTst_HoldsTagged::Meta{
    {"TTst_HoldsTagged", &TXWSDLClass::Meta, &schemaCreate<TTst_HoldsTagged>}, 58, SchemaKind::Record,
    kHoldsTagged, 0, {}, false, nullptr, true};

// The shape of a tree: classes, owners, slots, attribute flags and owned lists.
std::string shape(const TXWSDLClass* o, const TComponent* owner) {
  std::string s(o->ClassName());
  if (o->Owner() != owner) s += "!owner";
  s += "[" + std::to_string(o->ComponentCount()) + "," + std::to_string(o->AttributeNames().size()) + "](";
  for (std::size_t k = 0; k < o->childCount(); ++k) {
    const TXWSDLClass* c = o->child(k);
    s += c ? shape(c, o) : "-";
    s += ",";
  }
  return s + ")";
}

}  // namespace

// Trees of a class built again and again (the later ones copied from an earlier one) have the
// same shape, are their own, and behave as any tree: whether made on their own or as array
// elements, then freed, moved, cleared and grown.
TEST(SchemaObject, TreesBuiltAgainAreWholeAndTheirOwn) {
  registerTestSchema();
  TXWSDLClass::RegisterClass(TTst_Deep::Meta);
  TComponent owner(nullptr), keeper(nullptr);
  TTst_Deep_Array elements(nullptr);
  std::vector<std::unique_ptr<TTst_Deep>> alone;
  std::string first;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    for (TTst_Deep* t : {alone.emplace_back(new TTst_Deep(nullptr)).get(), elements.New(),
                         new TTst_Deep(&owner)}) {
      const std::string made = shape(t, t->Owner());
      if (first.empty()) first = made;
      EXPECT_EQ(made, first);
      auto* a = static_cast<TTst_ErrorType*>(t->child(0));
      auto* b = static_cast<TTst_ErrorType*>(t->child(3));
      auto* response = static_cast<TTst_AbstractResponseType*>(t->child(2));
      a->ShortMessage()->SetValue("round " + std::to_string(round) + ", a longer text than seven");
      static_cast<TTst_AmountType*>(t->child(1))->currencyID()->set_EUR();
      delete a->ErrorCode();
      EXPECT_EQ(a->ErrorCode(), nullptr);
      keeper.InsertComponent(b);
      b->ShortMessage()->SetValue("kept");
      response->Errors()->New()->ErrorParameters()->New()->Value()->SetValue("p");
      for (int i = 0; i < 10; ++i) new TTst_string(response);  // outgrows the list's room
      EXPECT_EQ(response->Ack()->Owner(), response);
    }
  }
  // Free the earlier trees first: nothing of the later ones may point into them.
  alone.erase(alone.begin(), alone.begin() + 2);
  elements.Delete(0);
  elements.Delete(0);
  delete owner.Components(0);
  for (const TTst_Deep* t : {alone.back().get(), elements.Last()}) {
    EXPECT_EQ(static_cast<TTst_ErrorType*>(t->child(0))->ShortMessage()->GetValue(),
              "round 3, a longer text than seven");
    EXPECT_TRUE(static_cast<TTst_AmountType*>(t->child(1))->currencyID()->is_EUR());
  }
  alone.clear();
  elements.Clear();
  owner.DestroyComponents();
  ASSERT_EQ(keeper.ComponentCount(), 12);
  for (int i = 0; i < 12; ++i) {
    auto* b = static_cast<TTst_ErrorType*>(keeper.Components(i));
    EXPECT_EQ(b->ShortMessage()->GetValue(), "kept");
    EXPECT_TRUE(b->ErrorCode()->IsNull());
  }
}

namespace {
// Counts the components it was told are gone.
class Watcher : public TComponent {
public:
  using TComponent::TComponent;
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == TOperation::opRemove) ++gone;
  }
  int gone = 0;
};
}  // namespace

// A tree freed as a whole frees what its objects hold, and whatever was changed in it since it
// was made (an object freed, moved, replaced, named or linked) is taken down object by object
// (the sanitizers report what is leaked or freed twice).
TEST(SchemaObject, TreesFreedWholeOrChangedFreeWhatTheyHold) {
  registerTestSchema();
  TXWSDLClass::RegisterClass(TTst_Deep::Meta);
  using Change = void (*)(TTst_Deep&, TComponent& keeper, Watcher& watcher);
  const Change changes[] = {
      [](TTst_Deep&, TComponent&, Watcher&) {},
      [](TTst_Deep& t, TComponent&, Watcher&) { delete t.child(3)->child(1); },
      [](TTst_Deep& t, TComponent& keeper, Watcher&) { keeper.InsertComponent(t.child(0)->child(0)); },
      [](TTst_Deep& t, TComponent& keeper, Watcher&) {  // replaced: the list's count stays
        TXWSDLClass* a = t.child(0);
        keeper.InsertComponent(a->child(1));
        new TTst_string(a);
      },
      [](TTst_Deep& t, TComponent&, Watcher&) { t.child(1)->child(0)->SetName("named"); },
      [](TTst_Deep& t, TComponent&, Watcher& watcher) { watcher.FreeNotification(t.child(2)->child(0)); },
      [](TTst_Deep& t, TComponent&, Watcher& watcher) {
        t.child(2)->setChild(0, nullptr);  // a slot emptied: what it held is still owned
        watcher.FreeNotification(t.child(3));
      },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    TComponent keeper(nullptr);
    Watcher watcher(nullptr);
    TTst_Deep_Array elements(nullptr);
    const auto fill = [&](TTst_Deep& t) {
      static_cast<TTst_ErrorType*>(t.child(0))->ShortMessage()->SetValue("short");
      static_cast<TTst_ErrorType*>(t.child(3))->ShortMessage()->SetValue(std::string(3000, 'x'));
      auto* response = static_cast<TTst_AbstractResponseType*>(t.child(2));
      response->Errors()->New()->ErrorParameters()->New()->Value()->SetValue("a paged text, longer");
      response->Errors()->New();
      changes[i](t, keeper, watcher);
    };
    for (int round = 0; round < 4; ++round) {
      auto* alone = new TTst_Deep(nullptr);
      fill(*alone);
      delete alone;
      fill(*elements.New());
      elements.Clear();
    }
    const int expected = i >= 5 ? 4 * 2 : 0;
    EXPECT_EQ(watcher.gone, expected);
    for (int k = 0; k < keeper.ComponentCount(); ++k) EXPECT_EQ(keeper.Components(k)->Owner(), &keeper);
  }
}

// A grandchild moved out of a tree copied from an image, freed on another thread while the tree
// is freed here: deciding whether the tree may go whole reads nothing of what left it.
TEST(SchemaObject, ObjectsThatLeftACopiedTreeFreedOnAnotherThread) {
  registerTestSchema();
  TXWSDLClass::RegisterClass(TTst_Deep::Meta);
  for (int round = 0; round < 40; ++round) {
    auto* t = new TTst_Deep(nullptr);
    auto* keeper = new TComponent(nullptr);
    // The last child leaves its parent's list words as they were, but for the count.
    TXWSDLClass* parent = t->child(round % 2 ? 0 : 2);
    keeper->InsertComponent(parent->Components(round % 4 < 2 ? parent->ComponentCount() - 1 : 0));
    std::thread other([keeper] { delete keeper; });
    delete t;
    other.join();
  }
}

// A class with state of its own makes its trees be built by their constructors every time.
TEST(SchemaObject, TreesHoldingAnApplicationsClassAreBuiltEveryTime) {
  registerTestSchema();
  std::vector<std::unique_ptr<TTst_HoldsTagged>> trees;
  for (int round = 0; round < 4; ++round) trees.emplace_back(new TTst_HoldsTagged(nullptr));
  trees.erase(trees.begin(), trees.begin() + 3);
  EXPECT_EQ(static_cast<TTst_Tagged*>(trees.back()->child(1))->tag,
            "the application's own, longer than a short string");
}

TEST(SchemaRegistry, ByNameIgnoringCaseAndOnlyValidIDs) {
  registerTestSchema();
  EXPECT_EQ(GetClass("TTst_ErrorType"), &TTst_ErrorType::Meta);
  EXPECT_EQ(GetClass("tTST_errortype"), &TTst_ErrorType::Meta);
  EXPECT_NO_THROW(TXWSDLClass::RegisterClass(TTst_ErrorType::Meta));  // twice: nothing happens
  auto made = std::unique_ptr<TComponent>(FindClass("TTst_ItemType").Create(nullptr));
  EXPECT_TRUE(made->InheritsFrom(TXWSDLClass::Meta));
  EXPECT_THROW(TXWSDLClass::RegisterClass(TXWSDLString::Meta), Exception);  // no ID
  EXPECT_THROW(TXWSDLString::Meta.Create(nullptr), EAbstractError);
}

namespace {
// A class claiming an ID out of range, and one reusing the ID of another class.
class TTst_TooHigh : public TXWSDLClass { LUMO_SCHEMA_CLASS(TTst_TooHigh, TXWSDLClass) };
const PropInfo kTooHigh[] = {{"A", &TTst_string::Meta, false}};
const ClassInfo TTst_TooHigh::Meta{{"TTst_TooHigh", &TXWSDLClass::Meta, &schemaCreate<TTst_TooHigh>},
                                   20000, SchemaKind::Record, kTooHigh, 0, {}, false, nullptr};
class TTst_Clash : public TXWSDLClass { LUMO_SCHEMA_CLASS(TTst_Clash, TXWSDLClass) };
const ClassInfo TTst_Clash::Meta{{"TTst_Clash", &TXWSDLClass::Meta, &schemaCreate<TTst_Clash>}, 15,
                                 SchemaKind::Record, kTooHigh, 0, {}, false, nullptr};
// A record whose child cannot be made.
class TTst_HoldsTooHigh : public TXWSDLClass { LUMO_SCHEMA_CLASS(TTst_HoldsTooHigh, TXWSDLClass) };
const PropInfo kHoldsTooHigh[] = {{"A", &TTst_string::Meta, false}, {"B", &TTst_TooHigh::Meta, false}};
const ClassInfo TTst_HoldsTooHigh::Meta{
    {"TTst_HoldsTooHigh", &TXWSDLClass::Meta, &schemaCreate<TTst_HoldsTooHigh>}, 31,
    SchemaKind::Record, kHoldsTooHigh, 0, {}, false, nullptr};
class TTst_BadSlots : public TTst_ErrorType { LUMO_SCHEMA_CLASS(TTst_BadSlots, TTst_ErrorType) };
const ClassInfo TTst_BadSlots::Meta{{"TTst_BadSlots", &TTst_ErrorType::Meta, &schemaCreate<TTst_BadSlots>},
                                    30, SchemaKind::Record, kTooHigh, 1, {}, false, nullptr};
}  // namespace

TEST(SchemaRegistry, BadTablesAreRefused) {
  EXPECT_THROW(TXWSDLClass::RegisterClass(TTst_TooHigh::Meta), Exception);
  EXPECT_THROW(TTst_TooHigh(nullptr), Exception);
  TTst_ErrorParameterType first(nullptr);  // builds the entry of ID 15
  try {
    TTst_Clash c(nullptr);
    FAIL() << "shared class ID accepted";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Class ID 15 of TTst_Clash is already used by TTst_ErrorParameterType");
  }
  EXPECT_THROW(TTst_BadSlots(nullptr), Exception);  // slots must follow the parent's
  EXPECT_EQ(LUMORTTICache->Peek(15)->Icpt, 0);      // the failed constructions left it balanced
  TComponent owner(nullptr);
  EXPECT_THROW(new TTst_HoldsTooHigh(&owner), Exception);  // the child made first is freed too
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_EQ(LUMORTTICache->Peek(31)->Icpt, 0);
}

TEST(RTTICache, EntriesListPropertiesAncestorsFirst) {
  TTst_GetItemResponseType r(nullptr);
  TLUMORTTIScope s(r);
  const PLUMORTTIInfo e = s.info();
  ASSERT_EQ(e->PropCnt, 5);
  const char* names[] = {"Ack", "Errors", "Timestamp", "Item", "Count"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(TLUMORTTICache::Name(e, i), names[i]);
    EXPECT_EQ(TLUMORTTICache::Kind(e, i), TTypeKind::tkClass);
    EXPECT_EQ(TLUMORTTICache::AsObject(e, i, &r), r.child(static_cast<std::size_t>(i)));
  }
  EXPECT_EQ(TLUMORTTICache::ClassType(e, 3), &TTst_ItemType::Meta);
  EXPECT_THROW(TLUMORTTICache::Name(e, 5), EListError);

  auto* other = new TTst_ItemType(&r);
  TLUMORTTICache::SetObject(e, 3, &r, other);
  EXPECT_EQ(r.Item(), other);

  TTst_AmountType a(nullptr);
  TTst_string str(nullptr);
  TLUMORTTIScope sa(a), ss(str);
  EXPECT_EQ(sa->PropCnt, 1);
  EXPECT_EQ(ss->PropCnt, 0);
}

TEST(RTTICache, ByNameIgnoresCase) {
  TTst_ItemType item(nullptr);
  TLUMORTTIScope s(item);
  struct Case {
    const char* name;
    int index;
  } cases[] = {{"Title", 0}, {"TITLE", 0}, {"price", 1}, {"_TYPE", 2}, {"type", -1},
               {"Measure", 4}, {"", -1}, {"Titles", -1}};
  for (const auto& c : cases) {
    bool valid = true;
    EXPECT_EQ(TLUMORTTICache::ByName(s.info(), c.name, &valid), c.index) << c.name;
    EXPECT_EQ(valid, c.index >= 0) << c.name;
    EXPECT_EQ(TLUMORTTICache::ByName(s.info(), c.name), c.index) << c.name;
  }
}

TEST(RTTICache, UseCountsAndFlush) {
  TLUMORTTICache cache;
  TTst_ItemType item(nullptr);
  TTst_ErrorType error(nullptr);
  const PLUMORTTIInfo a = cache.enterRTTI(&item, item.getRTTIID());
  const PLUMORTTIInfo b = cache.enterRTTI(&item, item.getRTTIID());
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->Icpt, 2);
  cache.leaveRTTI(item.getRTTIID());
  cache.leaveRTTI(item.getRTTIID());
  EXPECT_EQ(a->Icpt, 0);
  EXPECT_EQ(cache.Peek(item.getRTTIID()), a);  // idle entries stay

  const PLUMORTTIInfo held = cache.enterRTTI(&error, error.getRTTIID());
  cache.flush(false);
  EXPECT_EQ(cache.Peek(item.getRTTIID()), nullptr);  // idle: released
  ASSERT_EQ(cache.Peek(error.getRTTIID()), held);     // in use: kept, list still usable
  EXPECT_EQ(TLUMORTTICache::Name(held, 2), "ErrorParameters");
  cache.leaveRTTI(error.getRTTIID());

  const PLUMORTTIInfo again = cache.enterRTTI(&item, item.getRTTIID());  // rebuilt, equal
  EXPECT_EQ(again->PropCnt, 5);
  EXPECT_EQ(TLUMORTTICache::Name(again, 1), "Price");
  EXPECT_THROW(cache.enterRTTI(&item, 20000), Exception);
  // Destroying the cache with an entry still in use releases it (checked under the sanitizers).
}

TEST(RTTICache, EntriesCountedWithoutTheLockSurviveFlushesOnOtherThreads) {
  TLUMORTTICache cache;
  TTst_ItemType item(nullptr);
  TTst_ErrorType error(nullptr);
  const PLUMORTTIInfo held = cache.enterRTTI(&error, error.getRTTIID());
  std::atomic<bool> stop{false};
  std::thread flusher([&] {
    while (!stop) cache.flush(false);
  });
  std::vector<std::thread> users;
  for (int t = 0; t < 4; ++t)
    users.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        const PLUMORTTIInfo e = cache.enterRTTI(&item, item.getRTTIID());
        EXPECT_EQ(TLUMORTTICache::Name(e, 1), "Price");  // never freed while counted
        EXPECT_GT(e->Icpt, 0);
        cache.leaveRTTI(item.getRTTIID());
      }
    });
  for (std::thread& u : users) u.join();
  stop = true;
  flusher.join();
  EXPECT_EQ(cache.Peek(error.getRTTIID()), held);  // in use throughout: kept
  EXPECT_EQ(held->Icpt, 1);
  EXPECT_THROW(cache.enterRTTI(&item, error.getRTTIID()), Exception);  // the clash still found
  cache.flush(false);
  EXPECT_EQ(cache.Peek(item.getRTTIID()), nullptr);
  cache.leaveRTTI(error.getRTTIID());
  EXPECT_EQ(held->Icpt, 0);
}
