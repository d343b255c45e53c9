#pragma once
// The top-level object clients create first: it makes datasets and satellite groups,
// packs count arrays for database fields and finds the file of an in-process server.
#include "SpectrelModule.h"

namespace spectrel {

// The photon energy (eV) from which kinetic energies are counted: the instrument
// configuration's "ReferenceEnergy", read on first use and kept for the process.
double GetReferenceEnergy();
// Forgets the kept reference energy, so the next use reads the configuration again.
void resetReferenceEnergy();

}  // namespace spectrel

class TDataReductionEngineImpl : public com::Object<IDataReductionEngineImpl<TDataReductionEngineImpl>,
                                                    ILookupInProcServerImpl<TDataReductionEngineImpl>,
                                                    com::SupportsErrorInfo<IDataReductionEngine>>,
                                 public spectrel::ReportsAs<CLSID_DataReductionEngine> {
 public:
  TARNEX_DECL_IDATAREDUCTIONENGINE
  TARNEX_DECL_ILOOKUPINPROCSERVER
};
