/*
 * Stores a composition group and what hangs below it as rows of four tables kept open for
 * appending. A group's new key goes into its peak rows, and each peak's new key into its
 * annotation and constraint rows, so storing runs from parent to child. Constraints wait until the
 * whole group's peaks have keys, because a master is named by its stored key.
 */
#include "AnalysisRows.h"

#include <utility>
#include <vector>

#include "FittingRows.h"
#include "PropertyAccess.h"

namespace serialize {
namespace {

using com::Variant;

Variant member(IDispatch* object, const char* name) { return com::getProperty(object, name); }

bool isObject(const Variant& value) { return value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN; }

Variant xpsLineOf(IDispatch* object, const Variant& fallback) {
  com::ComPtr<IDispatch> properties(member(object, "Properties").pdispVal);
  return GetPropertyOr(properties.query<IPropertyList>().get(), "XPSLine", fallback);
}

bool isNonEmptyText(const Variant& value) { return value.vt == VT_BSTR && !value.toString().empty(); }

}  // namespace

class AnalysisRowWriter::PeakLookup {
 public:
  void add(IDispatch* peak, LONG key) { entries_.emplace_back(peak, key); }
  // The key the peak was stored under; -1 for a peak that is not one of these.
  LONG keyOf(IDispatch* peak) const {
    // Compared by COM identity, since two interface pointers to one object need not be equal. A
    // null peak matches nothing and falls through to -1.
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

void AnalysisRowWriter::WriteCompositionGroup(IDispatch* group, LONG datasetId) {
  dao::Recordset& rs = *groups_;
  rs.AddNew();
  rs.Fields("DatasetID")->Value(Variant(datasetId));
  WriteGroupFields(rs, group, packer_);
  rs.Fields("XpsLine")->Value(xpsLineOf(group, Variant("")));
  LONG groupId = UpdateNew(rs, "compositiongroupid");

  auto peaks = ItemsOf(group, "Peaks");
  PeakLookup lookup;
  std::vector<LONG> peakIds;
  for (const auto& peak : peaks) {
    LONG peakId = writePeak(peak.get(), group, groupId);
    lookup.add(peak.get(), peakId);
    peakIds.push_back(peakId);
    writeAnnotations(peak.get(), peakId, AnnotationParent::Peak);
  }
  // A second pass, since a master may come later in the list than the peak it constrains. With
  // stored keys 11 and 12, a constraint of the first peak can name the second only once 12 is in
  // the lookup.
  for (std::size_t i = 0; i < peaks.size(); ++i) writeConstraints(peaks[i].get(), peakIds[i], lookup);
}

LONG AnalysisRowWriter::writePeak(IDispatch* peak, IDispatch* group, LONG groupId) {
  dao::Recordset& rs = *peaks_;
  rs.AddNew();
  rs.Fields("PeakGroupID")->Value(Variant(groupId));
  WritePeakFields(rs, peak, packer_);
  Variant line = xpsLineOf(peak, Variant::null());
  // A peak with no line text of its own takes the group's; when that is blank too, Null is stored.
  if (!isNonEmptyText(line)) line = xpsLineOf(group, Variant::null());
  rs.Fields("XpsLine")->Value(isNonEmptyText(line) ? line : Variant::null());
  rs.Fields("IsIncluded")->Value(Variant(member(peak, "IsIncluded").toBool() ? "Y" : "N"));
  LONG peakId = UpdateNew(rs, "PeakID");
  updates_.set(peak, "ID", Variant(peakId));
  return peakId;
}

// A fixed constraint names no master (0); a master outside the group is stored as -1.
void AnalysisRowWriter::writeConstraints(IDispatch* peak, LONG peakId, const PeakLookup& lookup) {
  dao::Recordset& rs = *constraints_;
  for (const auto& constraint : ItemsOf(peak, "Constraints")) {
    rs.AddNew();
    rs.Fields("PeakID")->Value(Variant(peakId));
    WriteConstraintFields(rs, constraint.get(), packer_);
    bool fixed = member(constraint.get(), "IsFixed").toBool();
    Variant master = fixed ? Variant() : member(constraint.get(), "MasterPeak");
    // A master that is not an object becomes a null pointer and so -1. DocumentLoader::linkMaster
    // skips everything up to 0, so 0 and -1 both load back without a master.
    rs.Fields("MasterPeakID")->Value(Variant(fixed ? 0 : lookup.keyOf(isObject(master) ? master.pdispVal : nullptr)));
    Variant tag = member(constraint.get(), "Tag");
    // A tag that is an object is left out of the row.
    if (!isObject(tag)) rs.Fields("Tag")->Value(tag);
    rs.Update();
  }
}

void AnalysisRowWriter::writeAnnotations(IDispatch* owner, LONG parent, AnnotationParent type) {
  for (const auto& annotation : ItemsOf(owner, "Annotations")) WriteAnnotationRow(annotation.get(), parent, type);
}

void AnalysisRowWriter::WriteAnnotationRow(IDispatch* annotation, LONG parent, AnnotationParent type) {
  dao::Recordset& rs = *annotations_;
  rs.AddNew();
  rs.Fields("parent")->Value(Variant(parent));
  // The loader's queries filter by this number: 0 for a spectrum, 1 for a peak, 2 for a document.
  // It keeps apart a spectrum and a peak that share the key 7.
  rs.Fields("annotationtype")->Value(Variant(static_cast<LONG>(type)));
  WriteAnnotationFields(rs, annotation, packer_);
  rs.Update();
}

}  // namespace serialize
