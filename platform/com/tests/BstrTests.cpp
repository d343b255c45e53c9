/*
 * Pins down how com::Bstr and the Sys string functions treat null, empty and binary text. Lengths
 * here count bytes, and a string's content is set by its stored length rather than by a
 * terminator. Raw BSTRs are freed by hand, while com::Bstr values free their own.
 */
#include <gtest/gtest.h>

#include "com/Bstr.h"

namespace {

TEST(Bstr, NullIsToldApartFromEmpty) {
  com::Bstr null;
  com::Bstr empty("");
  // Both strings have length 0, so only isNull and the pointer tell them apart.
  EXPECT_TRUE(null.isNull());
  EXPECT_FALSE(empty.isNull());
  EXPECT_EQ(null.length(), 0u);
  EXPECT_EQ(empty.length(), 0u);
  EXPECT_NE(empty.get(), nullptr);
  EXPECT_EQ(SysStringByteLen(empty.get()), 0u);
  EXPECT_FALSE(com::Bstr(std::string()).isNull());
  EXPECT_TRUE(com::Bstr(static_cast<const char*>(nullptr)).isNull());
}

TEST(Bstr, CopiesKeepNullAndEmptyApart) {
  EXPECT_TRUE(com::Bstr(com::Bstr()).isNull());
  com::Bstr empty("");
  com::Bstr copy(empty);
  EXPECT_FALSE(copy.isNull());
  EXPECT_NE(copy.get(), empty.get());
}

TEST(Bstr, ByteLengthFormKeepsEmbeddedZeros) {
  // The explicit 5 is needed because construction from the literal alone would stop at the first
  // zero and keep just "a".
  const std::string bytes("a\0b\0\xff", 5);
  com::Bstr b = com::Bstr::fromBytes(bytes);
  EXPECT_EQ(SysStringByteLen(b), 5u);
  EXPECT_EQ(b.view(), bytes);
  EXPECT_EQ(reinterpret_cast<const char*>(b.get())[5], '\0');  // terminated after the counted bytes

  com::Bstr copy(b);
  EXPECT_EQ(copy.view(), bytes);
  BSTR raw = b.Copy();
  EXPECT_EQ(com::view(raw), bytes);
  SysFreeString(raw);
}

TEST(Bstr, UnsetBytesOfAByteLengthAllocationAreZero) {
  BSTR b = SysAllocStringByteLen(nullptr, 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(com::view(b), std::string_view("\0\0\0", 3));
  SysFreeString(b);
}

TEST(Bstr, Utf8TextIsCountedInBytes) {
  com::Bstr b("Ä1");  // two bytes for the letter
  EXPECT_EQ(b.length(), 3u);
  EXPECT_EQ(b.str(), "Ä1");
}

TEST(Bstr, ReallocationReplacesTheText) {
  BSTR b = SysAllocString("first");
  ASSERT_TRUE(SysReAllocString(&b, "second and longer"));
  EXPECT_EQ(com::view(b), "second and longer");
  // Reallocating from null frees the old text and leaves b null, so nothing remains to free.
  ASSERT_TRUE(SysReAllocString(&b, nullptr));
  EXPECT_EQ(b, nullptr);
}

TEST(Bstr, OutSlotFreesTheHeldText) {
  com::Bstr b("old");
  // The slot is the holder's own pointer, so text written through it belongs to b.
  BSTR* slot = b.out();
  EXPECT_EQ(*slot, nullptr);
  *slot = SysAllocString("new");
  EXPECT_EQ(b.view(), "new");
}

TEST(Bstr, ComparesWithText) {
  com::Bstr b("abc");
  EXPECT_TRUE(b == "abc");
  EXPECT_FALSE(b == "abd");
  EXPECT_TRUE(b == std::string("abc"));
}

}  // namespace
