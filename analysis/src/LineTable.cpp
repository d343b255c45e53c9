/*
 * Turns the rows of the "scofield" table into name and energy window entries, finds the names
 * whose window holds an energy, and formats the cursor read-out.
 */
#include "LineTable.h"

#include "com/ComError.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "vb/Conversions.h"
#include "vb/Format.h"

namespace analysis {
namespace {

com::Variant element(const com::SafeArray& rows, LONG field, LONG row) {
  LONG index[2] = {field, row};
  com::Variant value;
  COM_CHECK(SafeArrayGetElement(rows.get(), index, static_cast<VARIANT*>(&value)));
  return value;
}

}  // namespace

LineTable::LineTable(const com::Variant& rows) {
  if (!rows.isArray() || !rows.parray) return;
  com::Variant owned = rows;
  const com::SafeArray table(owned.parray);
  // The array now belongs to table; emptying the variant keeps it from being freed twice.
  owned.vt = VT_EMPTY;
  // Dimension 1 runs over the fields, and field 5 is the last one read, hence at least six.
  if (table.dims() != 2 || table.vartype() != VT_VARIANT || table.count(1) < 6) return;
  const LONG first = table.lbound(1);
  for (LONG row = table.lbound(2); row <= table.ubound(2); ++row) {
    com::Variant name, low, high;
    // A row whose name or bounds do not convert is left out.
    if (FAILED(element(table, first, row).tryChange(VT_BSTR, name)) ||
        FAILED(element(table, first + 4, row).tryChange(VT_R8, low)) ||
        FAILED(element(table, first + 5, row).tryChange(VT_R8, high)))
      continue;
    lines_.push_back({name.toString(), low.dblVal, high.dblVal});
  }
}

LineTable LineTable::read(dao::Database& programDb) {
  auto rows = programDb.OpenRecordset("scofield");
  if (rows->Eof()) return {};
  // DAO's RecordCount is complete only after the last record was visited, and GetRows reads from
  // the current record on.
  rows->MoveLast();
  rows->MoveFirst();
  return LineTable(rows->GetRows(rows->RecordCount()));
}

std::string LineTable::namesAt(double energy) const {
  std::string names;
  for (const Line& line : lines_)
    if (line.lowBe <= energy && energy <= line.highBe) names += line.name + "  ";
  return names;
}

std::string ReadoutText(double energy, double counts, bool electronVolts) {
  return std::string(electronVolts ? "eV:" : "kV:") + vb::Format(energy, "####.##") + " , Counts: " + vb::CStr(counts);
}

}  // namespace analysis
