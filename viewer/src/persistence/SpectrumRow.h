#pragma once
// A dataset built from one row of acquisition results.
#include "com/Com.h"
#include "dao/Recordset.h"
#include "interfaces/Spectrel.h"

namespace viewer {

// Whether the row holds counts in its "sCAN" column.
bool rowHasCounts(dao::Recordset& row);
// The dataset of the row's counts and header; a Null where a value is read is an error.
com::ComPtr<ISpectrumDataset> spectrumFromRow(dao::Recordset& row, IDataReductionEngine& engine);

}  // namespace viewer
