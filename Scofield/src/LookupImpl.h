#pragma once
// The table of a client: lookups by row number, line name and binding-energy window.
#include "xsectacore/ScofLookup.h"
#include "XsectaModule.h"

class TLookupImpl : public com::Object<ILookupImpl<TLookupImpl>, com::SupportsErrorInfo<ILookup>>,
                    public xsecta::ReportsAs<xsecta::kLookupProgId> {
 public:
  TARNEX_DECL_ILOOKUP

 private:
  TScofLookup table_;
};
