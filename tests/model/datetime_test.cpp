// Date-time and duration values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "TestSchema.h"

using namespace lumo;
using namespace lumo::test;

namespace {

// Trailing time parts default to zero, so at(2024, 1, 15, 12) is noon exactly. The result carries
// no zone: the call it is passed to or compared with decides whether it stands for GMT or local
// time.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDateTime(y, mo, d, h, mi, s, ms);
}

// Runs the test in a fixed zone with daylight-saving time (no time-zone database needed).
class CentralEuropeanTime : public ::testing::Test {
protected:
  void SetUp() override {
    // Copy the text before setenv runs, as that call may invalidate the pointer from getenv.
    // hadTz_ tells a TZ that was unset from one set to an empty string.
    if (const char* tz = std::getenv("TZ")) saved_ = tz, hadTz_ = true;
    // POSIX writes the offset with the sign reversed, so CET-1 is one hour ahead of UTC. Summer
    // time runs from the last Sunday of March to the last Sunday of October (week 5 means last).
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    // Without this second tzset, later tests in the same process could still convert with the
    // Central European rules.
    tzset();
  }

private:
  std::string saved_;
  bool hadTz_ = false;
};

// Order: sign flag (1 for negative), years, months, days, hours, minutes, seconds, milliseconds.
// An array lets the tests compare the parts in a loop.
struct Parts {
  std::uint16_t v[8];
};

// Exceptions from Decode pass straight through; the Refusals test relies on that.
Parts decode(const TTst_duration& d) {
  Parts p{};
  d.Decode(p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5], p.v[6], p.v[7]);
  return p;
}

}  // namespace

TEST(DateTime, TextsRoundTripAndMalformedTextsReadAsZero) {
  TTst_dateTime d(nullptr);
  // Zero is a real value, the TDateTime epoch, and not null. A malformed text therefore reads the
  // same as this date.
  d.SetGMTValue(0);
  EXPECT_EQ(d.W3CStringValue(), "1899-12-30T00:00:00.000Z");
  const TDateTime t = at(2024, 5, 1, 10, 20, 30, 456);
  d.SetW3CValue("2024-05-01T10:20:30.456Z");
  EXPECT_EQ(d.GetGMTValue(), t);
  d.SetGMTValue(t);
  EXPECT_EQ(d.W3CStringValue(), "2024-05-01T10:20:30.456Z");
  d.SetGMTValue(t + 0.4 / 86400000.0);  // rounds to the nearest millisecond
  EXPECT_EQ(d.W3CStringValue(), "2024-05-01T10:20:30.456Z");

  // Offsets are subtracted to reach GMT: 10:20:30+02:00 becomes 08:20:30, and 00:30-01:30 becomes
  // 02:00. A text without a zone reads as GMT. Fractions are scaled to milliseconds, so .4 gives
  // 400.
  struct Case {
    const char* text;
    TDateTime value;
  } cases[] = {
      {"2024-05-01T10:20:30Z", at(2024, 5, 1, 10, 20, 30)},
      {"2024-05-01T10:20:30", at(2024, 5, 1, 10, 20, 30)},
      {"2024-05-01T10:20:30.4Z", at(2024, 5, 1, 10, 20, 30, 400)},
      {"2024-05-01T10:20:30.123456789Z", at(2024, 5, 1, 10, 20, 30, 123)},
      {"2024-05-01T10:20:30.456+02:00", at(2024, 5, 1, 8, 20, 30, 456)},
      {"2024-05-01T00:30:00-01:30", at(2024, 5, 1, 2, 0, 0)},
      {"2024-02-29T23:59:59.999Z", at(2024, 2, 29, 23, 59, 59, 999)},
      {"2024-02-30T00:00:00.000Z", 0},
      {"2023-02-29T00:00:00Z", 0},
      {"2024-05-01T24:00:00Z", 0},
      {"2024-05-01T10:60:00Z", 0},
      {"2024-05-01 10:20:30Z", 0},
      {"2024-05-01T10:20:30.Z", 0},
      {"2024-05-01T10:20:30+2:00", 0},
      {"2024-05-01T10:20:30ZZ", 0},
      {"2024-05-01", 0},
      {"yesterday", 0},
      {"", 0},
  };
  // One object serves all rows, so the first malformed text must also replace the valid value left
  // by the row before it.
  for (const auto& c : cases) {
    d.SetW3CValue(c.text);
    EXPECT_EQ(d.GetGMTValue(), c.value) << c.text;
  }
}

TEST(DateTime, NullAndUnrepresentableValues) {
  TTst_dateTime d(nullptr);
  EXPECT_THROW(d.GetGMTValue(), Exception);
  EXPECT_EQ(d.TryGetGMTValue(5.0), 5.0);
  // Starts at 0 so that the 7.0 below proves the fallback was written even though the call
  // returned false.
  TDateTime v = 0;
  EXPECT_FALSE(d.TryGetLocalValue(v, 7.0));
  EXPECT_EQ(v, 7.0);
  // Gives the object a value first, so the last check can show that a refused SetGMTValue leaves
  // the old one in place.
  d.SetW3CValue("2024-05-01T10:20:30.456Z");
  EXPECT_THROW(d.SetGMTValue(std::nan("")), EConvertError);
  EXPECT_THROW(d.SetGMTValue(-700000.0), EConvertError);  // before year 1
  EXPECT_EQ(d.W3CStringValue(), "2024-05-01T10:20:30.456Z");
}

TEST_F(CentralEuropeanTime, LocalTimeUsesTheOffsetInForceAtThatDate) {
  TTst_dateTime d(nullptr);
  d.SetGMTValue(at(2024, 1, 15, 12));  // winter: UTC+1
  EXPECT_EQ(d.GetLocalValue(), at(2024, 1, 15, 13));
  d.SetGMTValue(at(2024, 7, 15, 12));  // summer: UTC+2, whatever the season now
  EXPECT_EQ(d.GetLocalValue(), at(2024, 7, 15, 14));
  // The reverse direction: 14:00 local less the two summer hours is 12:00 GMT, and the
  // milliseconds survive.
  d.SetLocalValue(at(2024, 7, 15, 14, 0, 0, 250));
  EXPECT_EQ(d.W3CStringValue(), "2024-07-15T12:00:00.250Z");
  EXPECT_EQ(d.AsLocalDateTime(), at(2024, 7, 15, 14, 0, 0, 250));
  d.SetLocalValue(at(2024, 12, 24, 18));
  EXPECT_EQ(d.W3CStringValue(), "2024-12-24T17:00:00.000Z");
}

TEST(Duration, TextsDecodeAndEncode) {
  // M means months before the T and minutes after it. Parts are not carried over, so PT36H stays
  // 36 hours. Encode drops zero parts but keeps the seconds, and pads milliseconds to three
  // digits: 5 becomes .005. 65535 is the largest value a 16-bit part can hold.
  struct Case {
    const char* text;
    Parts parts;
    const char* written;  // what Encode of the parts writes
  } cases[] = {
      {"P1Y2M3DT4H5M6.789S", {{0, 1, 2, 3, 4, 5, 6, 789}}, "P1Y2M3DT4H5M6.789S"},
      {"-P1D", {{1, 0, 0, 1, 0, 0, 0, 0}}, "-P1DT0S"},
      {"p1d", {{0, 0, 0, 1, 0, 0, 0, 0}}, "P1DT0S"},
      {"P5M", {{0, 0, 5, 0, 0, 0, 0, 0}}, "P5MT0S"},
      {"PT5M", {{0, 0, 0, 0, 0, 5, 0, 0}}, "PT5M0S"},
      {"PT36H", {{0, 0, 0, 0, 36, 0, 0, 0}}, "PT36H0S"},
      {"PT1.5S", {{0, 0, 0, 0, 0, 0, 1, 500}}, "PT1.500S"},
      {"PT1.005S", {{0, 0, 0, 0, 0, 0, 1, 5}}, "PT1.005S"},
      {"PT.007S", {{0, 0, 0, 0, 0, 0, 0, 7}}, "PT0.007S"},
      {"PT0S", {{0, 0, 0, 0, 0, 0, 0, 0}}, "PT0S"},
      {"PT1H30M", {{0, 0, 0, 0, 1, 30, 0, 0}}, "PT1H30M0S"},
      {"-P2Y", {{1, 2, 0, 0, 0, 0, 0, 0}}, "-P2YT0S"},
      {"PT65535S", {{0, 0, 0, 0, 0, 0, 65535, 0}}, "PT65535S"},
  };
  // The second object is filled through Encode alone, so its text cannot be a leftover of the one
  // that was read.
  TTst_duration d(nullptr), e(nullptr);
  for (const auto& c : cases) {
    d.SetW3CValue(c.text);
    const Parts p = decode(d);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p.v[i], c.parts.v[i]) << c.text << " part " << i;
    e.Encode(p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5], p.v[6], p.v[7]);
    EXPECT_EQ(e.W3CStringValue(), c.written) << c.text;
    const Parts again = decode(e);  // what Encode writes decodes to its parts
    for (int i = 0; i < 8; ++i) EXPECT_EQ(again.v[i], c.parts.v[i]) << c.written;
  }
  // Never set before, so Encode with nothing but zeros must still turn null into a written value.
  TTst_duration fresh(nullptr);
  fresh.Encode(0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(fresh.W3CStringValue(), "PT0S");
}

TEST(Duration, Refusals) {
  TTst_duration d(nullptr);
  EXPECT_THROW(decode(d), Exception);  // null
  // Rows with a message fail on their form; the others fail on a number, such as 70000, which
  // exceeds the 65535 a part can hold.
  struct Case {
    const char* text;
    const char* message;  // nullptr: a conversion error
  } cases[] = {{"1D", "Unknown W3C Duration Format"},
               {"", "Unknown W3C Duration Format"},
               {"T5H", "Unknown W3C Duration Format"},
               {"--P1D", "Unknown W3C Duration Format"},
               {"PT70000S", nullptr},
               {"P65536D", nullptr},
               {"PT99999999999999999999H", nullptr},
               {"PT1.2.3S", nullptr}};
  for (const auto& c : cases) {
    // Stays outside the try block: a malformed duration is accepted here and refused only when
    // decoded.
    d.SetW3CValue(c.text);
    try {
      decode(d);
      ADD_FAILURE() << c.text << " decoded";
    } catch (const EConvertError&) {
      EXPECT_EQ(c.message, nullptr) << c.text;
    } catch (const Exception& e) {
      ASSERT_NE(c.message, nullptr) << c.text;
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(Duration, DifferenceAndAddition) {
  TTst_duration d(nullptr);
  d.FromDateTimeDiff(at(2024, 3, 1, 10), at(2024, 3, 1, 10));
  EXPECT_EQ(d.W3CStringValue(), "PT0S");
  // The second argument is the end, so going from 10:00 back to 8:30 gives a negative duration,
  // and adding it returns to 8:30.
  d.FromDateTimeDiff(at(2024, 3, 1, 10), at(2024, 3, 1, 8, 30));
  EXPECT_EQ(d.W3CStringValue(), "-PT1H30M0S");
  EXPECT_EQ(d.AddToDateTime(at(2024, 3, 1, 10)), at(2024, 3, 1, 8, 30));

  d.SetW3CValue("P1M1D");  // months before days: 28 February, then one day
  EXPECT_EQ(d.AddToDateTime(at(2023, 1, 30)), at(2023, 3, 1));

  // Years are counted first, then months. Four years from 29 February 2020 would reach 29 February
  // 2024, a day too late, hence three years and twelve months.
  struct Pair {
    TDateTime from, to;
    const char* text;
  } pairs[] = {
      {at(2020, 2, 29), at(2024, 2, 28), "P3Y12MT0S"},  // 2023-02-28, then 12 months
      {at(2023, 1, 31), at(2023, 3, 1), "P1M1DT0S"},
      {at(2000, 1, 1), at(2024, 5, 1, 10, 20, 30, 456), "P24Y4MT10H20M30.456S"},
      {at(2024, 5, 1, 10, 20, 30, 456), at(2000, 1, 1), "-P24Y4MT10H20M30.456S"},
  };
  for (const auto& p : pairs) {
    d.FromDateTimeDiff(p.from, p.to);
    EXPECT_EQ(d.W3CStringValue(), p.text);
    // The backward pair is checked by its text alone.
    if (p.from <= p.to) {
      EXPECT_EQ(d.AddToDateTime(p.from), p.to) << p.text;
    }
  }
  TTst_duration n(nullptr);
  EXPECT_THROW(n.AddToDateTime(0), Exception);
}
