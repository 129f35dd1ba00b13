// Simple values, their W3C text forms, and code lists.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestSchema.h"
#include "core/model/xWSDLProps.h"
#include "platform/DateUtils.h"

using namespace lumo;
using namespace lumo::test;

namespace {

// Number texts must not follow the host's numeric locale; use one with a decimal comma when
// the machine has it.
class ForeignNumericLocale : public ::testing::Test {
protected:
  // Names are tried in turn until one is installed. For a missing locale setlocale returns null
  // and changes nothing, so on a machine with none of them the tests still run, only without the
  // decimal comma.
  void SetUp() override {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
      if (std::setlocale(LC_NUMERIC, name)) break;
  }
  // LC_NUMERIC belongs to the whole process, so a comma locale left in place would leak into the
  // tests that run afterwards.
  void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }
};

// Turns a raised error into its text so that a test can compare the exact message. If nothing is
// thrown, the marker string comes back and the comparison fails readably. Only exceptions derived
// from std::exception are caught.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no exception>";
}

}  // namespace

TEST(Values, NewValueIsNullAndReadingItRaises) {
  TTst_string s(nullptr);
  EXPECT_TRUE(s.IsNull());
  EXPECT_EQ(messageOf([&] { (void)s.W3CStringValue(); }), "TTst_string is Null");
  EXPECT_EQ(messageOf([&] { s.RaiseIsNull(); }), "TTst_string is Null");
  // The one-argument form returns the default for a null value. The two-argument form below
  // returns false and writes the default into its output argument.
  EXPECT_EQ(s.TryGetValue("dflt"), "dflt");
  std::string v;
  EXPECT_FALSE(s.TryGetValue(v, "d"));
  EXPECT_EQ(v, "d");

  TTst_int i(nullptr);
  EXPECT_EQ(messageOf([&] { (void)i.GetValue(); }), "TTst_int is Null");
  EXPECT_EQ(i.TryGetValue(42), 42);
  // Setting does not parse. The text is stored as it is and converted on reading, so the error
  // appears in the next line and not here.
  i.SetW3CValue("12.5");
  EXPECT_THROW(i.TryGetValue(0), EConvertError);  // guards only the null state
}

TEST(Values, TextIsStoredTrimmedAndEmptyIsNotNull) {
  TTst_string s(nullptr);
  // The explicit length counts all ten characters. Blanks and control characters go from both
  // ends, while the space between x and y stays.
  s.SetW3CValue(std::string(" \t\r\n x y\x01 ", 10));
  EXPECT_EQ(s.GetValue(), "x y");
  // Without the length, the string would end at the leading NUL and be empty. NULs at the ends are
  // trimmed like blanks.
  s.SetW3CValue(std::string("\0abc\0", 5));
  EXPECT_EQ(s.GetValue(), "abc");
  s.SetW3CValue("");
  EXPECT_FALSE(s.IsNull());
  EXPECT_EQ(s.GetValue(), "");
  s.SetValueIsXML(true);
  // Clear resets the XML flag along with the text, so a reused object does not carry it over to
  // its next value.
  s.Clear();
  EXPECT_TRUE(s.IsNull());
  EXPECT_FALSE(s.ValueIsXML());
}

// One value set over and over: texts growing, shrinking, emptied, cleared and taken from the
// value's own text.
TEST(Values, TextsSetInTurnReadBackExactly) {
  const std::string longText(300, 'L');
  TTst_string s(nullptr);
  s.SetW3CValue("");  // the empty text first
  EXPECT_FALSE(s.IsNull());
  EXPECT_EQ(s.GetValue(), "");
  // Around seven characters a text moves between the value itself and a block of its own.
  for (const std::string& t : {std::string("short"), longText, std::string("mid-sized text of 30 chars..."),
                               std::string(), longText + longText, std::string("x"),
                               std::string("seven77"), std::string("eight888"), std::string("seven77"),
                               std::string("a\0b\0c", 5), std::string("nine 9999"), std::string("six666"),
                               std::string(5000, 'H'), std::string("after the huge one")}) {
    // None of these texts has anything to trim, so each must come back unchanged, including the
    // one with NULs inside. The seven77, eight888, seven77 run crosses the size limit in both
    // directions.
    s.SetW3CValue(t);
    EXPECT_EQ(s.GetValue(), t);
  }
  s.Clear();
  EXPECT_TRUE(s.IsNull());
  s.SetW3CValue("  after clear  ");
  EXPECT_EQ(s.GetValue(), "after clear");
  s.SetW3CValue("  " + longText + "  ");
  const std::string own = s.GetValue();
  s.SetW3CValue(std::string_view(own).substr(100));  // a copy: the value's text is not shared
  // Skipping 100 of the 300 characters leaves 200, which must survive the replacement of the text
  // they were copied from.
  EXPECT_EQ(s.GetValue(), longText.substr(100));
}

// Texts set one after another share pages; each text still lives exactly as long as its value,
// whichever thread frees it and whatever its neighbours do (the sanitizers check every access).
TEST(Values, TextsLiveAsLongAsTheirValues) {
  std::vector<std::unique_ptr<TTst_string>> values;
  // Builds a text that names its owner, so a mix-up between neighbours shows up. For i = 27 and
  // len = 100 it is "27:" followed by 97 times 'b', as 27 % 26 is 1.
  auto textOf = [](std::size_t i, std::size_t len) {
    std::string t = std::to_string(i) + ':';
    t.resize(len, static_cast<char>('a' + i % 26));
    return t;
  };
  for (std::size_t i = 0; i < 3000; ++i) {
    values.push_back(std::make_unique<TTst_string>(nullptr));
    values.back()->SetValue(textOf(i, 100));
  }
  // Freeing every even index leaves gaps between texts that are still alive. The odd ones are then
  // split: 1, 5, 9 and so on grow to 900 characters, while 3, 7, 11 and so on move to the other
  // vector.
  for (std::size_t i = 0; i < values.size(); i += 2) values[i].reset();
  for (std::size_t i = 1; i < values.size(); i += 4) values[i]->SetValue(textOf(i, 900));
  std::vector<std::unique_ptr<TTst_string>> elsewhere;
  for (std::size_t i = 3; i < values.size(); i += 4) elsewhere.push_back(std::move(values[i]));
  // The other thread destroys its 750 values while this one reads the 750 that stayed. The two
  // sets share no value object, only possibly the storage behind their texts.
  std::thread other([&elsewhere] { elsewhere.clear(); });
  for (std::size_t i = 1; i < values.size(); i += 4) EXPECT_EQ(values[i]->GetValue(), textOf(i, 900));
  // The join must come before the thread object and the vector it captured by reference go out of
  // scope. Destroying a thread that is still joinable ends the program.
  other.join();
  values.clear();
}

TEST(Values, BooleanTexts) {
  TTst_boolean b(nullptr);
  // Only the word true counts as true, in any of these letter cases and with blanks around it. The
  // other texts, "1" and the empty one included, read as false without an error.
  struct Case {
    const char* text;
    bool value;
  } cases[] = {{"true", true},   {"True", true},  {"TRUE", true}, {" true ", true},
               {"1", false},     {"yes", false},  {"false", false}, {"", false}, {"truex", false}};
  for (const auto& c : cases) {
    b.SetW3CValue(c.text);
    EXPECT_EQ(b.GetValue(), c.value) << c.text;
  }
  b.SetValue(true);
  EXPECT_EQ(b.W3CStringValue(), "true");
  b.SetValue(false);
  EXPECT_EQ(b.W3CStringValue(), "false");
}

TEST(Values, IntegerTexts) {
  TTst_int i(nullptr);
  i.SetValue(-5);
  EXPECT_EQ(i.W3CStringValue(), "-5");
  i.SetValue(std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(i.GetValue(), std::numeric_limits<std::int32_t>::min());
  // The value field matters only when ok is true. Leading zeros do not mean octal, so 007 is 7,
  // and 2147483648 fails because it is one above the 32-bit maximum.
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  } cases[] = {{"42", true, 42},      {"+7", true, 7},         {"-0", true, 0},
               {"007", true, 7},      {"2147483647", true, 2147483647},
               {"2147483648", false, 0}, {"12.5", false, 0},   {"0x10", false, 0},
               {"1e3", false, 0},     {"", false, 0},          {"-", false, 0},
               {"1 2", false, 0},     {"abc", false, 0}};
  for (const auto& c : cases) {
    i.SetW3CValue(c.text);
    if (c.ok)
      EXPECT_EQ(i.GetValue(), c.value) << c.text;
    else
      EXPECT_THROW(i.GetValue(), EConvertError) << c.text;
  }
  // The comma operator puts the set and the read into one statement. The message quotes the stored
  // text.
  EXPECT_EQ(messageOf([&] { i.SetW3CValue("12.5"), (void)i.GetValue(); }),
            "'12.5' is not a valid integer value");

  TTst_long l(nullptr);
  // The magnitude is 2^53 + 1, which a double cannot hold, so a detour through floating point
  // would change the last digit.
  l.SetValue(-9007199254740993LL);
  EXPECT_EQ(l.W3CStringValue(), "-9007199254740993");
  EXPECT_EQ(l.GetValue(), -9007199254740993LL);
  // This is 2^63, one more than a signed 64-bit integer can hold.
  l.SetW3CValue("9223372036854775808");
  EXPECT_THROW(l.GetValue(), EConvertError);
}

TEST_F(ForeignNumericLocale, FloatingPointTexts) {
  // Texts carry at most 15 significant digits, which is why 0.30000000000000004 becomes 0.3. There
  // is always a digit after the point, and the exponent form starts at 1e15 for large values and
  // is used for 1.5e-7 but not for 0.00001.
  struct Case {
    double value;
    const char* text;
  } doubles[] = {{3, "3.0"},
                 {-2, "-2.0"},
                 {2.5, "2.5"},
                 {0.1, "0.1"},
                 {1234.5, "1234.5"},
                 {0.30000000000000004, "0.3"},
                 {123456789012345.0, "123456789012345.0"},
                 {1e15, "1.0E15"},
                 {-1.5e20, "-1.5E20"},
                 {0.00001, "0.00001"},
                 {1.5e-7, "1.5E-7"},
                 {0, "0.0"},
                 {std::numeric_limits<double>::infinity(), "INF"},
                 {-std::numeric_limits<double>::infinity(), "-INF"}};
  TTst_double d(nullptr);
  for (const auto& c : doubles) {
    d.SetValue(c.value);
    EXPECT_EQ(d.W3CStringValue(), c.text);
    // This comparison allows a few units in the last place. The double nearest to 0.3 is the
    // neighbour of 0.30000000000000004, so a value read back from its shortened text still
    // matches.
    EXPECT_DOUBLE_EQ(d.GetValue(), c.value) << c.text;
  }
  // NaN is unequal even to itself, so it cannot go through the table's comparison.
  d.SetValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(d.W3CStringValue(), "NaN");
  EXPECT_TRUE(std::isnan(d.GetValue()));

  TTst_float f(nullptr);
  f.SetValue(3);
  EXPECT_EQ(f.W3CStringValue(), "3.0");
  f.SetValue(0.5f);
  EXPECT_EQ(f.W3CStringValue(), "0.5");
  f.SetValue(0.1f);
  // These are the 15 digits of the float widened to double, not the shorter 0.1. Narrowing them
  // again gives exactly 0.1f.
  EXPECT_EQ(f.W3CStringValue(), "0.100000001490116");
  EXPECT_EQ(f.GetValue(), 0.1f);
  // 1e300 fits a double but not a float, and reads as infinity instead of raising. For the double
  // below, 1e400 does raise.
  f.SetW3CValue("1e300");
  EXPECT_TRUE(std::isinf(f.GetValue()));

  // A digit may be missing on one side of the point, but an exponent needs digits before and after
  // it. A decimal comma is refused even while the locale uses one.
  struct Parse {
    const char* text;
    bool ok;
    double value;
  } parses[] = {{"1.5", true, 1.5},     {"-1.5E3", true, -1500}, {"+2", true, 2},
                {".5", true, 0.5},      {"5.", true, 5},         {"1e-2", true, 0.01},
                {"1,5", false, 0},      {"1.2.3", false, 0},     {"e5", false, 0},
                {"1E", false, 0},       {"inf", false, 0},       {"0x1p3", false, 0},
                {"", false, 0},         {"1e400", false, 0}};
  for (const auto& p : parses) {
    d.SetW3CValue(p.text);
    if (p.ok)
      EXPECT_DOUBLE_EQ(d.GetValue(), p.value) << p.text;
    else
      EXPECT_THROW(d.GetValue(), EConvertError) << p.text;
  }
  EXPECT_EQ(messageOf([] { XWSDLTextToFloat("1,5"); }), "'1,5' is not a valid floating point value");
}

TEST(CodeLists, ClosedListAcceptsOnlyItsTableExactly) {
  TTst_MeasurementSystemCodeType m(nullptr);
  m.SetW3CValue("English");
  m.SetValue("Metric");
  EXPECT_TRUE(m.is_Metric());
  // Unlike plain strings, a closed list compares the text untrimmed and with case, so " Metric" is
  // refused. The message repeats the text as given, blanks included.
  for (const char* bad : {"metric", " Metric", "Metric ", "", "Imperial"}) {
    EXPECT_EQ(messageOf([&] { m.SetW3CValue(bad); }),
              std::string(" Enum Value Undefined - TTst_MeasurementSystemCodeType : ") + bad);
    EXPECT_EQ(m.W3CStringValue(), "Metric");  // former value kept
  }
  m.Clear();
  EXPECT_THROW(m.SetValue("x"), Exception);
  EXPECT_TRUE(m.IsNull());  // and the former null state

  TTst_BareCodeType bare(nullptr);  // bound to no values: refuses every text
  EXPECT_THROW(bare.SetW3CValue("anything"), Exception);
  EXPECT_THROW(bare.SetW3CValue(""), Exception);
}

TEST(CodeLists, OpenListTakesAnyTextAndAccessorsCompareExactly) {
  TTst_AckCodeType a(nullptr);
  EXPECT_EQ(messageOf([&] { (void)a.is_Success(); }), "TTst_AckCodeType is Null");
  // An open list does trim: two blanks become the empty text, which is a value and not null.
  a.SetW3CValue("  ");
  EXPECT_FALSE(a.IsNull());
  EXPECT_EQ(a.W3CStringValue(), "");
  a.SetW3CValue("success");  // a value the service added later, or another case
  EXPECT_FALSE(a.is_Success());

  // Both arrays must keep the same order, since the loop pairs them by index. After setter i, only
  // check i may be true.
  const std::function<void()> set[] = {[&] { a.set_Success(); }, [&] { a.set_Failure(); },
                                       [&] { a.set_Warning(); }};
  const std::function<bool()> is[] = {[&] { return a.is_Success(); }, [&] { return a.is_Failure(); },
                                      [&] { return a.is_Warning(); }};
  for (std::size_t i = 0; i < 3; ++i) {
    set[i]();
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(is[j](), i == j) << i << "," << j;
  }
  EXPECT_EQ(a.EnumValues().size(), 3u);
  EXPECT_TRUE(a.IsOpen());
}

namespace {
// These tables have static lifetime. The test compares addresses, so a list refers to its table
// and does not copy it.
const std::string_view kOther[] = {"A", "B"};
const std::string_view kAck3[] = {"Success", "Failure", "Warning"};
// A code list whose constructor binds another table than its class's.
class TTst_RebindCodeType : public TXWSDLEnum {
public:
  static const ClassInfo Meta;
  const TMetaClass& ClassType() const override { return Meta; }
  // The base constructor receives Meta first, and SetEnumArray then replaces the table for this
  // object. The false makes the list closed.
  explicit TTst_RebindCodeType(TComponent* owner) : TXWSDLEnum(owner, Meta) { SetEnumArray(kOther, false); }
};
// Meta carries kAck3 and true where the constructor passes kOther and false, so the test can tell
// which pair is in force.
const ClassInfo TTst_RebindCodeType::Meta{
    {"TTst_RebindCodeType", &TXWSDLEnum::Meta, &schemaCreate<TTst_RebindCodeType>}, 33, SchemaKind::Enum,
    {}, 0, kAck3, true, nullptr};
}  // namespace

TEST(CodeLists, SetEnumArrayBindsTheObjectToItsTable) {
  TTst_RebindCodeType r(nullptr);
  EXPECT_EQ(r.EnumValues().data(), kOther);
  EXPECT_FALSE(r.IsOpen());
  EXPECT_THROW(r.SetW3CValue("Success"), Exception);  // in the class's table, not the object's
  r.SetW3CValue("B");
  EXPECT_EQ(r.W3CStringValue(), "B");
  TTst_AckCodeType plain(nullptr);  // objects of other classes keep theirs
  EXPECT_TRUE(plain.IsOpen());
  EXPECT_EQ(plain.EnumValues().data(), TTst_AckCodeType::Meta.values.data());
}

// Generic reads of published properties: the variant each value class gives with strings
// preferred (Booleans as their names), objects as themselves, and the errors.
TEST(PublishedProperties, ValueClassesReadAsVariants) {
  TTst_string str(nullptr);
  str.SetValue(" abc ");
  TTst_boolean yes(nullptr), no(nullptr);
  yes.SetValue(true);
  no.SetValue(false);
  TTst_int i(nullptr);
  i.SetValue(-5);
  TTst_long l(nullptr);
  // 2^40 needs more than 32 bits, so a narrowing on the way into the variant would show.
  l.SetValue(std::int64_t{1} << 40);
  TTst_float f(nullptr);
  f.SetValue(0.1f);
  TTst_double d(nullptr);
  d.SetValue(2.5);
  TTst_dateTime dt(nullptr);
  const TDateTime when = EncodeDateTime(2024, 5, 1, 10, 20, 30, 456);
  dt.SetGMTValue(when);
  TTst_duration dur(nullptr);
  dur.Encode(0, 0, 0, 1, 0, 0, 0, 0);
  TTst_CurrencyCodeType code(nullptr);
  code.set_EUR();
  TTst_base64Binary bytes(nullptr);
  bytes.LoadFromString("hi");
  bytes.SetMimeType("text/plain");
  TTst_AmountType amount(nullptr);
  amount.SetValue(3);
  amount.currencyID()->set_USD();

  struct Row {
    const char* what;
    const TXWSDLType* obj;
    const char* prop;
    TVariant want;
  } rows[] = {
      {"string", &str, "Value", "abc"},
      {"name in any case", &str, "vALUE", "abc"},
      {"Boolean true", &yes, "Value", "True"},
      {"Boolean false", &no, "Value", "False"},
      {"integer", &i, "Value", std::int64_t{-5}},
      {"64-bit", &l, "Value", std::int64_t{1} << 40},
      {"single, widened", &f, "Value", static_cast<double>(0.1f)},
      {"double", &d, "Value", 2.5},
      {"date-time", &dt, "AsGMTDateTime", when},
      {"duration", &dur, "Value", "P1DT0S"},
      {"code list", &code, "Value", "EUR"},
      {"W3C text", &i, "W3CStringValue", "-5"},
      {"ValueIsXML", &i, "ValueIsXML", "False"},
      {"Xmlns", &i, "Xmlns", ""},
      {"byte content as text", &bytes, "W3CStringValue", "aGk="},
      {"byte content's media type", &bytes, "MimeType", "text/plain"},
      {"Encode", &bytes, "Encode", "True"},
      {"simple content", &amount, "Value", 3.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Booleans are expected as "True" and "False" here, unlike the lower-case W3C texts.
    EXPECT_EQ(XWSDLAsVariant(r.obj, r.prop), r.want);
  }

  // Objects come as themselves, as the class they are declared as.
  const TVariant content = XWSDLAsVariant(&bytes, "Value");
  // ASSERT stops the test here, because the next line relies on the variant holding an object.
  ASSERT_EQ(content.Kind(), TVarKind::Object);
  // The same address is expected, so the variant points at the stream inside bytes and holds no
  // copy of it.
  EXPECT_EQ(content.AsObject().As<TMemoryStream>(), &bytes.Value());
  const TVariant currency = XWSDLAsVariant(&amount, "currencyID");
  ASSERT_EQ(currency.Kind(), TVarKind::Object);
  EXPECT_EQ(currency.AsObject().As<TXWSDLClass>(), amount.currencyID());
  EXPECT_THROW(currency.AsString(), EVariantError);

  // Without strings preferred a Boolean stays one.
  EXPECT_EQ(GetPropValue(yes, "Value", false), TVariant(true));

  // A null (or absent) object is the null variant, whatever the name; an unknown name raises.
  TTst_string empty(nullptr);
  EXPECT_TRUE(XWSDLAsVariant(&empty, "Value").IsNull());
  EXPECT_TRUE(XWSDLAsVariant(&empty, "Nope").IsNull());
  EXPECT_TRUE(XWSDLAsVariant(nullptr, "Value").IsNull());
  EXPECT_EQ(messageOf([&] { XWSDLAsVariant(&str, "Nope"); }), "Property Nope of TTst_string does not exist");
  EXPECT_THROW(XWSDLAsVariant(&str, "Nope"), EPropertyError);
  // The null check belongs to XWSDLAsVariant. GetPropValue goes straight to the property.
  EXPECT_THROW(GetPropValue(empty, "Value"), Exception);  // reading a null value raises as ever
}
