/*
 * Turns chemical IDs into line names, falling back to the ID itself.
 */
#include "LineNames.h"

#include "com/Com.h"
#include "com/Module.h"

namespace tabulon {

ILookup& processLookup() {
  static const com::ComPtr<ILookup> lookup = com::createObject<ILookup>("Xsecta.Lookup");
  return *lookup;
}

std::string lineOf(ILookup& lookup, std::string_view chemicalId) {
  const com::Variant text(chemicalId);
  com::Variant row;
  // Converts with locale 0 to a 32-bit integer; text such as "C 1s" fails here and comes back
  // unchanged.
  if (FAILED(VariantChangeType(&row, &text, 0, VT_I4))) return std::string(chemicalId);
  com::ComPtr<IScofieldEntry> entry;
  BSTR line = nullptr;
  if (FAILED(lookup.get_Item(row, entry.out())) || !entry || FAILED(entry->get_Line(&line)))
    return std::string(chemicalId);
  return com::Bstr::attach(line).str();
}

}  // namespace tabulon
