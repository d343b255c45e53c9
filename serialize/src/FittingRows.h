#pragma once
// Composition groups, peaks and fit constraints as rows of their tables, and rows turned back
// into objects.
#include "FieldTable.h"

namespace serialize {

// A new composition group from the current group row; the fitted-only fields only when
// "WasFitted" is True, the background counts only when stored.
com::ComPtr<ICompositionGroup> ReadCompositionGroup(dao::Recordset& rs, Packer& packer);

// A new peak of the group from the current peak row.
com::ComPtr<IPeak> ReadPeak(dao::Recordset& rs, LONG groupId, Packer& packer);

// A new constraint from the current constraint row, without its master peak.
com::ComPtr<IPeakFitConstraint> ReadConstraint(dao::Recordset& rs, Packer& packer);

// The fields of the row being added that hold members of the object as they stand. A
// group's background arrays are written only when it has them, its fit only when fitted;
// a peak's envelope only when fitted.
void WriteGroupFields(dao::Recordset& rs, IDispatch* group, Packer& packer);
void WritePeakFields(dao::Recordset& rs, IDispatch* peak, Packer& packer);
void WriteConstraintFields(dao::Recordset& rs, IDispatch* constraint, Packer& packer);

}  // namespace serialize
