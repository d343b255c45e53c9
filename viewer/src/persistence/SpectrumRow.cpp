/*
 * Turns one recordset row into a spectrum dataset. The engine unpacks the row's counts and creates
 * the dataset from them; the remaining members are then set by name from tables pairing each
 * member with a column and a type. Columns are read strictly, so that Null raises, except for the
 * text parts of the name and history and a column copied as it is.
 */
#include "SpectrumRow.h"

#include <span>

#include "dao/Field.h"
#include "vb/Errors.h"

namespace viewer {
namespace {

constexpr long kInvalidUseOfNull = 94;

com::Variant valueOf(dao::Recordset& row, const char* column) { return row.Fields(column)->Value(); }

// Null is tested before the conversion, so an unset column always gives the same error whatever
// type is wanted.
com::Variant read(dao::Recordset& row, const char* column, VARTYPE type) {
  const com::Variant value = valueOf(row, column);
  if (value.isNull()) vb::raise(kInvalidUseOfNull);
  return value.changedTo(type);
}

// The lenient counterpart of read: a missing tag or line number shortens a label and does not stop
// the load.
std::string textOrEmpty(dao::Recordset& row, const char* column) {
  const com::Variant value = valueOf(row, column);
  return value.isNull() ? std::string() : value.changedTo(VT_BSTR).toString();
}

// A member set from a column read as `type`; a column of none sets the member to 0; the
// type VT_EMPTY sets the column's value as it is.
struct Copied {
  // The name is resolved on the dataset at run time, so a misspelling here shows up only when a
  // row is loaded.
  const char* member;
  const char* column;
  VARTYPE type;
};

// The header, in the order it is set; the name and history come before the second table.
constexpr Copied kNames[] = {{"ProjectName", "project name", VT_BSTR}, {"ExperimentName", "Recipe", VT_BSTR}};
// Apart from SpotType and the three members without a column, each column listed here must hold a
// value, or the load of the row raises.
constexpr Copied kHeader[] = {{"Comment", "comment", VT_BSTR},
                              {"LowBe", "lbe", VT_R8},
                              {"CenterBE", "cbe", VT_R8},
                              {"StartTime", "StartTime", VT_DATE},
                              {"EndTime", "EndTime", VT_DATE},
                              {"Resolution", "Res", VT_I4},
                              {"Xray", "Xray", VT_I4},
                              {"XRayType", "XRayType", VT_BSTR},
                              {"Cycle", nullptr, VT_I4},
                              {"BEShift", nullptr, VT_R8},
                              {"DetWidth", "detectorwidth", VT_R8},
                              {"SpotSize", "SpotSize", VT_I4},
                              {"SpotType", "SpotType", VT_EMPTY},
                              {"Sig", "Sig", VT_BOOL},
                              {"Dither", "Dither", VT_BOOL},
                              {"Hlin", "Hlin", VT_BOOL},
                              {"NScans", "NumScans", VT_I4},
                              {"DBe", "EvStep", VT_R8},
                              {"DataType", nullptr, VT_I4},
                              {"IsScanned", "IsScanned", VT_BOOL},
                              {"Method", "Method", VT_BSTR},
                              {"Template", "Template", VT_BSTR},
                              {"ScriptLineNumber", "scriptlinenum", VT_I4}};

// The zero is converted to the member's type, so BEShift receives a double and Cycle a long. A
// VT_EMPTY column skips read and may therefore hand on a Null.
com::Variant valueFor(dao::Recordset& row, const Copied& c) {
  if (!c.column) return com::Variant(0).changedTo(c.type);
  return c.type == VT_EMPTY ? valueOf(row, c.column) : read(row, c.column, c.type);
}

void copy(dao::Recordset& row, IDispatch* dataset, std::span<const Copied> columns) {
  for (const Copied& c : columns) com::putProperty(dataset, c.member, valueFor(row, c));
}

}  // namespace

// To be asked before spectrumFromRow, which raises when the counts are Null.
bool rowHasCounts(dao::Recordset& row) { return !valueOf(row, "sCAN").isNull(); }

// Builds the dataset in full or raises; a Null in a required column found late, while the header
// is copied, means that no dataset is returned.
com::ComPtr<ISpectrumDataset> spectrumFromRow(dao::Recordset& row, IDataReductionEngine& engine) {
  const com::Bstr packed(read(row, "sCAN", VT_BSTR).bstrVal);
  SAFEARRAY* counts = nullptr;
  COM_CHECK(engine.DAOToArray(packed.get(), VT_I4, &counts));
  com::SafeArray data(counts);
  const double low = read(row, "lbe", VT_R8).toDouble();
  const LONG length = read(row, "scanlength", VT_I4).toLong();
  // The row stores the width of the whole scan, so the step is that width over the number of
  // points: 20 over 100 points gives 0.2.
  const double step = read(row, "ww", VT_R8).toDouble() / length;
  com::ComPtr<ISpectrumDataset> dataset;
  COM_CHECK(engine.CreateSpectrumDataset(low, step, length, 1, 1, 1, com::Bstr("X").get(), data.get(), dataset.out()));
  IDispatch* named = dataset.get();
  const std::string tag = textOrEmpty(row, "Tag");
  // With tag "T" and id 7 the name is "T:7"; without a tag the colon stays, giving ":7".
  com::putProperty(named, "Name", com::Variant(tag + ":" + textOrEmpty(row, "id")));
  copy(row, named, kNames);
  com::putProperty(named, "History",
                   com::Variant(textOrEmpty(row, "project name") + ":" + textOrEmpty(row, "Recipe") + ":" + tag +
                                textOrEmpty(row, "scriptlinenum") + "->"));
  copy(row, named, kHeader);
  com::putProperty(named, "Visible", com::Variant(true));
  com::putProperty(named, "IsTemp", com::Variant(true));
  return dataset;
}

}  // namespace viewer
