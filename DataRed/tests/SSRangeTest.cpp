/*
 * Drives a spreadsheet range, a block of cells held as row, column, height, width and a worksheet
 * name, through its COM interface. The block can be set number by number, with each setter
 * checking its limits, or all at once from reference text, which is parsed and stored without
 * those limits. Reading a reference formats the current numbers as A1-style text, or as #VALUE
 * when they cannot be shown. Offset formats from its arguments and ignores the stored block.
 */
#include <gtest/gtest.h>

#include "SSRangeImpl.h"
#include "SpectrelModule.h"

namespace {

constexpr const char* kInvalidReference = "SSRange attempt to set to invalid reference";

class SSRangeTest : public testing::Test {
 protected:
  void SetUp() override { range = com::createObject<ISSRange>("Spectrel.SSRange"); }

  std::string rel() {
    com::Bstr text;
    EXPECT_EQ(range->get_RelReference(text.out()), S_OK);
    return text.str();
  }
  std::string abs() {
    com::Bstr text;
    EXPECT_EQ(range->get_AbsReference(text.out()), S_OK);
    return text.str();
  }
  std::string worksheet() {
    com::Bstr text;
    EXPECT_EQ(range->get_WorksheetRef(text.out()), S_OK);
    return text.str();
  }
  struct Fields {
    LONG row, col, height, width;
    bool operator==(const Fields&) const = default;
  };
  // Zeroed first, so a getter that writes nothing shows up as 0, which is no valid row, column or
  // size.
  Fields fields() {
    Fields f{};
    range->get_Row(&f.row);
    range->get_Col(&f.col);
    range->get_Height(&f.height);
    range->get_Width(&f.width);
    return f;
  }
  // put_Row is checked against the height left by the previous call, since the height is set after
  // it. Asking for row 16384 while the height is still 2 would fail, so table rows must follow
  // each other with that in mind.
  void set(LONG row, LONG col, LONG height, LONG width) {
    ASSERT_EQ(range->put_Row(row), S_OK);
    ASSERT_EQ(range->put_Col(col), S_OK);
    ASSERT_EQ(range->put_Height(height), S_OK);
    ASSERT_EQ(range->put_Width(width), S_OK);
  }
  std::string offset(LONG row, LONG col, LONG rowOffset, LONG colOffset, LONG height, LONG width, bool rowAbs,
                     bool colAbs) {
    com::Bstr text;
    EXPECT_EQ(range->Offset(row, col, rowOffset, colOffset, height, width, rowAbs ? VARIANT_TRUE : VARIANT_FALSE,
                            colAbs ? VARIANT_TRUE : VARIANT_FALSE, text.out()),
              S_OK);
    return text.str();
  }
  // The refusal's text, checking that it carries no interface identity.
  static std::string refusalText() {
    // Taking the information also keeps one refusal from being mistaken for the next.
    auto info = com::takeErrorInfo();
    if (!info) return {};
    EXPECT_EQ(info->iid, GUID_NULL);
    EXPECT_EQ(info->source, "Spectrel.SSRange");
    return info->description;
  }

  com::ComPtr<ISSRange> range;
};

TEST_F(SSRangeTest, StartsAsTheSingleCellA1) {
  EXPECT_EQ(fields(), (Fields{1, 1, 1, 1}));
  EXPECT_EQ(rel(), "A1");
  EXPECT_EQ(abs(), "$A$1");
  EXPECT_EQ(worksheet(), "");
}

TEST_F(SSRangeTest, FormatsBlocks) {
  struct Case {
    LONG row, col, height, width;
    const char* rel;
    const char* abs;
  };
  // Letters count in base 26 without a zero: 28 is 26 + 1 * 2, so AB, 52 is AZ, 53 is BA, and 256
  // is 9 * 26 + 22, so IV. The far corner is start plus size minus 1: row 3 with height 2 ends at
  // 4, column 28 with width 3 at 30, AD.
  const Case cases[] = {
      {3, 28, 2, 3, "AB3:AD4", "$AB$3:$AD$4"}, {2, 1, 1, 1, "A2", "$A$2"},         {1, 26, 1, 1, "Z1", "$Z$1"},
      {1, 27, 1, 1, "AA1", "$AA$1"},           {1, 52, 1, 1, "AZ1", "$AZ$1"},      {1, 53, 1, 1, "BA1", "$BA$1"},
      {1, 256, 1, 1, "IV1", "$IV$1"},          {5, 2, 3, 1, "B5:B7", "$B$5:$B$7"},
  };
  for (const auto& c : cases) {
    set(c.row, c.col, c.height, c.width);
    EXPECT_EQ(rel(), c.rel);
    EXPECT_EQ(abs(), c.abs);
  }
}

TEST_F(SSRangeTest, PrefixesTheWorksheet) {
  ASSERT_EQ(range->put_WorksheetRef(com::Bstr("Data 1")), S_OK);
  EXPECT_EQ(rel(), "Data 1!A1");
  EXPECT_EQ(abs(), "Data 1!$A$1");
}

TEST_F(SSRangeTest, ColumnAcceptsOneTo256WhateverTheWidth) {
  set(1, 1, 1, 5);
  EXPECT_EQ(range->put_Col(257), DISP_E_EXCEPTION);
  EXPECT_EQ(refusalText(), "SSRange columns must be between 1 and 256");
  EXPECT_EQ(range->put_Col(0), DISP_E_EXCEPTION);
  EXPECT_EQ(refusalText(), "SSRange columns must be between 1 and 256");
  // Column 256 with width 5 ends at 260, which is 9 * 26 + 26 and so prints as IZ.
  ASSERT_EQ(range->put_Col(256), S_OK);
  EXPECT_EQ(rel(), "IV1:IZ1");  // the far corner is not held to the limits
}

TEST_F(SSRangeTest, SettersKeepTheBlockInsideTheSheet) {
  struct Case {
    LONG row, col;  // set first
    HRESULT (ISSRange::*put)(LONG);
    LONG value;
    const char* refusal;  // null: accepted
  };
  constexpr const char* kWidth = "SSRange width must be 1 or more and range must not exceed 256 columns";
  constexpr const char* kHeight = "SSRange height must be 1 or more and range must not exceed 16,384 rows";
  constexpr const char* kRow = "SSRange row must be 1 or more and range must not exceed 16,384 rows";
  // The last row or column is start plus size minus 1. From column 256 a width of 1 ends at 256
  // and passes, while 2 ends at 257 and is refused. INT32_MAX as a row checks that adding the
  // height cannot overflow into an accepted value.
  const Case cases[] = {
      {1, 256, &ISSRange::put_Width, 1, nullptr},    {1, 256, &ISSRange::put_Width, 2, kWidth},
      {1, 1, &ISSRange::put_Width, 256, nullptr},    {1, 1, &ISSRange::put_Width, 0, kWidth},
      {16384, 1, &ISSRange::put_Height, 1, nullptr}, {16384, 1, &ISSRange::put_Height, 2, kHeight},
      {1, 1, &ISSRange::put_Height, 0, kHeight},     {1, 1, &ISSRange::put_Row, 0, kRow},
      {1, 1, &ISSRange::put_Row, 16384, nullptr},    {1, 1, &ISSRange::put_Row, 16385, kRow},
      {1, 1, &ISSRange::put_Row, INT32_MAX, kRow},
  };
  for (const auto& c : cases) {
    set(c.row, c.col, 1, 1);
    Fields before = fields();
    HRESULT hr = (range.get()->*c.put)(c.value);
    if (c.refusal) {
      EXPECT_EQ(hr, DISP_E_EXCEPTION) << c.value;
      EXPECT_EQ(refusalText(), c.refusal);
      EXPECT_EQ(fields(), before);
    } else {
      EXPECT_EQ(hr, S_OK) << c.value;
    }
  }
}

TEST_F(SSRangeTest, RowLimitCountsTheHeight) {
  set(1, 1, 10, 1);
  // With height 10, row 16375 ends at 16384, the last one allowed; 16376 would end one row beyond.
  EXPECT_EQ(range->put_Row(16375), S_OK);
  EXPECT_EQ(range->put_Row(16376), DISP_E_EXCEPTION);
}

TEST_F(SSRangeTest, ParsesReferences) {
  struct Case {
    const char* text;
    Fields fields;
    const char* worksheet;
    const char* abs;
  };
  // Dollar signs and letter case in the input do not matter, as the absolute form is written anew
  // from the numbers. ZZ is 26 * 26 + 26 = 702, and row 0 makes the formatted text #VALUE.
  const Case cases[] = {
      {"Sheet1!$B$3:D4", {3, 2, 2, 3}, "Sheet1", "Sheet1!$B$3:$D$4"},
      {"b12", {12, 2, 1, 1}, "", "$B$12"},
      {"$aa$7", {7, 27, 1, 1}, "", "$AA$7"},
      {"IV2::IV3", {2, 256, 2, 1}, "", "$IV$2:$IV$3"},  // a run of ':' is one separator
      {"A1:", {1, 1, 1, 1}, "", "$A$1"},
      {"my!sheet!C5", {5, 3, 1, 1}, "my!sheet", "my!sheet!$C$5"},  // the last '!' separates
      {"ZZ0", {0, 702, 1, 1}, "", "#VALUE"},                       // stored as parsed, not held to the limits
  };
  for (const auto& c : cases) {
    // A name left from before shows that a reference without a worksheet clears it.
    ASSERT_EQ(range->put_WorksheetRef(com::Bstr("old")), S_OK);
    ASSERT_EQ(range->put_AbsReference(com::Bstr(c.text)), S_OK) << c.text;
    EXPECT_EQ(fields(), c.fields) << c.text;
    EXPECT_EQ(worksheet(), c.worksheet) << c.text;
    EXPECT_EQ(abs(), c.abs) << c.text;
  }
}

TEST_F(SSRangeTest, RefusesInvalidReferencesAndChangesNothing) {
  // Among these are corners reversed in both directions or in rows alone, three column letters, an
  // empty worksheet name, a worksheet without cells, and a row number too large for 32 bits.
  const char* cases[] = {"D4:B3", "B4:D3", "A1:B2:C3", ":A1",  "ABC1", "A1x",         "", "!A1", "Sheet!",
                         "A",     "12",    "A$",       "$$A1", "A 1",  "A99999999999"};
  set(2, 3, 4, 5);
  ASSERT_EQ(range->put_WorksheetRef(com::Bstr("Keep")), S_OK);
  for (const char* text : cases) {
    EXPECT_EQ(range->put_AbsReference(com::Bstr(text)), DISP_E_EXCEPTION) << text;
    EXPECT_EQ(refusalText(), kInvalidReference) << text;
    EXPECT_EQ(fields(), (Fields{2, 3, 4, 5})) << text;
    EXPECT_EQ(worksheet(), "Keep") << text;
  }
}

TEST_F(SSRangeTest, OffsetFormatsFromItsArgumentsOnly) {
  ASSERT_EQ(range->put_WorksheetRef(com::Bstr("Ignored")), S_OK);
  // Row 1 + 2 is 3 and column 1 + 1 is 2, so B3. The two flags place the dollar signs separately,
  // here before the column.
  EXPECT_EQ(offset(1, 1, 2, 1, 1, 1, false, true), "$B3");
  EXPECT_EQ(offset(1, 1, 2, 1, 1, 1, true, false), "B$3");
  EXPECT_EQ(offset(1, 1, 0, 0, 2, 2, false, false), "A1:B2");
  EXPECT_EQ(offset(0, 1, 0, 0, 1, 1, false, false), "#VALUE");
  // Column 200 + 57 is 257, one too many. Rows may run to 32767 here, beyond the 16384 that the
  // setters allow.
  EXPECT_EQ(offset(1, 200, 0, 57, 1, 1, false, false), "#VALUE");
  EXPECT_EQ(offset(32767, 1, 0, 0, 1, 1, false, false), "A32767");
  EXPECT_EQ(offset(32768, 1, 0, 0, 1, 1, false, false), "#VALUE");
  EXPECT_EQ(offset(1, 1, 0, 0, 0, 1, false, false), "#VALUE");
  // The sum of row and offset does not fit in 32 bits and must give #VALUE, not a wrapped row.
  EXPECT_EQ(offset(INT32_MAX, 1, INT32_MAX, 0, 1, 1, false, false), "#VALUE");
  EXPECT_EQ(range->Offset(1, 1, 0, 0, 1, 1, 0, 0, nullptr), E_POINTER);
}

TEST_F(SSRangeTest, RefusesNullOutPointers) {
  EXPECT_EQ(range->get_Row(nullptr), E_POINTER);
  EXPECT_EQ(range->get_Width(nullptr), E_POINTER);
  EXPECT_EQ(range->get_WorksheetRef(nullptr), E_POINTER);
  EXPECT_EQ(range->get_RelReference(nullptr), E_POINTER);
  EXPECT_EQ(range->get_AbsReference(nullptr), E_POINTER);
}

TEST_F(SSRangeTest, IsUsableByName) {
  com::putProperty(range.get(), "AbsReference", com::Variant("C2:D9"));
  // Rows 2 to 9 make a height of 8. The lower-case name shows that members are looked up without
  // regard to case.
  EXPECT_EQ(com::getProperty(range.get(), "height").toLong(), 8);
  EXPECT_EQ(com::getProperty(range.get(), "RelReference").toString(), "C2:D9");
  EXPECT_EQ(com::callMethod(range.get(), "Offset",
                            {com::Variant(1), com::Variant(1), com::Variant(0), com::Variant(0), com::Variant(1),
                             com::Variant(1), com::Variant(true), com::Variant(true)})
                .toString(),
            "$A$1");
}

}  // namespace
