/*
 * Sets error records by table index and checks the type, code and text they receive, alone and
 * with a detail or a code of the caller's.
 */
#include <gtest/gtest.h>

#include "core/engine/LUMOError.h"
#include "platform/Exceptions.h"

using namespace lumo;

TEST(ErrorTable, EntriesAsPublished) {
  struct Row { int index; std::uint16_t type; const char* code; const char* text; };
  const Row rows[] = {
      {0, 0, "0", ""},
      {1, 5, "1", "Operation Aborted"},
      {2, 6, "1", "eBay.Response is NIL"},
      {3, 6, "2", "eBay.SRequest is NIL"},
      {4, 4, "2", "XML Parsing Error"},
      {5, 2, "1", "EBAY Error"},
      {6, 3, "2", "HTTP Layer Error"},
      {7, 3, "1", "HTTP Error"},
      {8, 1, "1", "EBAY Warning"},
      {9, 6, "3", "EBAY Session is NOT valid"},
      {10, 6, "5", "EPS Error"},
      {11, 6, "6", "File not found"},
      {12, 2, "2", "Call not supported by server"},
      {13, 4, "1", "XML Parsing Error"},
  };
  for (const Row& r : rows) {
    // Stale values in all three fields show that each is overwritten, even by the empty text of
    // index 0.
    TLUMOError e{9, "x", "stale"};
    EXPECT_EQ(setLUMOError(e, r.index), r.index == 0) << r.index;
    EXPECT_EQ(e, (TLUMOError{r.type, r.code, r.text})) << r.index;
    EXPECT_EQ(ErrorTable(r.index), e);
  }
}

TEST(ErrorTable, DetailAndCodeRules) {
  TLUMOError e;
  EXPECT_TRUE(setLUMOError(e, 0, "note"));
  EXPECT_EQ(e.EStr, " : note");
  setLUMOError(e, 5, " \t ");
  // A detail of nothing but blanks counts as none, so no separator is added.
  EXPECT_EQ(e.EStr, "EBAY Error");
  setLUMOError(e, 5, "  padded ", "21916");
  // A detail with content keeps its own blanks, and the given code replaces the table's 1.
  EXPECT_EQ(e, (TLUMOError{2, "21916", "EBAY Error :   padded "}));
  setLUMOError(e, 7, "", "404");
  EXPECT_EQ(e, (TLUMOError{3, "404", "HTTP Error"}));
  EXPECT_THROW(setLUMOError(e, 14), Exception);
  EXPECT_THROW(setLUMOError(e, -1), Exception);
  EXPECT_EQ(e.ECode, "404");  // refused index leaves the record alone
}
