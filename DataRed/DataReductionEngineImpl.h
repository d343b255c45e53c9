#pragma once
// The top-level object clients create first: it makes datasets and satellite groups,
// packs count arrays for database fields and finds the file of an in-process server.
#include "com/Com.h"
#include "interfaces/Spectrel.h"

namespace spectrel {

// The photon energy (eV) from which kinetic energies are counted: the instrument
// configuration's "ReferenceEnergy", read on first use and kept for the process.
double GetReferenceEnergy();
// Forgets the kept reference energy, so the next use reads the configuration again.
void resetReferenceEnergy();

}  // namespace spectrel

class TDataReductionEngineImpl
    : public com::Object<com::Dual<IDataReductionEngine>, com::Dual<ILookupInProcServer>,
                         com::SupportsErrorInfo<IDataReductionEngine>> {
 public:
  HRESULT LoadFromTables() override;
  HRESULT SaveToTables() override;
  HRESULT LoadFromZuziviFile(BSTR FileSpec, SAFEARRAY* Value) override;
  HRESULT CreateSpectrumDataset(double LowBe, double DBe, LONG Npts, LONG NScans, LONG DwellMs, LONG Resolution,
                                BSTR History, SAFEARRAY* Data, ISpectrumDataset** Value) override;
  HRESULT ArrayToDAO(VARIANT* Valarray, BSTR* Packed) override;
  HRESULT DAOToArray(BSTR Packed, LONG VT_type, SAFEARRAY** Value) override;
  HRESULT ImportSpectra(BSTR Filename, EnumImportFileTypes FileType, IEDoc** Value) override;
  HRESULT CreateBuiltinSatelliteGroup(EnumXraySources Source, IXRaySatelliteGroup** Value) override;
  HRESULT CreateSatelliteGroup(BSTR Source, double energy, EnumSatelliteFilterMode filterMode, double coefM,
                               double coefB, IXRaySatelliteGroup** Value) override;
  HRESULT CreateSatelliteGroupFromString(BSTR str, IXRaySatelliteGroup** Value) override;

  HRESULT LookupServer(BSTR Server, BSTR* ExecDirectory, BSTR* Executable) override;
};
