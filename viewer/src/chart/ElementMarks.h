#pragma once
// The library's one set of element-line marks and one set of end marks, as the modes and the
// element list make them.
#include "com/Com.h"
#include "com/Variant.h"
#include "interfaces/VornViewer.h"

namespace viewer {

// The chart object the viewer draws on.
com::Variant chartObjectOf(_ViewCtl* viewer);
// A new element-line mark set drawn on the viewer's chart for the dataset, made the one drawn.
com::ComPtr<_DataMark> newActiveDataMark(_ViewCtl* viewer, ISpectrumDataset* ds);
// When element marks are on, the lines of the peak's element become the one set drawn, the
// line at `energy` its anchor.
void markPeakLines(_ViewCtl* viewer, ISpectrumDataset* ds, IPeak* peak, double energy);
// Adds the link's two end marks of that kind to the end-mark set, made when there is none.
void addEndMarks(_ViewCtl* viewer, _Dlink* link, LONG colour, bool measured);
// Removes the end marks of that kind when there is an end-mark set.
void removeEndMarks(bool measured);

}  // namespace viewer
