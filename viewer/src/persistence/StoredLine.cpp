/*
 * Joins entries 1 and 2 of a line table row with a colon and stores the result as the peak's
 * "AtomID". A property that already has text, an unusable ChemicalID or a row outside the table
 * leaves the peak unchanged.
 */
#include "StoredLine.h"

#include <algorithm>
#include <cctype>

#include "Access.h"
#include "LineTable.h"
#include "viewer/Helpers.h"

namespace viewer {
namespace {

std::string textOf(const com::Variant& value) { return com::Variant(value).changedTo(VT_BSTR).toString(); }

}  // namespace

void RestoreAtomId(IPeak* peak, const VARIANT& lineTable) {
  const auto properties = getObject(peak, &IPeak::get_Properties);
  com::Variant atomId;
  if (TryGetProperty(properties.get(), "AtomID", atomId) && !textOf(atomId).empty()) return;
  com::Bstr chemicalId;
  COM_CHECK(peak->get_ChemicalID(chemicalId.out()));
  const std::string row = chemicalId.str();
  // Nine digits are at most 999999999, which fits a 32-bit long, so std::stol cannot overflow.
  if (row.empty() || row.size() > 9 ||
      !std::all_of(row.begin(), row.end(), [](unsigned char c) { return std::isdigit(c); }))
    return;
  const LineTable lines(lineTable);
  const LONG index = std::stol(row);
  if (index < lines.firstRow() || index > lines.lastRow()) return;
  SetProperty(properties.get(), com::Variant("AtomID"), textOf(lines.at(1, index)) + ":" + textOf(lines.at(2, index)));
}

}  // namespace viewer
