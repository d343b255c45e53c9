/*
 * Exposes one TScofLookup to COM clients: loading calls go straight to the table, and lookup
 * results are wrapped in new entry or range objects. These hold copies of the rows, so they stay
 * valid when the table is loaded again.
 */
#include "LookupImpl.h"

#include "ScofieldEntryImpl.h"
#include "ScofieldEntryRangeImpl.h"
#include "com/Bstr.h"

void TLookupImpl::loadFromFile(std::string_view path) { table_.LoadFromFile(std::string(path)); }

com::Bstr TLookupImpl::findProgramMdbPath() { return com::Bstr(table_.FindProgramMdbPath()); }

bool TLookupImpl::uiSearchAndLoad() { return table_.UISearchAndLoad(); }

void TLookupImpl::loadDefaults() { table_.LoadDefaults(); }

com::ComPtr<IScofieldEntry> TLookupImpl::item(const VARIANT& Index) {
  // Integers are row numbers counted from 0 and strings are line names. A double, an empty value
  // or an integer passed by reference is refused, not converted.
  switch (Index.vt) {
    case VT_I2: return TScofieldEntryImpl::make(table_.EntryAt(Index.iVal));
    case VT_I4: return TScofieldEntryImpl::make(table_.EntryAt(Index.lVal));
    case VT_BSTR: {
      std::string name(com::view(Index.bstrVal));
      if (const ScEntry* row = table_.FindLine(name)) return TScofieldEntryImpl::make(*row);
      com::fail("Scofield Lookup: item " + name + " not found");  // FindLine left the name as passed
    }
    default: com::fail(E_INVALIDARG);
  }
}

com::ComPtr<IScofieldEntryRange> TLookupImpl::entriesByBE(double BindingEnergy, bool RestrictToPrincipalLines) {
  return TScofieldEntryRangeImpl::make(table_.EntriesByBE(BindingEnergy, RestrictToPrincipalLines));
}

com::ComPtr<IScofieldEntryRange> TLookupImpl::table() { return TScofieldEntryRangeImpl::make(table_.Rows()); }
