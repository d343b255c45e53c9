/*
 * Rebuilds composition groups, peaks and fit constraints from table rows. Each reader makes one
 * new object from the current row and leaves moving the recordset to its caller. Column tables
 * name the field, the member, the type and what to use for a Null, and ReadNew and ReadColumns
 * apply them. Values that exist only after a fit are read in a separate step, once the flag that
 * decides it is known, and some values go into the object's property list instead of a member.
 */
#include "FittingRows.h"

#include "PropertyAccess.h"

namespace serialize {
namespace {

using com::Variant;

// The background has a fallback because writeGroup leaves its field unset for a group that never
// had one.
const Column groupColumns[] = {{"compositiongroupid", "ID", VT_I4, {}},
                               {"LowBEIndex", "LowBEIndex", VT_I4, {}},
                               {"MidBEIndex", "MidBEIndex", VT_I4, {}},
                               {"HighBEIndex", "HighBEIndex", VT_I4, {}},
                               {"Area", "Area", VT_R8, {}},
                               {"MultiFlg", "MultFlag", VT_BOOL, {}},
                               {"BackgroundType", "BackgroundType", VT_I4, {}},
                               {"BackgroundDataType", "BackgroundDataType", VT_I4, {}},
                               {"BackgroundYValues", "BackgroundYValues", packedCounts, Variant()},
                               {"Tag", "Tag", VT_EMPTY, {}}};

// Stored for fitted groups only.
const Column fittedGroupColumns[] = {{"NumIterations", "NumIterations", VT_I4, {}},
                                     {"CompositeArray", "CompositeArray", packedCounts, {}},
                                     {"Chisquare", "Chisquare", VT_R8, {}}};

// In a table of their own so that they can be put on the group after the fit results.
const Column groupTypeColumns[] = {{"CompositeDataType", "CompositeDataType", VT_I4, {}},
                                   {"WasFitted", "WasFitted", VT_BOOL, {}}};

// The sensitivity factor is stored twice; "CrossSec" is read last.
const Column peakColumns[] = {{"PeakID", "ID", VT_I4, {}},
                              {"DisplayName", "DisplayName", VT_BSTR, {}},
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
                              {"EnvDataType", "EnvDataType", VT_I4, {}},
                              {"Tag", "Tag", VT_EMPTY, {}}};

// Apart from peakColumns because writePeak stores an envelope only for a fitted peak.
const Column envelopeColumns[] = {{"EnvelopeArray", "EnvelopeArray", packedCounts, {}}};

const Column constraintColumns[] = {{"constraintid", "ID", VT_I4, {}},
                                    {"PkParam", "PkParam", VT_I4, {}},
                                    {"IsFixed", "IsFixed", VT_BOOL, {}},
                                    {"MasterPeakParam", "MasterPeakParam", VT_I4, {}},
                                    {"RelationType", "RelationType", VT_I4, {}},
                                    {"ConstValue", "ConstValue", VT_R8, {}},
                                    {"Tag", "Tag", VT_EMPTY, {}}};

Variant fieldValue(dao::Recordset& rs, const char* name) { return rs.Fields(name)->Value(); }

// A template because groups and peaks offer get_Properties through different interfaces. A failed
// call raises.
template <class Object>
com::ComPtr<IPropertyList> propertiesOf(Object& object) {
  com::ComPtr<IPropertyList> properties;
  COM_CHECK(object.get_Properties(properties.out()));
  return properties;
}

}  // namespace

com::ComPtr<ICompositionGroup> ReadCompositionGroup(dao::Recordset& rs, Packer& packer) {
  auto group = ReadNew<ICompositionGroup>("Spectrel.CompositionGroup", rs, groupColumns, packer);
  Variant line = fieldValue(rs, "XpsLine");
  // The group is new, so the entry is added; a Null line becomes text and does not reach the list
  // as Null.
  COM_CHECK(propertiesOf(*group)->Add(com::Bstr("XPSLine"), line.isNull() ? Variant("") : line));
  Variant fitted = fieldValue(rs, "WasFitted");
  // A Null flag counts as not fitted, and testing it first keeps toBool away from a Null. For an
  // unfitted group the fit fields may be unset and are not touched.
  if (!fitted.isNull() && fitted.toBool()) ReadColumns(rs, group.get(), fittedGroupColumns, packer);
  ReadColumns(rs, group.get(), groupTypeColumns, packer);
  return group;
}

// The group's key comes from the caller and not from the row. The steps build on each other: the
// columns must be on the peak before its IsFitted is asked for.
com::ComPtr<IPeak> ReadPeak(dao::Recordset& rs, LONG groupId, Packer& packer) {
  auto peak = ReadNew<IPeak>("Spectrel.Peak", rs, peakColumns, packer);
  com::putProperty(peak.get(), "PeakGroupID", Variant(groupId));
  auto properties = propertiesOf(*peak);
  // The stored value is kept as a property besides setting SensitivityFactor. A row with 0.8 in
  // "Sensitivity Factor" and 0.9 in "CrossSec" gives a peak with 0.9 in both places.
  COM_CHECK(properties->Add(com::Bstr("CrossSec"), fieldValue(rs, "CrossSec")));
  // The flag is read back from the peak, which has just received it through peakColumns.
  if (com::getProperty(peak.get(), "IsFitted").toBool()) ReadColumns(rs, peak.get(), envelopeColumns, packer);
  Variant included = fieldValue(rs, "IsIncluded");
  // Anything but "Y" reads as not included, so "N", a Null and a lower-case "y" all give false.
  com::putProperty(peak.get(), "IsIncluded", Variant(!included.isNull() && included.toString() == "Y"));
  // SetProperty puts the value on an entry that is already there and adds one otherwise. It
  // reports failure by its result, so a failure here does not stop the read.
  SetProperty(properties.get(), "XpsLine", fieldValue(rs, "XpsLine"));
  return peak;
}

com::ComPtr<IPeakFitConstraint> ReadConstraint(dao::Recordset& rs, Packer& packer) {
  return ReadNew<IPeakFitConstraint>("Spectrel.PeakFitConstraint", rs, constraintColumns, packer);
}

}  // namespace serialize
