// Arrays with their enumerators, byte content and base64 text.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSchema.h"
#include "core/model/uLUMOEncoding.h"

using namespace lumo;
using namespace lumo::test;

namespace {

// An element class that records its destruction by tag.
std::vector<std::string> gFreed;
// Derives from TTst_ErrorType so that the array under test accepts it. The order of the tags in
// gFreed is the order of destruction.
class TTst_ProbeError : public TTst_ErrorType {
  LUMO_SCHEMA_CLASS(TTst_ProbeError, TTst_ErrorType)
  ~TTst_ProbeError() override { gFreed.push_back(tag); }
  std::string tag;
};
// Adds no children, so the 3 counts just the ones inherited from TTst_ErrorType. The class needs
// no registration, because probe constructs it directly instead of looking it up by name.
const ClassInfo TTst_ProbeError::Meta{{"TTst_ProbeError", &TTst_ErrorType::Meta, &schemaCreate<TTst_ProbeError>},
                                      42, SchemaKind::Record, {}, 3, {}, false, nullptr};

// The null owner matters: the array refuses an element that a TComponent already owns.
std::unique_ptr<TTst_ErrorType> probe(const char* tag) {
  auto p = std::make_unique<TTst_ProbeError>(nullptr);
  p->tag = tag;
  return p;
}

// The cast is unchecked, so pass only arrays filled through probe; an element made by New is a
// plain TTst_ErrorType without a tag.
std::string tags(const TTst_ErrorType_Array& a) {
  std::string out;
  for (TTst_ErrorType* e : a) out += static_cast<TTst_ProbeError*>(e)->tag;
  return out;
}

// Empties the log as it reads it, so a call reports what was freed since the call before.
std::string freed() {
  std::string out;
  for (const auto& t : gFreed) out += t;
  gFreed.clear();
  return out;
}

class ArrayTest : public ::testing::Test {
protected:
  void SetUp() override {
    registerTestSchema();
    // The fixture's array is destroyed after each test and logs its tags then, so what the
    // previous test left is dropped here.
    gFreed.clear();
    for (const char* t : {"a", "b", "c", "d", "e"}) arr.Insert(arr.Count(), probe(t));
    freed();
  }
  TTst_ErrorType_Array arr{nullptr};
};

}  // namespace

// New finds the element class by name, hence the registration first. The element arrives with its
// child objects in place, though still null, and has no TComponent owner because the array holds
// it.
TEST(Array, NewMakesARegisteredElementWithItsTree) {
  registerTestSchema();
  TTst_ErrorType_Array a(nullptr);
  EXPECT_TRUE(a.IsNull());
  EXPECT_EQ(a.GetElementClassName(), "TTst_ErrorType");
  TTst_ErrorType* e = a.New();
  EXPECT_EQ(e->Owner(), nullptr);
  ASSERT_NE(e->ShortMessage(), nullptr);
  EXPECT_TRUE(e->ShortMessage()->IsNull());
  EXPECT_EQ(e->ErrorParameters()->Count(), 0);
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(a.LastIndex(), 0);
  EXPECT_EQ(a.Last(), e);
  EXPECT_EQ(a.Get(0), e);
  EXPECT_EQ(a[0], e);
  EXPECT_FALSE(a.IsNull());
  e->ShortMessage()->SetValue("m");
  TTst_AbstractResponseType r(nullptr);
  r.Errors()->New();
  EXPECT_FALSE(r.IsNull());  // a record holding an element is not null
}

namespace {
// An array whose element class is never registered.
class TTst_Orphan : public TXWSDLClass { LUMO_SCHEMA_CLASS(TTst_Orphan, TXWSDLClass) };
class TTst_Orphan_Array : public TXWSDLArrayOf<TTst_Orphan> {
  LUMO_SCHEMA_CLASS(TTst_Orphan_Array, TXWSDLArrayOf<TTst_Orphan>)
};
const ClassInfo TTst_Orphan::Meta{{"TTst_Orphan", &TXWSDLClass::Meta, &schemaCreate<TTst_Orphan>}, 43,
                                  SchemaKind::Record, {}, 0, {}, false, nullptr};
// The last entry gives New the class name to look up. TTst_Orphan is not registered, so the lookup
// fails before the array grows.
const ClassInfo TTst_Orphan_Array::Meta{{"TTst_Orphan_Array", &TXWSDLArray::Meta, &schemaCreate<TTst_Orphan_Array>},
                                        44, SchemaKind::Array, {}, 0, {}, false, &TTst_Orphan::Meta};
}  // namespace

TEST(Array, NewWithAnUnregisteredElementClassChangesNothing) {
  TTst_Orphan_Array a(nullptr);
  try {
    a.New();
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_STREQ(e.what(), "Class TTst_Orphan is not registered");
  }
  EXPECT_EQ(a.Count(), 0);
}

TEST_F(ArrayTest, InsertPutDeleteOwnTheirElements) {
  arr.Insert(10, probe("f"));  // past the end: appended
  EXPECT_EQ(tags(arr), "abcdef");
  arr.Insert(0, probe("z"));
  EXPECT_EQ(tags(arr), "zabcdef");
  arr.Put(1, probe("y"));  // frees the replaced element
  EXPECT_EQ(freed(), "a");
  // The array reads zybcdef, so index 2 is b. For a moment two owners hold it, and Put has to see
  // that b already sits in that place and take it over without freeing it.
  std::unique_ptr<TTst_ErrorType> same(arr.Get(2));
  arr.Put(2, std::move(same));  // its own place: nothing freed
  EXPECT_EQ(freed(), "");
  arr.Delete(0);
  EXPECT_EQ(freed(), "z");
  EXPECT_EQ(tags(arr), "ybcdef");
  arr.SetXmlns("urn:x");
  // Clear frees from front to back, and the namespace set just before survives it.
  arr.Clear();
  EXPECT_EQ(freed(), "ybcdef");
  EXPECT_TRUE(arr.IsNull());
  EXPECT_EQ(arr.Xmlns(), "urn:x");
}

TEST_F(ArrayTest, IndexErrorsChangeNothing) {
  auto item = probe("x");
  EXPECT_THROW(arr.Get(5), EListError);
  EXPECT_THROW(arr.Get(-1), EListError);
  // std::move only offers the item. The index has to be checked before the item is taken, or the
  // next call would pass an empty pointer.
  EXPECT_THROW(arr.Put(5, std::move(item)), EListError);
  EXPECT_THROW(arr.Insert(-1, std::move(item)), EListError);
  EXPECT_THROW(arr.Delete(5), EListError);
  EXPECT_NE(item, nullptr);  // a refused item stays with the caller
  EXPECT_EQ(tags(arr), "abcde");
  TTst_ErrorType_Array empty(nullptr);
  EXPECT_THROW(empty.Last(), EListError);
  EXPECT_EQ(freed(), "");
}

TEST_F(ArrayTest, RefusesElementsItCannotOwn) {
  // Of another class: refused, and the caller keeps it.
  std::unique_ptr<TXWSDLClass> wrong = std::make_unique<TTst_ItemType>(nullptr);
  // The qualified call reaches the base method, which accepts a pointer to any TXWSDLClass, so the
  // element class is checked at run time.
  EXPECT_THROW(arr.TXWSDLArray::Insert(0, std::move(wrong)), EListError);
  EXPECT_NE(wrong, nullptr);
  EXPECT_THROW(arr.Put(0, nullptr), EListError);

  // Held elsewhere: refused, and the caller's pointer is dropped rather than freed twice.
  std::unique_ptr<TTst_ErrorType> twice(arr.Get(3));
  EXPECT_THROW(arr.Insert(0, std::move(twice)), EListError);
  EXPECT_EQ(twice, nullptr);
  TComponent owner(nullptr);
  // The same goes for an element with a TComponent owner: owner deletes it, so owned has to let
  // go.
  std::unique_ptr<TTst_ErrorType> owned(new TTst_ErrorType(&owner));
  EXPECT_THROW(arr.Insert(0, std::move(owned)), EListError);
  EXPECT_EQ(owner.ComponentCount(), 1);

  // An element that would contain its own array.
  auto holder = probe("h");
  TTst_ErrorParameterType_Array* inner = holder->ErrorParameters();
  TTst_ErrorType* raw = holder.get();
  arr.Insert(0, std::move(holder));
  (void)inner;
  std::unique_ptr<TTst_ErrorType> cycle(raw);
  EXPECT_THROW(arr.Insert(1, std::move(cycle)), EListError);
  EXPECT_EQ(tags(arr), "habcde");
  EXPECT_EQ(freed(), "");
}

TEST_F(ArrayTest, IsEmptyFlag) {
  TTst_ErrorType_Array empty(nullptr);
  empty.SetIsEmpty(true);
  EXPECT_FALSE(empty.IsEmpty());  // only while it holds elements
  arr.SetIsEmpty(true);
  EXPECT_TRUE(arr.IsEmpty());
  arr.Delete(0);
  EXPECT_TRUE(arr.IsEmpty());
  // Four elements were left after Delete and the flag still held; adding one resets it.
  arr.New();
  EXPECT_FALSE(arr.IsEmpty());
  arr.SetIsEmpty(true);
  arr.Clear();  // a cleared array carries nothing
  EXPECT_FALSE(arr.IsEmpty());
}

TEST_F(ArrayTest, CapacityBelowCountFreesTheTailLastFirst) {
  // Five elements are cut to two, so e, d and c go in that order, the reverse of Clear. The
  // capacity check uses GE because more room than asked for is allowed.
  arr.SetCapacity(2);
  EXPECT_EQ(freed(), "edc");
  EXPECT_EQ(tags(arr), "ab");
  EXPECT_GE(arr.Capacity(), 2);
  arr.SetCapacity(10);
  EXPECT_GE(arr.Capacity(), 10);
  EXPECT_EQ(tags(arr), "ab");
  arr.SetCapacity(0);
  EXPECT_EQ(freed(), "ba");
  EXPECT_TRUE(arr.IsNull());
}

TEST_F(ArrayTest, DestroyingTheArrayFreesEveryElement) {
  {
    TTst_ErrorType_Array local(nullptr);
    local.Insert(0, probe("q"));
    local.Insert(1, probe("r"));
  }
  EXPECT_EQ(freed(), "qr");
}

TEST_F(ArrayTest, Enumerators) {
  TTst_ErrorType_Array empty(nullptr);
  auto none = empty.GetEnumerator();
  EXPECT_FALSE(none.MoveNext());
  EXPECT_THROW(none.Current(), EListError);

  arr.SetCapacity(3);
  freed();
  TTst_ErrorType_Enumerator en = arr.GetEnumerator();
  std::string seen;
  while (en.MoveNext()) seen += static_cast<TTst_ProbeError*>(en.Current())->tag;
  EXPECT_EQ(seen, "abc");
  EXPECT_FALSE(en.MoveNext());
  EXPECT_EQ(static_cast<TTst_ProbeError*>(en.Current())->tag, "c");  // stays on the last
  // The enumerator still stands on index 2, so one more step reaches the new element at 3.
  arr.Insert(3, probe("d"));  // Count is read at every step
  EXPECT_TRUE(en.MoveNext());
  EXPECT_EQ(static_cast<TTst_ProbeError*>(en.GetCurrent())->tag, "d");
}

TEST(Base64, LineLayoutAndRoundTrip) {
  // 48 bytes fill a line of 64 characters. So 49 bytes give lines of 64 and 4 with two pads, and
  // 300 bytes give six full lines plus 12 bytes in 16 characters.
  struct Case {
    std::size_t size;
    std::vector<std::size_t> lines;  // lengths of the lines
    std::size_t pad;
  } cases[] = {{1, {4}, 2}, {2, {4}, 1}, {3, {4}, 0}, {48, {64}, 0}, {49, {64, 4}, 2},
               {96, {64, 64}, 0}, {97, {64, 64, 4}, 2}, {300, {64, 64, 64, 64, 64, 64, 16}, 0}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes(c.size);
    // The pattern wraps at 256 (i = 7 gives 270, stored as 14) and, as 37 is odd, repeats only
    // after 256 bytes.
    for (std::size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const std::string text = Base64Encode(bytes);
    std::vector<std::size_t> lines;
    // A line break may stand between lines but not at the end, where it would add a line of length
    // 0 and fail the comparison.
    for (std::size_t start = 0;;) {
      const std::size_t end = text.find("\r\n", start);
      lines.push_back((end == std::string::npos ? text.size() : end) - start);
      if (end == std::string::npos) break;
      start = end + 2;
    }
    EXPECT_EQ(lines, c.lines) << c.size;
    // The distance from the last character that is no pad to the end is pad + 1: for TQ== it is 4
    // - 1 = 3.
    EXPECT_EQ(text.size() - text.find_last_not_of('='), c.pad + 1) << c.size;
    EXPECT_EQ(Base64Decode(text), std::string(bytes.begin(), bytes.end())) << c.size;
  }
  EXPECT_EQ(Base64Encode({}), "");
  EXPECT_EQ(Base64Encode(std::vector<std::uint8_t>{'M', 'a', 'n'}), "TWFu");
}

TEST(Base64, DecodeTolerancesAndRefusals) {
  // Whitespace is skipped and missing padding is accepted. A lone T carries 6 bits, too few for a
  // byte, and is refused, as are data after a pad, surplus pads and characters outside the
  // standard alphabet, such as the hyphen.
  struct Case {
    const char* text;
    bool ok;
    const char* bytes;
  } cases[] = {{"TWFu", true, "Man"},       {"TWE=", true, "Ma"},      {"TQ==", true, "M"},
               {"TWE", true, "Ma"},         {"TQ", true, "M"},         {" TW\r\nFu\t", true, "Man"},
               {"", true, ""},              {"T", false, ""},          {"TWFu!", false, ""},
               {"TQ==TQ==", false, ""},     {"=TWF", false, ""},       {"TQ===", false, ""},
               {"TWE=x", false, ""},        {"TWF-", false, ""}};
  for (const auto& c : cases) {
    if (c.ok)
      EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
    else
      EXPECT_THROW(Base64Decode(c.text), EConvertError) << c.text;
  }
}

TEST(ByteContent, NewObjectAndTextForms) {
  TTst_base64Binary b(nullptr);
  EXPECT_TRUE(b.IsNull());
  EXPECT_TRUE(b.Encode());
  EXPECT_EQ(b.Encoding(), "base64");
  EXPECT_EQ(b.MimeType(), "");
  EXPECT_EQ(b.FileName(), "");
  EXPECT_THROW(b.GetW3CValue(), Exception);

  std::string bytes(49, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(255 - i);
  b.Value().Assign(bytes);
  // A position in the middle must not shorten the text: encoding covers the content from its start
  // and leaves the position at 0.
  b.Value().SetPosition(10);
  const std::string text = b.GetW3CValue();
  EXPECT_EQ(b.Value().Position(), 0);
  EXPECT_EQ(text.size(), 64u + 2 + 4);
  TTst_base64Binary c(nullptr);
  c.SetW3CValue(text);
  EXPECT_EQ(c.Value().ToString(), bytes);
  EXPECT_THROW(c.SetW3CValue("!!"), EConvertError);  // invalid: refused, content kept
  EXPECT_EQ(c.Value().ToString(), bytes);
  c.SetW3CValue("");
  EXPECT_TRUE(c.IsNull());

  // Encode false: the bytes read as text, and the text form brings them back.
  b.SetEncode(false);
  b.LoadFromString("<xop:Include href=\"cid:1\"/>");
  EXPECT_EQ(b.GetW3CValue(), "<xop:Include href=\"cid:1\"/>");
  b.Value().Assign(bytes);
  const std::string raw = b.GetW3CValue();
  TTst_base64Binary d(nullptr);
  // Both sides need the same Encode setting; with the default, d would read raw as base64.
  d.SetEncode(false);
  d.SetW3CValue(raw);
  EXPECT_EQ(d.Value().ToString(), bytes);
}

TEST(ByteContent, StreamsAndFiles) {
  TTst_base64Binary b(nullptr);
  TMemoryStream src;
  src.Assign("0123456789");
  src.SetPosition(5);
  b.LoadBinaryFromStream(src, 0);  // whole source, position kept
  EXPECT_EQ(b.Value().ToString(), "0123456789");
  EXPECT_EQ(src.Position(), 5);
  b.LoadBinaryFromStream(src, 3);  // from the position
  EXPECT_EQ(b.Value().ToString(), "567");
  // Five bytes remain from position 5, so 6 cannot be read. The loads with a count leave the
  // source position at 5 too.
  EXPECT_THROW(b.LoadBinaryFromStream(src, 6), EReadError);  // too short: old content stays
  EXPECT_EQ(b.Value().ToString(), "567");
  EXPECT_EQ(src.Position(), 5);

  TMemoryStream out;
  out.Assign("xx");
  out.SetPosition(2);
  b.SaveBinaryToStream(out, 0);
  EXPECT_EQ(out.ToString(), "xx567");
  b.Value().SetPosition(1);
  // From position 1 the two bytes are 67, written behind xx567.
  b.SaveBinaryToStream(out, 2);
  EXPECT_EQ(out.ToString(), "xx56767");
  EXPECT_EQ(b.Value().Position(), 1);
  EXPECT_THROW(b.SaveBinaryToStream(out, 5), EReadError);

  const auto path = std::filesystem::temp_directory_path() / ("lumo_model_" + std::to_string(::getpid()));
  b.SetMimeType("image/jpeg");
  // The whole content is written although the position is 1. The MIME type does not travel with
  // the file, so f keeps its own.
  b.SaveBinaryToFile(path.string());
  TTst_base64Binary f(nullptr);
  f.SetMimeType("image/png");
  f.LoadBinaryFromFile(path.string());
  EXPECT_EQ(f.Value().ToString(), "567");
  EXPECT_EQ(f.FileName(), path.string());
  // FileName names the file of the last load, so loading from a stream resets it.
  f.LoadBinaryFromStream(src, 0);
  EXPECT_EQ(f.FileName(), "");
  f.LoadBinaryFromFile(path.string());
  f.Clear();
  EXPECT_TRUE(f.IsNull());
  EXPECT_EQ(f.FileName(), "");
  EXPECT_EQ(f.MimeType(), "image/png");
  std::filesystem::remove(path);
  EXPECT_THROW(f.LoadBinaryFromFile(path.string()), EFOpenError);
  EXPECT_THROW(f.SaveBinaryToFile((path / "no" / "dir").string()), EFCreateError);
}

TEST(ByteContent, AttributeChildrenAreClearedToo) {
  // Byte content with simple content attributes behaves like any value.
  TTst_ItemType item(nullptr);
  // Value() gives direct access to the bytes, so the record has to look into its children to know
  // that it is no longer null.
  item.Picture()->Value().Assign("abc");
  EXPECT_FALSE(item.IsNull());
  item.Clear();
  EXPECT_TRUE(item.Picture()->IsNull());
}
