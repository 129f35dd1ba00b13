// Run-time pieces the model leans on: string lists, 8-bit text, calendar steps.
#include <gtest/gtest.h>

#include "platform/AnsiText.h"
#include "platform/DateUtils.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "platform/SyncObjs.h"

using namespace lumo;

TEST(StringList, LinesAndNameValuePairs) {
  TStringList l;
  EXPECT_EQ(l.Add("Host=example"), 0);
  // The value holds a '=' itself: a line is split at its first one, giving the name X-Token and
  // the value a=b.
  l.Add("X-Token=a=b");
  l.Add("plain");
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Text(), "Host=example\r\nX-Token=a=b\r\nplain\r\n");
  EXPECT_EQ(l.Values("x-token"), "a=b");
  EXPECT_EQ(l.Names(1), "X-Token");
  EXPECT_EQ(l.Values("plain"), "");  // a line without '=' has no value
  EXPECT_EQ(l.IndexOf("PLAIN"), 2);
  EXPECT_EQ(l.IndexOf("nothing"), -1);
  // The name matches whatever its case, and the whole line is rewritten, so the caller's spelling
  // replaces Host.
  l.SetValues("host", "other");
  EXPECT_EQ(l.Strings(0), "host=other");
  l.SetValues("New", "1");
  EXPECT_EQ(l.Strings(3), "New=1");
  // Setting an empty value removes the line, taking the count from four back to three.
  l.SetValues("New", "");
  EXPECT_EQ(l.Count(), 3);
  EXPECT_THROW(l.Strings(3), EListError);
  EXPECT_THROW(l.Delete(-1), EListError);
  // CR LF, LF and CR each end a line, and the last line needs no ending.
  l.SetText("a\r\nb\nc\rd");
  EXPECT_EQ(l.Count(), 4);
  EXPECT_EQ(l.Strings(3), "d");
  // The empty line in the middle counts, but the final line break does not start a fourth line.
  l.SetText("one\r\n\r\ntwo\r\n");
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Strings(1), "");
  l.Clear();
  EXPECT_EQ(l.Text(), "");
}

// Each byte stands for the code point of the same number, so E9 becomes U+00E9, two bytes in
// UTF-8. Whatever has no such byte, or is not valid UTF-8, turns into a question mark.
TEST(AnsiText, EveryByteRoundTrips) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  const std::string text = AnsiToUtf8(all);
  EXPECT_EQ(Utf8ToAnsi(text), all);
  EXPECT_EQ(AnsiToUtf8("\xE9"), "\xC3\xA9");
  EXPECT_EQ(Utf8ToAnsi("\xE2\x82\xAC"), "?");        // beyond U+00FF
  EXPECT_EQ(Utf8ToAnsi("a\xC3"), "a?");              // cut sequence
  EXPECT_EQ(Utf8ToAnsi("\xC0\xAF"), "?");            // overlong form
}

TEST(DateUtils, CalendarSteps) {
  const TDateTime jan31 = EncodeDateTime(2024, 1, 31, 12, 0, 0, 0);
  EXPECT_EQ(IncMonth(jan31, 1), EncodeDateTime(2024, 2, 29, 12, 0, 0, 0));
  // Two months back crosses the year end, and day 31 is cut to the 30 days of November.
  EXPECT_EQ(IncMonth(jan31, -2), EncodeDateTime(2023, 11, 30, 12, 0, 0, 0));
  EXPECT_EQ(IncYear(EncodeDateTime(2024, 2, 29, 0, 0, 0, 0), 1), EncodeDateTime(2025, 2, 28, 0, 0, 0, 0));
  EXPECT_EQ(IncDay(jan31, 1), EncodeDateTime(2024, 2, 1, 12, 0, 0, 0));
  EXPECT_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0, 0), 0.0);
  EXPECT_THROW(EncodeDateTime(2023, 2, 29, 0, 0, 0, 0), EConvertError);
  // Dates before 30 December 1899 are negative numbers, so this checks that date and time parts
  // decode correctly below zero.
  const auto p = DecodeDateTime(EncodeDateTime(1, 1, 1, 23, 59, 59, 999));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->year, 1);
  EXPECT_EQ(p->msec, 999);
  EXPECT_FALSE(DecodeDateTime(-700000.0));
}

// A lock that could not be taken twice by its holder would block or fail at the second guard, so
// reaching the end is the check.
TEST(CriticalSection, ReentersOnTheSameThread) {
  TCriticalSection cs;
  TCriticalSectionGuard outer(cs);
  TCriticalSectionGuard inner(cs);  // a locked accessor calling another one
  SUCCEED();
}
