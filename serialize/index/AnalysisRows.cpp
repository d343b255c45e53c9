/*
 * Appends the results of an analysis to four tables: composition groups, their peaks, the fit
 * constraints of those peaks, and annotations. Rows go from parent to child, because a group's new
 * key is stored in its peak rows and a peak's new key in its constraint and annotation rows. Most
 * values are read from the objects by name, driven by tables that pair a field with a member.
 * Constraints wait until the group's peaks all have keys, since a constraint can name a peak that
 * comes later in the list.
 */
#include "AnalysisRows.h"

#include <optional>
#include <utility>
#include <vector>

#include "PropertyAccess.h"
#include "com/ErrorInfo.h"

namespace serialize {
namespace {

using com::Variant;

// A field set from the object's member of the given name.
struct FieldMember {
  const char* field;
  const char* member;
};

// Copied for a group whether it was fitted or not. The background arrays and the fit results
// depend on the group's state, so writeGroup sets them itself.
const FieldMember groupFields[] = {{"LowBEIndex", "LowBEIndex"},
                                   {"MidBEIndex", "MidBEIndex"},
                                   {"HighBEIndex", "HighBEIndex"},
                                   {"Area", "Area"},
                                   {"MultiFlg", "MultFlag"},
                                   {"BackgroundType", "BackgroundType"},
                                   {"BackgroundDataType", "BackgroundDataType"}};

// SensitivityFactor fills two fields: a factor of 0.9 is stored as 0.9 in both "Sensitivity
// Factor" and "CrossSec". ReadPeak lets "CrossSec" win, so the two have to be kept equal.
const FieldMember peakFields[] = {{"Sensitivity Factor", "SensitivityFactor"},
                                  {"Be", "Be"},
                                  {"IsFitted", "IsFitted"},
                                  {"Fwhm", "Fwhm"},
                                  {"Height", "Height"},
                                  {"Area", "Area"},
                                  {"GaussPct", "GaussPct"},
                                  {"AsymmPct", "AsymmPct"},
                                  {"SrcEnergy", "SrcEnergy"},
                                  {"CrossSec", "SensitivityFactor"},
                                  {"SensFactorExponent", "SensFactorExp"},
                                  {"EnvDataType", "EnvDataType"}};

// MasterPeak is not in the table because it is an object and must first be turned into a key;
// writeConstraints does that.
const FieldMember constraintFields[] = {{"PkParam", "PkParam"},
                                        {"IsFixed", "IsFixed"},
                                        {"MasterPeakParam", "MasterPeakParam"},
                                        {"RelationType", "RelationType"},
                                        {"ConstValue", "ConstValue"}};

// "Pitch" and "FontSize" both take the font size, and ReadAnnotation reads both fields back into
// that one member.
const FieldMember annotationFields[] = {{"BeCoord", "BeCoord"}, {"YCoord", "YCoord"},       {"XOffset", "XOffset"},
                                        {"YOffset", "YOffset"}, {"Angle", "Angle"},         {"Attrib", "Attribute"},
                                        {"Color", "Color"},     {"Alignment", "Alignment"}, {"Pitch", "FontSize"},
                                        {"Caption", "Caption"}, {"FontName", "FontName"},   {"FontSize", "FontSize"}};

Variant member(IDispatch* object, const char* name) { return com::getProperty(object, name); }

// N is deduced from the table, so a line added to a table is stored without further change. A row
// must already be open through AddNew.
template <std::size_t N>
void setFields(dao::Recordset& rs, IDispatch* object, const FieldMember (&table)[N]) {
  for (const auto& f : table) rs.Fields(f.field)->Value(member(object, f.member));
}

bool isObject(const Variant& value) { return value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN; }

Variant xpsLineOf(IDispatch* object, const Variant& fallback) {
  com::ComPtr<IDispatch> properties(member(object, "Properties").pdispVal);
  return GetPropertyOr(properties.query<IPropertyList>().get(), "XPSLine", fallback);
}

// The type is tested first, so a Null or a number is turned down before toString is reached.
bool isNonEmptyText(const Variant& value) { return value.vt == VT_BSTR && !value.toString().empty(); }

// Both background arrays, or none for a group that never had a background: the group
// answers their reads with an error then.
std::optional<std::pair<Variant, Variant>> backgroundOf(IDispatch* group) {
  try {
    // The pair is made only when both reads succeed; if either one fails, neither array is stored.
    return std::make_pair(member(group, "BackgroundYValues"), member(group, "BackgroundXValues"));
  } catch (const com::ComError&) {
    // Clears the error information the failed read may have left on this thread, so that it is not
    // taken for the cause of a later failure.
    SetErrorInfo(0, nullptr);
    return std::nullopt;
  }
}

}  // namespace

// Finds the key of a peak object once its row is written. It lives for one writeGroup call, so
// masters are looked up among the peaks of that group only.
class AnalysisRowWriter::PeakLookup {
 public:
  void add(IDispatch* peak, LONG key) { entries_.emplace_back(peak, key); }
  // The key the peak was stored under; -1 for a peak that is not one of these.
  LONG keyOf(IDispatch* peak) const {
    // COM identity is compared, not pointer values, since one object can be reached through
    // different interface pointers.
    for (const auto& [stored, key] : entries_)
      if (peak && com::isSameObject(stored.get(), peak)) return key;
    return -1;
  }

 private:
  std::vector<std::pair<com::ComPtr<IDispatch>, LONG>> entries_;
};

AnalysisRowWriter::AnalysisRowWriter(dao::Database& db, Packer& packer, ObjectUpdates& updates)
    : packer_(packer),
      updates_(updates),
      groups_(db.OpenRecordset("CompositionGroups", dao::dbOpenTable, dao::dbAppendOnly)),
      peaks_(db.OpenRecordset("Peaklist", dao::dbOpenTable, dao::dbAppendOnly)),
      constraints_(db.OpenRecordset("PeakFitConstraints", dao::dbOpenTable, dao::dbAppendOnly)),
      annotations_(db.OpenRecordset("Annotations", dao::dbOpenTable, dao::dbAppendOnly)) {}

void AnalysisRowWriter::writeGroup(IDispatch* group, LONG datasetId) {
  dao::Recordset& rs = *groups_;
  rs.AddNew();
  rs.Fields("DatasetID")->Value(Variant(datasetId));
  // The key is not set here but comes from the engine on AddNew. It has to be read before Update,
  // after which the new row is no longer the current one.
  LONG groupId = rs.Fields("compositiongroupid")->Value().toLong();
  setFields(rs, group, groupFields);
  if (auto background = backgroundOf(group)) {
    rs.Fields("BackgroundYValues")->Value(packer_.pack(background->first));
    rs.Fields("BackgroundXValues")->Value(packer_.pack(background->second));
  }
  rs.Fields("CompositeDataType")->Value(member(group, "CompositeDataType"));
  Variant fitted = member(group, "WasFitted");
  rs.Fields("WasFitted")->Value(fitted);
  // The fit results are left unset for an unfitted group, and ReadCompositionGroup reads them only
  // when WasFitted is true. The two conditions must stay the same.
  if (fitted.toBool()) {
    rs.Fields("Chisquare")->Value(member(group, "Chisquare"));
    rs.Fields("NumIterations")->Value(member(group, "NumIterations"));
    rs.Fields("CompositeArray")->Value(packer_.pack(member(group, "CompositeArray")));
  }
  rs.Fields("XpsLine")->Value(xpsLineOf(group, Variant("")));
  // The group's row is saved before a peak row refers to it by PeakGroupID.
  rs.Update();

  auto peaks = ItemsOf(group, "Peaks");
  PeakLookup lookup;
  // Runs parallel to peaks: peakIds[i] is the key of peaks[i]. It serves the owner of a
  // constraint, while lookup serves the master.
  std::vector<LONG> peakIds;
  for (const auto& peak : peaks) {
    LONG peakId = writePeak(peak.get(), group, groupId);
    lookup.add(peak.get(), peakId);
    peakIds.push_back(peakId);
    writeAnnotations(peak.get(), peakId, AnnotationParent::Peak);
  }
  // A second pass is needed for masters further down the list. With peaks stored as 11, 12 and 13,
  // a constraint of the first that names the third finds 13; in a single pass it would get -1.
  for (std::size_t i = 0; i < peaks.size(); ++i) writeConstraints(peaks[i].get(), peakIds[i], lookup);
}

LONG AnalysisRowWriter::writePeak(IDispatch* peak, IDispatch* group, LONG groupId) {
  dao::Recordset& rs = *peaks_;
  rs.AddNew();
  rs.Fields("PeakGroupID")->Value(Variant(groupId));
  LONG peakId = rs.Fields("PeakID")->Value().toLong();
  // The key is handed to the ObjectUpdates as the peak's new ID and is not put on the peak here.
  updates_.set(peak, "ID", Variant(peakId));
  rs.Fields("DisplayName")->Value(member(peak, "DisplayName"));
  rs.Fields("ChemicalID")->Value(member(peak, "ChemicalID"));
  Variant line = xpsLineOf(peak, Variant::null());
  // The peak's own line comes first, then that of its group, then Null: a peak without a line in a
  // group with "C1s" is stored with "C1s".
  if (!isNonEmptyText(line)) line = xpsLineOf(group, Variant::null());
  rs.Fields("XpsLine")->Value(isNonEmptyText(line) ? line : Variant::null());
  setFields(rs, peak, peakFields);
  if (member(peak, "IsFitted").toBool()) rs.Fields("EnvelopeArray")->Value(packer_.pack(member(peak, "EnvelopeArray")));
  // Stored as text; ReadPeak takes exactly "Y" for true.
  rs.Fields("IsIncluded")->Value(Variant(member(peak, "IsIncluded").toBool() ? "Y" : "N"));
  rs.Update();
  return peakId;
}

// A fixed constraint names no master (0); a master outside the group is stored as -1.
void AnalysisRowWriter::writeConstraints(IDispatch* peak, LONG peakId, const PeakLookup& lookup) {
  dao::Recordset& rs = *constraints_;
  for (const auto& constraint : ItemsOf(peak, "Constraints")) {
    rs.AddNew();
    rs.Fields("PeakID")->Value(Variant(peakId));
    setFields(rs, constraint.get(), constraintFields);
    bool fixed = member(constraint.get(), "IsFixed").toBool();
    Variant master = fixed ? Variant() : member(constraint.get(), "MasterPeak");
    // MasterPeak is not even read for a fixed constraint. A master that is no object becomes a
    // null pointer, for which keyOf answers -1 as it does for an unknown peak.
    rs.Fields("MasterPeakID")->Value(Variant(fixed ? 0 : lookup.keyOf(isObject(master) ? master.pdispVal : nullptr)));
    Variant tag = member(constraint.get(), "Tag");
    // An object cannot be stored in a field, so such a tag leaves the field unset.
    if (!isObject(tag)) rs.Fields("Tag")->Value(tag);
    rs.Update();
  }
}

// The parent key is stored together with the kind of owner, so equal keys of different kinds of
// owner can be told apart.
void AnalysisRowWriter::writeAnnotations(IDispatch* owner, LONG parent, AnnotationParent type) {
  for (const auto& annotation : ItemsOf(owner, "Annotations")) writeAnnotation(annotation.get(), parent, type);
}

// The annotation's own key is not read, unlike that of a group or a peak, because no row written
// here refers to it.
void AnalysisRowWriter::writeAnnotation(IDispatch* annotation, LONG parent, AnnotationParent type) {
  dao::Recordset& rs = *annotations_;
  rs.AddNew();
  rs.Fields("parent")->Value(Variant(parent));
  rs.Fields("annotationtype")->Value(Variant(static_cast<LONG>(type)));
  setFields(rs, annotation, annotationFields);
  rs.Update();
}

}  // namespace serialize
