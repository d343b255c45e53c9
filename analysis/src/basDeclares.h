#pragma once
// Decimal rounding of the analysis program: Int(x * 10^n + 0.5) / 10^n, where Int goes towards
// minus infinity, so that a value halfway goes up. Halfway is judged on the shortest decimal
// text of x (2.675 is halfway at two decimals, though its double lies just below). A Null or
// Empty value gives 0; other values convert as numbers (error 13 otherwise).
#include "com/Variant.h"

namespace analysis {

double RoundDecimals(const com::Variant& value, int decimals);
inline double Round1(const com::Variant& value) { return RoundDecimals(value, 1); }
inline double Round2(const com::Variant& value) { return RoundDecimals(value, 2); }
inline double Round3(const com::Variant& value) { return RoundDecimals(value, 3); }

}  // namespace analysis
