// The control's bindings of composition groups, peaks and annotations.
#include "Access.h"
#include "BackGroundObject.h"
#include "ElementList.h"
#include "GtextObject.h"
#include "OverlaySeries.h"
#include "PeakObject.h"
#include "Unbinding.h"
#include "ViewCtlObject.h"
#include "chart/Chart.h"
#include "vb/Errors.h"

namespace viewer {
namespace {

// The element list lets go of its peak when the peak's group is removed.
void releaseListPeakOf(ICompositionGroup* group) {
  // A null list means no element list window is loaded, and then there is nothing to release.
  ElementListWindow* list = loadedElementList();
  // The test goes through the peak's Parent, so a list holding a peak of another group keeps it.
  if (list && list->pk() && getObject(list->pk().get(), &IPeak::get_Parent).get() == group) list->ResetDialog();
}

}  // namespace

// Makes a new binding for the group and stores it as the group's ObjectRef, replacing whatever was
// there; addPKExt, by contrast, keeps an existing one. The chart, the group and this control are
// then handed to the binding.
void ViewCtlObject::addBGExt(ICompositionGroup** cg) {
  if (!*cg) vb::raise(vb::kObjectNotSet);
  auto binding = com::make<BackGroundObject>();
  COM_CHECK((*cg)->put_ObjectRef(static_cast<_BackGround*>(binding.get())));
  binding->setGSControl(chartObjectOf(graph1_));
  binding->setBackGrnd(*cg);
  binding->setGsc(this);
  auto peaks = getObject(*cg, &ICompositionGroup::get_Peaks);
  // Items count from 1. The first peak's IsFitted decides the flag for the whole group, and a
  // group without peaks leaves the binding's own default in place.
  if (countOf(peaks.get()) >= 1)
    binding->setComposit(flag(get(itemOf<IPeak>(peaks.get(), 1).get(), &IPeak::get_IsFitted)));
}

void ViewCtlObject::addPKExt(IPeak** pk) {
  if (!*pk) vb::raise(vb::kObjectNotSet);
  // A peak that already has a binding keeps it, so a second call for the same peak changes
  // nothing.
  if (getObject(*pk, &IPeak::get_ObjectRef)) return;
  auto binding = com::make<PeakObject>();
  COM_CHECK((*pk)->put_ObjectRef(static_cast<_peakobj*>(binding.get())));
  binding->setPk(*pk);
  // Two steps up: the peak's parent is its group, and the group's parent is the dataset that the
  // binding takes as its Spec.
  binding->setSpec(getObject(getObject(*pk, &IPeak::get_Parent).get(), &ICompositionGroup::get_Parent).get());
  binding->setGSControl(chartObjectOf(graph1_));
  binding->setCdoc(this);
  binding->setGsc(this);
}

// The caller names the dataset here, while addAnnotExt_ takes the current one; both leave the work
// to bindAnnotation.
void ViewCtlObject::tovi_addAnnotExt(IAnnotation** annot, VARIANT* parent, ISpectrumDataset** sp) {
  bindAnnotation(*annot, *parent, *sp);
}

void ViewCtlObject::addAnnotExt_(IAnnotation** annot, VARIANT* parent) {
  bindAnnotation(*annot, *parent, current_.get());
}

// The text object is fully set up before it becomes the annotation's ObjectRef, so if a setter
// throws, the annotation stays unbound. The return value lets callers inside the control go on
// with the same object.
com::ComPtr<GtextObject> ViewCtlObject::bindAnnotation(IAnnotation* annot, const VARIANT& parent,
                                                       ISpectrumDataset* spec) {
  if (!annot) vb::raise(vb::kObjectNotSet);
  auto text = com::make<GtextObject>();
  text->setViewer(static_cast<_ViewCtl*>(this));
  text->setSpec(spec);
  text->follow(graph1_);
  text->setParentAnnot(annot);
  text->setParent(parent);
  COM_CHECK(annot->put_ObjectRef(static_cast<_Gtext*>(text.get())));
  return text;
}

}  // namespace viewer

namespace viewer {

// Applies the global line colours to the curves already drawn, walking datasets, then groups, then
// peaks. Groups take the background colour and peaks the peak colour.
void ViewCtlObject::pkcgColorChange() {
  if (!cdoc_) return;
  const LineColours colours = globals().lineColours;
  // Group and peak bindings are different classes, so their series is reached by property name. An
  // item without a binding, or whose binding holds no series, is skipped.
  const auto recolour = [](IDispatch* binding, long colour) {
    if (!binding) return;
    const com::Variant series = com::getProperty(binding, "lseries");
    if (IUnknown* held = objectIn(&series))
      com::putProperty(com::ComPtr<IUnknown>(held).query<IDispatch>().get(), "Color", com::Variant(colour));
  };
  forEachDataset(cdoc_.get(), [&](const com::ComPtr<ISpectrumDataset>& dataset) {
    auto groups = getObject(dataset.get(), &ISpectrumDataset::get_CompositionGroups);
    for (LONG g = 1, groupCount = countOf(groups.get()); g <= groupCount; ++g) {
      auto group = itemOf<ICompositionGroup>(groups.get(), g);
      recolour(bindingOf(group.get()).get(), colours.background);
      auto peaks = getObject(group.get(), &ICompositionGroup::get_Peaks);
      for (LONG p = 1, peakCount = countOf(peaks.get()); p <= peakCount; ++p)
        recolour(bindingOf(itemOf<IPeak>(peaks.get(), p).get()).get(), colours.peak);
    }
  });
}

// Empties the element list without loading it: if no window is loaded, the active data mark is
// left as it is too.
void ViewCtlObject::resetElementList() {
  ElementListWindow* window = loadedElementList();
  if (!window) return;
  window->ClearIDs();
  dynamic_cast<QWidget&>(*window).setWindowTitle("Element List");
  window->setPk(nullptr);
  window->AddThird().setChecked(false);
  globals().ActiveDataMark.reset();
}

void ViewCtlObject::adviseNewAreaPeak(IPeak** pk) {
  // Holds a reference while the event runs, so a handler that lets go of the caller's pointer
  // cannot free the peak halfway.
  const com::ComPtr<IPeak> kept(*pk);
  __ViewCtlFire::AddAreaPeak(*events_, kept.get());
}

com::ComPtr<IPeak> ViewCtlObject::currentPeak() { return viewModeLogic_->currentPeak(); }
void ViewCtlObject::setCurrentPeak(IPeak* value) { viewModeLogic_->setCurrentPeak(value); }
com::ComPtr<_Dlink> ViewCtlObject::markLink() { return nullptr; }

// Takes one peak out of the document along with its drawing. Without a document or a peak only the
// rescale and repaint remain.
void ViewCtlObject::areaRemoved(IPeak** pk) {
  if (cdoc_ && *pk) {
    const com::ComPtr<IPeak> peak(*pk);
    // Read before the removal, because the group is needed afterwards to see whether it has become
    // empty.
    const auto group = getObject(peak.get(), &IPeak::get_Parent);
    if (ElementListWindow* list = loadedElementList(); list && list->pk() == peak) list->ResetDialog();
    // The drawing and the annotations are reached through the peak, so they are taken down before
    // the peak leaves its dataset.
    unbindPeak(*peak, graph1_.get());
    removeAnnotations(*getObject(peak.get(), &IPeak::get_Annotations), {"GSControl"}, true);
    COM_CHECK(getObject(group.get(), &ICompositionGroup::get_Parent)->RemovePeak(peak.get()));
    // Once the last peak is gone the group loses its drawing and its binding, but the group itself
    // stays in the dataset. With two peaks, the first removal leaves a count of 1 and the binding
    // survives; the second brings it to 0.
    if (countOf(getObject(group.get(), &ICompositionGroup::get_Peaks).get()) == 0 && bindingOf(group.get())) {
      clearGroupBinding(*group, graph1_.get());
      COM_CHECK(group->put_ObjectRef(nullptr));
    }
  }
  extrescale();
  graph1_->repaint();
  if (cdoc_) COM_CHECK(cdoc_->put_IsDirty(VARIANT_TRUE));
}

void ViewCtlObject::compRemoved(ICompositionGroup** cg) {
  graph1_->setAutoRepaint(false);
  // The destructor rescales and repaints on every way out, including a skipped removal and a
  // failed COM_CHECK.
  struct Restore {
    ViewCtlObject& control;
    ~Restore() {
      control.extrescale();
      control.graph1_->repaint();
    }
  } restore{*this};
  const com::ComPtr<ICompositionGroup> group(*cg);
  // A group without a binding is not removed at all, nor are its peaks, though the document is
  // still marked dirty below.
  if (cdoc_ && group && bindingOf(group.get())) {
    releaseListPeakOf(group.get());
    clearGroupBinding(*group, graph1_.get());
    COM_CHECK(group->put_ObjectRef(nullptr));
    auto peaks = getObject(group.get(), &ICompositionGroup::get_Peaks);
    // Runs backwards because each removal moves the later items down. With three peaks the indexes
    // 3, 2 and 1 all still point at the intended peak.
    for (LONG p = countOf(peaks.get()); p >= 1; --p) {
      auto peak = itemOf<IPeak>(peaks.get(), p);
      unbindPeak(*peak, graph1_.get());
      removeAnnotations(*getObject(peak.get(), &IPeak::get_Annotations), {"GSControl", "ParentAnnot", "Spec"}, false);
      COM_CHECK(peaks->Remove(peak.get()));
    }
    // The group goes last, since its peaks and its parent dataset are both reached through it.
    COM_CHECK(getObject(getObject(group.get(), &ICompositionGroup::get_Parent).get(),
                        &ISpectrumDataset::get_CompositionGroups)
                  ->Remove(group.get()));
  }
  if (cdoc_) COM_CHECK(cdoc_->put_IsDirty(VARIANT_TRUE));
}

}  // namespace viewer
