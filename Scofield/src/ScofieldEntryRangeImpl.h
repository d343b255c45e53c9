#pragma once
// An ordered collection of entries, counted from 1.
#include <vector>

#include "xsectacore/ScEntry.h"
#include "XsectaModule.h"

using ScRangeCollType = std::vector<com::ComPtr<IScofieldEntry>>;

class TScofieldEntryRangeImpl
    : public com::Object<IScofieldEntryRangeImpl<TScofieldEntryRangeImpl>, com::SupportsErrorInfo<IScofieldEntryRange>>,
      public xsecta::ReportsAs<xsecta::kRangeProgId> {
 public:
  TARNEX_DECL_ISCOFIELDENTRYRANGE

  TScofieldEntryRangeImpl();
  ~TScofieldEntryRangeImpl() override;

  // A new range holding a new entry for each row.
  static com::ComPtr<IScofieldEntryRange> make(const TScEntries& rows);

 private:
  ScRangeCollType entries_;
};
