#pragma once
// Points of a spectrum by energy and back, as the tool kit reads them.
#include "com/Com.h"
#include "interfaces/Spectrel.h"

namespace viewer {

// The point of an energy on the shifted scale; beyond the ends it lies outside 0 to Npts - 1.
inline LONG tIndexOf(ISpectrumDataset* spec, double be) {
  LONG index = 0;
  COM_CHECK(spec->TIndexofBE(be, &index));
  return index;
}

// The point of an energy on the unshifted scale, kept within the spectrum.
inline LONG indexOf(ISpectrumDataset* spec, double be) {
  LONG index = 0;
  COM_CHECK(spec->IndexofBE(be, &index));
  return index;
}

// The energy of a point on the shifted scale.
inline double tEnergyOf(ISpectrumDataset* spec, LONG index) {
  double be = 0;
  COM_CHECK(spec->TBEofIndex(index, &be));
  return be;
}

inline LONG rawCount(ISpectrumDataset* spec, LONG index) {
  LONG count = 0;
  COM_CHECK(spec->get_DPoint(index, &count));
  return count;
}

}  // namespace viewer
