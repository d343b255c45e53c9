/*
 * Turns rows into composition groups, peaks and fit constraints, and writes the members of such
 * objects back into rows. Column tables name the field and member pairs and are mostly shared by
 * both directions, while the functions handle what depends on the object's state, such as fit
 * results and backgrounds. Each reader creates an object, gives it its key and then fills it from
 * the current row without moving the cursor. The writers expect a record already being added and
 * leave the Update to the caller.
 */
#include "FittingRows.h"

#include <optional>
#include <utility>

#include "PropertyAccess.h"
#include "com/ErrorInfo.h"

namespace serialize {
namespace {

using com::Variant;

// Keys and tags are read only: the writers let the engine assign the one and leave the other.
const Column groupKeyColumns[] = {{"compositiongroupid", "ID", VT_I4, {}}};
const Column peakKeyColumns[] = {{"PeakID", "ID", VT_I4, {}}};
const Column constraintKeyColumns[] = {{"constraintid", "ID", VT_I4, {}}};
// VT_EMPTY passes the tag on with whatever type it was stored in, Null included.
const Column tagColumns[] = {{"Tag", "Tag", VT_EMPTY, {}}};

// Field and member names differ in one place: the field MultiFlg holds the member MultFlag. These
// columns have no fallback, so a Null in one of them fails the load.
const Column groupColumns[] = {{"LowBEIndex", "LowBEIndex", VT_I4, {}},
                               {"MidBEIndex", "MidBEIndex", VT_I4, {}},
                               {"HighBEIndex", "HighBEIndex", VT_I4, {}},
                               {"Area", "Area", VT_R8, {}},
                               {"MultiFlg", "MultFlag", VT_BOOL, {}},
                               {"BackgroundType", "BackgroundType", VT_I4, {}},
                               {"BackgroundDataType", "BackgroundDataType", VT_I4, {}}};

// Stored only for a group that has a background.
const Column backgroundColumns[] = {{"BackgroundYValues", "BackgroundYValues", packedCounts, Variant()}};

// Stored for fitted groups only.
const Column fittedGroupColumns[] = {{"NumIterations", "NumIterations", VT_I4, {}},
                                     {"CompositeArray", "CompositeArray", packedCounts, {}},
                                     {"Chisquare", "Chisquare", VT_R8, {}}};

// Kept apart from groupColumns so that the reader can set WasFitted after the fit results.
const Column groupTypeColumns[] = {{"CompositeDataType", "CompositeDataType", VT_I4, {}},
                                   {"WasFitted", "WasFitted", VT_BOOL, {}}};

// The sensitivity factor is stored twice; "CrossSec" is read last.
const Column peakColumns[] = {{"DisplayName", "DisplayName", VT_BSTR, {}},
                              {"ChemicalID", "ChemicalID", VT_BSTR, {}},
                              {"Be", "Be", VT_R8, {}},
                              {"IsFitted", "IsFitted", VT_BOOL, {}},
                              {"Fwhm", "Fwhm", VT_R8, {}},
                              {"Height", "Height", VT_R8, {}},
                              {"Area", "Area", VT_R8, {}},
                              {"GaussPct", "GaussPct", VT_R8, {}},
                              {"Sensitivity Factor", "SensitivityFactor", VT_R8, {}},
                              {"AsymmPct", "AsymmPct", VT_R8, {}},
                              {"SrcEnergy", "SrcEnergy", VT_R8, {}},
                              {"CrossSec", "SensitivityFactor", VT_R8, {}},
                              {"SensFactorExponent", "SensFactorExp", VT_R8, {}},
                              {"EnvDataType", "EnvDataType", VT_I4, {}}};

// Used only for a peak whose IsFitted is True, in reading and in writing, so an unfitted peak may
// have a Null here.
const Column envelopeColumns[] = {{"EnvelopeArray", "EnvelopeArray", packedCounts, {}}};

const Column constraintColumns[] = {{"PkParam", "PkParam", VT_I4, {}},
                                    {"IsFixed", "IsFixed", VT_BOOL, {}},
                                    {"MasterPeakParam", "MasterPeakParam", VT_I4, {}},
                                    {"RelationType", "RelationType", VT_I4, {}},
                                    {"ConstValue", "ConstValue", VT_R8, {}}};

// Both background arrays, or none for a group that never had a background: the group
// answers their reads with an error then.
std::optional<std::pair<Variant, Variant>> backgroundOf(IDispatch* group) {
  // Both reads sit in one try, so an error on either gives none, and a row never receives one
  // array without the other.
  try {
    return std::make_pair(com::getProperty(group, "BackgroundYValues"), com::getProperty(group, "BackgroundXValues"));
  } catch (const com::ComError&) {
    // The error was expected; clearing it keeps a later caller from picking up its text.
    SetErrorInfo(0, nullptr);
    return std::nullopt;
  }
}

Variant fieldValue(dao::Recordset& rs, const char* name) { return rs.Fields(name)->Value(); }

}  // namespace

com::ComPtr<ICompositionGroup> ReadCompositionGroup(dao::Recordset& rs, Packer& packer) {
  // The key is set first, by a table of its own that the writers do not use.
  auto group = ReadNew<ICompositionGroup>("Spectrel.CompositionGroup", rs, groupKeyColumns, packer);
  for (auto table : {std::span<const Column>(groupColumns), std::span<const Column>(backgroundColumns),
                     std::span<const Column>(tagColumns)})
    ReadColumns(rs, group.get(), table, packer);
  Variant line = fieldValue(rs, "XpsLine");
  // A Null line becomes empty text, so the property is present on a loaded group in either case.
  COM_CHECK(PropertiesOf(*group)->Add(com::Bstr("XPSLine"), line.isNull() ? Variant("") : line));
  // Tested on the field, since the group's own WasFitted is not set until groupTypeColumns is read
  // below. A Null counts as not fitted here, but that later read requires a value.
  Variant fitted = fieldValue(rs, "WasFitted");
  if (!fitted.isNull() && fitted.toBool()) ReadColumns(rs, group.get(), fittedGroupColumns, packer);
  ReadColumns(rs, group.get(), groupTypeColumns, packer);
  return group;
}

com::ComPtr<IPeak> ReadPeak(dao::Recordset& rs, LONG groupId, Packer& packer) {
  auto peak = ReadNew<IPeak>("Spectrel.Peak", rs, peakKeyColumns, packer);
  ReadColumns(rs, peak.get(), peakColumns, packer);
  ReadColumns(rs, peak.get(), tagColumns, packer);
  // The group comes from the caller and not from a field of the row.
  com::putProperty(peak.get(), "PeakGroupID", Variant(groupId));
  auto properties = PropertiesOf(*peak);
  // SensitivityFactor already holds this value converted to a double; the property keeps the
  // field's value as stored.
  COM_CHECK(properties->Add(com::Bstr("CrossSec"), fieldValue(rs, "CrossSec")));
  // IsFitted was set on the peak by peakColumns above, so this test must come after that read.
  if (com::getProperty(peak.get(), "IsFitted").toBool()) ReadColumns(rs, peak.get(), envelopeColumns, packer);
  Variant included = fieldValue(rs, "IsIncluded");
  // The field holds text, and only an exact "Y" means included; Null or other text gives False.
  com::putProperty(peak.get(), "IsIncluded", Variant(!included.isNull() && included.toString() == "Y"));
  SetProperty(properties.get(), "XpsLine", fieldValue(rs, "XpsLine"));
  return peak;
}

com::ComPtr<IPeakFitConstraint> ReadConstraint(dao::Recordset& rs, Packer& packer) {
  auto constraint = ReadNew<IPeakFitConstraint>("Spectrel.PeakFitConstraint", rs, constraintKeyColumns, packer);
  // MasterPeakParam is a plain number and is read here, but the link to the master peak object is
  // not made.
  ReadColumns(rs, constraint.get(), constraintColumns, packer);
  ReadColumns(rs, constraint.get(), tagColumns, packer);
  return constraint;
}

// The background is decided by whether the group can answer for it, the fit by WasFitted. A
// skipped field is not touched, so it keeps what AddNew gave it.
void WriteGroupFields(dao::Recordset& rs, IDispatch* group, Packer& packer) {
  WriteMembers<ICompositionGroup, groupColumns>(rs, group, packer);
  if (auto background = backgroundOf(group)) {
    // The arrays are moved into the packer because the engine may change them; the pair is not
    // used again.
    rs.Fields("BackgroundYValues")->Value(packer.pack(std::move(background->first)));
    rs.Fields("BackgroundXValues")->Value(packer.pack(std::move(background->second)));
  }
  WriteMembers<ICompositionGroup, groupTypeColumns>(rs, group, packer);
  if (com::getProperty(group, "WasFitted").toBool())
    WriteMembers<ICompositionGroup, fittedGroupColumns>(rs, group, packer);
}

void WritePeakFields(dao::Recordset& rs, IDispatch* peak, Packer& packer) {
  // SensitivityFactor is written to both of its fields, so they agree in a row saved here.
  WriteMembers<IPeak, peakColumns>(rs, peak, packer);
  if (com::getProperty(peak, "IsFitted").toBool()) WriteMembers<IPeak, envelopeColumns>(rs, peak, packer);
}

void WriteConstraintFields(dao::Recordset& rs, IDispatch* constraint, Packer& packer) {
  WriteMembers<IPeakFitConstraint, constraintColumns>(rs, constraint, packer);
}

}  // namespace serialize
