#pragma once
// The byte-string form in which numeric arrays are stored in database fields:
// the elements in index order, each in its little-endian form, with no header.
// The reader must know the element type; the element count is the byte length
// divided by the element size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace spectrel {

// Element types by their variant type numbers.
constexpr std::int32_t PackedI2 = 2;  // 16-bit signed integer
constexpr std::int32_t PackedI4 = 3;  // 32-bit signed integer
constexpr std::int32_t PackedR4 = 4;  // single-precision real
constexpr std::int32_t PackedR8 = 5;  // double-precision real

// The size of one element, or 0 for a type that cannot be packed.
std::size_t PackedElementSize(std::int32_t elementType);

// Packs count elements of the given type; refuses other types and arrays of
// fewer than two elements.
std::string ArrayToDAO(std::int32_t elementType, const void* elements, std::size_t count);

// The bytes of the whole elements held in packed, ready to be copied into an
// array of that element type; empty when packed holds no whole element.
std::string_view DAOToArray(std::string_view packed, std::int32_t elementType);

}  // namespace spectrel
