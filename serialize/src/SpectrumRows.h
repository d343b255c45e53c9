#pragma once
// A spectrum as a row of the dataset tables, and a row turned back into a spectrum.
#include "FieldTable.h"

namespace serialize {

// The values that the raw and reduced rows share, set on the row being added or edited;
// the fields of the extended interface when the spectrum has it.
void WriteSpectrumFields(dao::Recordset& rs, ISpectrumDataset& spectrum, Packer& packer);

// A new spectrum from the current dataset row.
com::ComPtr<ISpectrumDataset> ReadSpectrum(dao::Recordset& rs, Packer& packer);

// The fields of the annotation row being added that hold the annotation's members.
void WriteAnnotationFields(dao::Recordset& rs, IDispatch* annotation, Packer& packer);

// A new annotation from the current annotation row.
com::ComPtr<IAnnotation> ReadAnnotation(dao::Recordset& rs, Packer& packer);

}  // namespace serialize
