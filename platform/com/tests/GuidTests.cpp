/*
 * Checks the conversion between a GUID and its text in both directions. Formatting gives braces
 * and upper case, while parsing takes either case with both braces or none and returns an empty
 * result for malformed text.
 */
#include <gtest/gtest.h>

#include "com/Guid.h"

namespace {

constexpr GUID kSample = com::makeGuid("761ebf01-2A32-11D3-AED4-EA6C0258C05B");

TEST(Guid, FormatsBracedUpperCase) {
  EXPECT_EQ(com::toString(kSample), "{761EBF01-2A32-11D3-AED4-EA6C0258C05B}");
  EXPECT_EQ(com::toString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, ParsesWithOrWithoutBracesInAnyCase) {
  for (const char* text : {"{761EBF01-2A32-11D3-AED4-EA6C0258C05B}", "761ebf01-2a32-11d3-aed4-ea6c0258c05b"}) {
    auto parsed = com::parseGuid(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(*parsed, kSample) << text;
  }
}

TEST(Guid, FieldsKeepTheirByteOrder) {
  // Every byte has its own value, so a swap would show. The last two groups fill Data4 from left
  // to right, 09 at index 0 and 10 at index 7.
  auto g = com::parseGuid("{01020304-0506-0708-090A-0B0C0D0E0F10}");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Data1, 0x01020304u);
  EXPECT_EQ(g->Data2, 0x0506);
  EXPECT_EQ(g->Data3, 0x0708);
  EXPECT_EQ(g->Data4[0], 0x09);
  EXPECT_EQ(g->Data4[7], 0x10);
}

TEST(Guid, RefusesMalformedText) {
  // In the text with a space after the brace a digit is left out, so its length is right and only
  // a check of each character can refuse it.
  for (const char* text : {"", "{}", "{761EBF01-2A32-11D3-AED4-EA6C0258C05B", "761EBF01-2A32-11D3-AED4-EA6C0258C05B}",
                           "{761EBF01-2A32-11D3-AED4-EA6C0258C05}", "{761EBF01-2A32-11D3-AED4-EA6C0258C05BB}",
                           "{761EBF01+2A32-11D3-AED4-EA6C0258C05B}", "{761EBF0G-2A32-11D3-AED4-EA6C0258C05B}",
                           "{ 761EBF0-2A32-11D3-AED4-EA6C0258C05B}", "{761EBF01-2A32-11D3-AED4-EA6C0258C05B} "})
    EXPECT_FALSE(com::parseGuid(text)) << text;
}

}  // namespace
