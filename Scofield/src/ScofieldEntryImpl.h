#pragma once
// One row of the table, copied when the object is made and never changed.
#include "xsectacore/ScEntry.h"
#include "XsectaModule.h"

class TScofieldEntryImpl
    : public com::Object<IScofieldEntryImpl<TScofieldEntryImpl>, com::SupportsErrorInfo<IScofieldEntry>>,
      public xsecta::ReportsAs<xsecta::kEntryProgId> {
 public:
  TARNEX_DECL_ISCOFIELDENTRY

  TScofieldEntryImpl();
  ~TScofieldEntryImpl() override;

  static com::ComPtr<IScofieldEntry> make(const ScEntry& row);

 private:
  ScEntry entry_;
};
