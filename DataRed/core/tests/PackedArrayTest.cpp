/*
 * Checks the conversion between typed arrays and packed byte strings. Pack and Unpack wrap
 * ArrayToDAO and DAOToArray for vectors, and Bytes spells out the expected little-endian layout.
 * Separate tests cover the byte layout, the refused type codes and lengths, and reading bytes
 * under a different type. The round trip then joins both directions.
 */
#include "spectrelcore/PackedArray.h"

#include "spectrelcore/SpectrelError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace spectrel;

// Built byte by byte so that zero bytes stay in the string, where a C string literal would end at
// the first one.
std::string Bytes(std::initializer_list<unsigned> values) {
  std::string bytes;
  for (unsigned value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// Nothing ties Element to the type code, so the caller must choose a matching pair.
template <typename Element>
std::string Pack(std::int32_t type, const std::vector<Element>& elements) {
  return ArrayToDAO(type, elements.data(), elements.size());
}

// Element must have the size that the type code stands for: the vector is sized by
// sizeof(Element), while memcpy copies all the returned bytes.
template <typename Element>
std::vector<Element> Unpack(std::string_view packed, std::int32_t type) {
  const std::string_view bytes = DAOToArray(packed, type);
  std::vector<Element> elements(bytes.size() / sizeof(Element));
  std::memcpy(elements.data(), bytes.data(), bytes.size());
  return elements;
}

TEST(ArrayToDAO, ElementsInIndexOrderLittleEndian) {
  EXPECT_EQ(Pack<std::int32_t>(PackedI4, {1, 2, 3}), Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
  // -2 is 0xFFFE in two's complement, so its low byte 0xFE comes first.
  EXPECT_EQ(Pack<std::int16_t>(PackedI2, {1, -2}), Bytes({1, 0, 0xFE, 0xFF}));
  EXPECT_EQ(Pack<float>(PackedR4, {1.0f, -2.5f}), Bytes({0, 0, 0x80, 0x3F, 0, 0, 0x20, 0xC0}));
  EXPECT_EQ(Pack<double>(PackedR8, {1.0, 0.5}), Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}));
}

TEST(ArrayToDAO, RefusesOtherElementTypesAndSingleElements) {
  const std::vector<std::int32_t> elements = {1, 2, 3};
  for (std::int32_t type : {0, 1, 6, 7, 8, 11, 16, 17, 18, 19, 20}) {
    try {
      ArrayToDAO(type, elements.data(), elements.size());
      // Reached only when the call did not throw; without it a wrongly accepted type would pass
      // unnoticed.
      ADD_FAILURE() << "type " << type << " was packed";
    } catch (const SpectrelArgumentError& error) {
      EXPECT_STREQ(error.what(), "ArrayToDAO: element type not supported");
    }
  }
  // The type is supported here, so the refusal comes from the length: an array needs at least two
  // elements.
  EXPECT_THROW(ArrayToDAO(PackedI4, elements.data(), 1), SpectrelArgumentError);
  EXPECT_THROW(ArrayToDAO(PackedI4, elements.data(), 0), SpectrelArgumentError);
}

TEST(DAOToArray, ReadsWholeElementsOfTheGivenType) {
  const std::string packed = Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
  EXPECT_EQ(Unpack<std::int32_t>(packed, PackedI4), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(Unpack<std::int16_t>(packed, PackedI2), (std::vector<std::int16_t>{1, 0, 2, 0, 3, 0}));
  // Twelve bytes hold one whole double; the four left over are dropped.
  EXPECT_EQ(DAOToArray(packed, PackedR8).size(), 8u) << "one double from the first eight bytes";
  EXPECT_EQ(Unpack<float>(packed, PackedR4).size(), 3u);
  // Less than one element gives an empty result, not an exception.
  EXPECT_TRUE(DAOToArray(Bytes({1, 2, 3}), PackedI4).empty());
  EXPECT_TRUE(DAOToArray("", PackedI2).empty());
}

TEST(DAOToArray, RefusesOtherElementTypes) {
  for (std::int32_t type : {0, 1, 6, 8, 17}) {
    try {
      DAOToArray("abcdefgh", type);
      ADD_FAILURE() << "type " << type << " was read";
    } catch (const SpectrelError& error) { EXPECT_STREQ(error.what(), "DAOToArray: element type not supported"); }
  }
}

TEST(PackedArray, RoundTripsEveryElementType) {
  const std::vector<std::int16_t> shorts = {-32768, 0, 32767};
  // The minimum is a subtraction because 2147483648 does not fit a 32-bit int, so negating that
  // literal would not yield an int.
  const std::vector<std::int32_t> longs = {-2147483647 - 1, -1, 2147483647};
  const std::vector<float> singles = {-1.5e30f, 0.1f, 3.25f};
  const std::vector<double> doubles = {-1e300, 0.1, 6.02e23};
  EXPECT_EQ(Unpack<std::int16_t>(Pack(PackedI2, shorts), PackedI2), shorts);
  EXPECT_EQ(Unpack<std::int32_t>(Pack(PackedI4, longs), PackedI4), longs);
  EXPECT_EQ(Unpack<float>(Pack(PackedR4, singles), PackedR4), singles);
  EXPECT_EQ(Unpack<double>(Pack(PackedR8, doubles), PackedR8), doubles);
}

}  // namespace
