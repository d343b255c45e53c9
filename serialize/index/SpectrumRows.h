#pragma once
// A spectrum as a row of the dataset tables, and a row turned back into a spectrum.
#include "dao/Recordset.h"
#include "interfaces/Spectrel.h"

namespace serialize {

// Packs and unpacks counts through one data-reduction engine, made on first use.
class Packer {
 public:
  com::Variant pack(const com::Variant& values);
  com::Variant unpack(const com::Variant& packed);

 private:
  IDataReductionEngine& engine();
  com::ComPtr<IDataReductionEngine> engine_;
};

// The values that the raw and reduced rows share, set on the row being added or edited.
void WriteSpectrumFields(dao::Recordset& rs, ISpectrumDataset& spectrum, Packer& packer);
// The fields of the extended interface, when the spectrum has it.
void WriteExtendedSpectrumFields(dao::Recordset& rs, ISpectrumDataset& spectrum);

// A new spectrum from the current dataset row.
com::ComPtr<ISpectrumDataset> ReadSpectrum(dao::Recordset& rs, Packer& packer);

// A new annotation from the current annotation row.
com::ComPtr<IAnnotation> ReadAnnotation(dao::Recordset& rs);

}  // namespace serialize
