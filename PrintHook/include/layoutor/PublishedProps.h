#pragma once
// The viewer's header values that the "SpectrumData" sheet shows, one a row, in row order.
#include <array>

namespace layoutor {

enum class PropKind { Integer, Boolean, Float, WideString };

struct PublishedProp {
  PropKind kind;
  const char* typeName;  // as written in column B
  const char* name;      // the viewer's dispatch name and the defined name
};

inline constexpr int kPublishedPropCount = 41;
// Row 24 holds the number of scans, replaced by the current spectrum's own.
inline constexpr int kNScansRow = 24;

extern const std::array<PublishedProp, kPublishedPropCount> PublishedProps;

}  // namespace layoutor
