/*
 * Creates text annotations, takes composition groups off the chart and turns rows of a line table
 * into marks. The routines differ in how they treat failure: creation raises when binding fails
 * but tolerates refused display settings, detaching finishes its steps before raising, and marking
 * ends quietly with the marks it has. Both marking routines build their marks through markOf and
 * add them to the caller's collection through append.
 */
#include "ViewerPrivate.h"

#include <algorithm>

#include "Access.h"
#include "LineTable.h"
#include "GtextObject.h"
#include "MarkDef.h"
#include "Unbinding.h"
#include "vb/Errors.h"
#include "vb/Strings.h"
#include "OverlaySeries.h"
#include "vb/Conversions.h"
#include "viewer/Helpers.h"

namespace viewer {

// Creating the two objects and binding them must succeed, so those calls raise. Placement and
// appearance run in a skipFailure each, so that one refused setting does not keep the later ones
// from being applied.
com::ComPtr<IAnnotation> CreateAnnotation(ISpectrumDataset* spec, const VARIANT& parent, SHORT parenttype,
                                          const std::shared_ptr<chart::Chart>& chart, const AnnotationPlace& place,
                                          _ViewCtl* viewer, const com::Variant& caption, const com::Variant& evtrack) {
  auto annotation = com::createObject<IAnnotation>("Spectrel.Annotation");
  auto text = com::make<GtextObject>();
  text->setViewer(viewer);
  text->follow(chart);
  COM_CHECK(annotation->put_ObjectRef(static_cast<_Gtext*>(text.get())));
  text->setParentAnnot(annotation.get());
  text->setParenttype(parenttype);
  text->setParent(parent);
  if (parenttype > 1)
    skipFailure([&] {
      // The parent is asked for "Properties" by name, because at this point it is known only as a
      // variant. A parent without such a list, or without an "AtomID" entry, leaves the text
      // without an atom.
      const com::Variant properties =
          com::getProperty(com::ComPtr<IUnknown>(objectIn(&parent)).query<IDispatch>().get(), "Properties");
      auto list = com::ComPtr<IUnknown>(objectIn(&properties)).query<IPropertyList>();
      com::Variant atomId;
      if (TryGetProperty(list.get(), "AtomID", atomId)) {
        text->setAtomid(atomId.changedTo(VT_BSTR).toString());
        text->setEvtrack(false);
      }
    });
  if (spec) text->setSpec(spec);
  skipFailure([&] { COM_CHECK(annotation->put_BeCoord(place.beCoord)); });
  skipFailure([&] { COM_CHECK(annotation->put_YCoord(vb::CLng(place.yCoord))); });
  skipFailure([&] { COM_CHECK(annotation->put_XOffset(place.xOffset)); });
  skipFailure([&] { COM_CHECK(annotation->put_YOffset(vb::CLng(place.yOffset))); });
  // A missing evtrack counts as false. This step comes after the "AtomID" one, so the argument
  // decides the final value.
  skipFailure([&] { text->setEvtrack(!evtrack.isMissing() && evtrack.toBool()); });
  skipFailure(
      [&] { COM_CHECK(annotation->put_Caption(com::Bstr(caption.isMissing() ? std::string() : caption.toString()))); });
  skipFailure([&] { COM_CHECK(annotation->put_FontName(com::Bstr("Arial"))); });
  skipFailure([&] { COM_CHECK(annotation->put_FontSize(8)); });
  skipFailure([&] { COM_CHECK(annotation->put_Alignment(2)); });
  skipFailure([&] { COM_CHECK(annotation->put_Color(0)); });
  skipFailure([&] { COM_CHECK(annotation->put_Angle(0)); });
  skipFailure([&] { COM_CHECK(annotation->put_Attribute(0)); });
  skipFailure([&] { COM_CHECK(annotation->put_Visible(VARIANT_TRUE)); });
  return annotation;
}

void DetachCompositionGroup(ICompositionGroup* cg, SHORT keep) {
  if (!cg) vb::raise(vb::kObjectNotSet);
  FirstFailure steps;
  com::ComPtr<IPeakList> peaks;
  steps.run([&] { peaks = getObject(cg, &ICompositionGroup::get_Peaks); });
  const LONG count = peaks ? countOf(peaks.get()) : 0;
  for (LONG p = 1; p <= count; ++p)
    steps.run([&] {
      // If the peak cannot be fetched, both of its steps are skipped. Once it is there, a failed
      // unbinding still lets its annotations be removed.
      auto peak = itemOf<IPeak>(peaks.get(), p);
      steps.run([&] { unbindPeak(*peak); });
      steps.run([&] { removeAnnotations(*getObject(peak.get(), &IPeak::get_Annotations), {"GSControl"}, true); });
    });
  // The return leaves this step only; a group without a binding still goes on to the removal
  // below.
  steps.run([&] {
    if (!bindingOf(cg)) return;
    clearGroupBinding(*cg);
    COM_CHECK(cg->put_ObjectRef(nullptr));
  });
  if (keep == 0) {
    // Runs from the last peak to the first, so a removal never shifts an index still to come. With
    // 3 peaks it takes 3, 2, 1; counting upwards, the old second peak would move to index 1 and be
    // passed over.
    for (LONG p = count; p >= 1; --p) steps.run([&] { COM_CHECK(peaks->Remove(itemOf<IPeak>(peaks.get(), p).get())); });
    steps.run([&] {
      COM_CHECK(getObject(getObject(cg, &ICompositionGroup::get_Parent).get(), &ISpectrumDataset::get_CompositionGroups)
                    ->Remove(cg));
    });
  }
  if (steps.failed()) com::fail(steps.text());
}

namespace {

// A mark of a table row; its cross-section is at least 1.
com::ComPtr<MarkDefObject> markOf(const LineTable& table, LONG row) {
  auto mark = com::make<MarkDefObject>();
  mark->setBe(table.at(2, row).toDouble());
  mark->setSens(std::max(table.at(3, row).toDouble(), 1.0));
  mark->setChemid(table.at(0, row).changedTo(VT_BSTR).toString());
  mark->setAtom(vb::CInt(table.at(1, row).toDouble()));
  return mark;
}

void append(_DataMark* marks, MarkDefObject* mark) { COM_CHECK(getObject(marks, &_DataMark::get_MarkCol)->Add(mark)); }

}  // namespace

void MarkElementLines(IDispatch*, ISpectrumDataset* ds, IPeak* pk, const VARIANT& table, _DataMark* marks, double be) {
  if (!ds || !pk || !marks) return;
  skipFailure([&] {
    const std::string atomId = GetPropertyOr(getObject(pk, &IPeak::get_Properties).get(), "AtomID", com::Variant(""))
                                   .changedTo(VT_BSTR)
                                   .toString();
    // The atomic number is the part before the colon: "29:933" gives 29. Without a colon, or with
    // -1 before it, no marks are made.
    const auto colon = atomId.find(':');
    if (colon == std::string::npos) return;
    const SHORT atom = vb::CInt(vb::Val(atomId.substr(0, colon)));
    if (atom == -1) return;
    // The energy limits come from the curve that is bound to the dataset, so a dataset that has no
    // binding or no curve gets no marks.
    const auto binding = getObject(ds, &ISpectrumDataset::get_ObjectRef);
    if (!binding) return;
    const com::Variant curve = com::getProperty(binding.get(), "lseries");
    if (!objectIn(&curve)) return;
    const double low =
        com::getProperty(com::ComPtr<IUnknown>(objectIn(&curve)).query<IDispatch>().get(), "MinXValue").toDouble();
    const double high =
        com::getProperty(com::ComPtr<IUnknown>(objectIn(&curve)).query<IDispatch>().get(), "MaxXValue").toDouble();
    const LineTable lines(table);
    for (LONG row = lines.firstRow(); row <= lines.lastRow(); ++row) {
      if (lines.at(1, row).toDouble() != atom) continue;
      const double energy = lines.at(2, row).toDouble();
      if (energy < low || energy > high) continue;
      auto mark = markOf(lines, row);
      // This is an exact comparison of doubles, so `be` must be the table's own value: 933.0 does
      // not make a line at 932.7 the anchor.
      mark->setAncher(energy == be);
      // The index is the row in the table, not the mark's place in the collection; rows skipped
      // above leave gaps in it.
      mark->setIdx(static_cast<SHORT>(row));
      append(marks, mark.get());
    }
  });
}

// Unlike MarkElementLines, this applies no energy limits and sets neither anchor nor index. Both
// sides are lowered before comparing, so "cu" finds the symbol "Cu" in column 6 and "COPPER" the
// name "Copper" in column 7.
void MarkElementLinesByName(const VARIANT& table, _DataMark* marks, const VARIANT& text) {
  if (!marks) return;
  skipFailure([&] {
    const std::string sought = vb::LCase(com::Variant(text).changedTo(VT_BSTR).toString());
    const LineTable lines(table);
    for (LONG row = lines.firstRow(); row <= lines.lastRow(); ++row)
      if (vb::LCase(lines.at(6, row).changedTo(VT_BSTR).toString()) == sought ||
          vb::LCase(lines.at(7, row).changedTo(VT_BSTR).toString()) == sought)
        append(marks, markOf(lines, row).get());
  });
}

}  // namespace viewer
