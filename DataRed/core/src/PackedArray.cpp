/*
 * Copies arrays of numbers into packed byte strings and views such strings as whole elements.
 * PackedElementSize gives both directions the bytes per element, and its 0 marks a type that each
 * refuses by throwing.
 */
#include "spectrelcore/PackedArray.h"

#include "spectrelcore/SpectrelError.h"

#include <bit>

namespace spectrel {

// Elements are copied as they lie in memory, which is their packed form only on
// a little-endian machine.
static_assert(std::endian::native == std::endian::little);

std::size_t PackedElementSize(std::int32_t elementType) {
  switch (elementType) {
    case PackedI2: return 2;
    case PackedI4:
    case PackedR4: return 4;
    case PackedR8: return 8;
    default: return 0;
  }
}

std::string ArrayToDAO(std::int32_t elementType, const void* elements, std::size_t count) {
  const std::size_t size = PackedElementSize(elementType);
  if (size == 0) throw SpectrelArgumentError("ArrayToDAO: element type not supported");
  if (count < 2) throw SpectrelArgumentError("ArrayToDAO: the array must hold at least two elements");
  return std::string(static_cast<const char*>(elements), count * size);
}

std::string_view DAOToArray(std::string_view packed, std::int32_t elementType) {
  const std::size_t size = PackedElementSize(elementType);
  if (size == 0) throw SpectrelError("DAOToArray: element type not supported");
  // A tail shorter than one element is dropped: 10 bytes of PackedR4 give 10 / 4 * 4 = 8. The view
  // points into the caller's bytes, which must outlive it.
  return packed.substr(0, packed.size() / size * size);
}

}  // namespace spectrel
