// The control's bindings of composition groups, peaks and annotations.
#include "Access.h"
#include "BackGroundObject.h"
#include "GtextObject.h"
#include "OverlaySeries.h"
#include "PeakObject.h"
#include "ViewCtlObject.h"
#include "vb/Errors.h"

namespace viewer {

// Makes a new binding on every call, which takes the place of the one the group referred to.
void ViewCtlObject::addBGExt(ICompositionGroup** cg) {
  if (!*cg) vb::raise(vb::kObjectNotSet);
  auto binding = com::make<BackGroundObject>();
  COM_CHECK((*cg)->put_ObjectRef(static_cast<_BackGround*>(binding.get())));
  binding->setGSControl(chartObjectOf(graph1_));
  binding->setBackGrnd(*cg);
  binding->setGsc(this);
  // The first peak alone decides whether the composite curve is drawn; a group without peaks keeps
  // the binding's initial setting.
  auto peaks = getObject(*cg, &ICompositionGroup::get_Peaks);
  if (countOf(peaks.get()) >= 1)
    binding->setComposit(flag(get(itemOf<IPeak>(peaks.get(), 1).get(), &IPeak::get_IsFitted)));
}

// A peak that already has a binding keeps it, so repeated calls do no harm.
void ViewCtlObject::addPKExt(IPeak** pk) {
  if (!*pk) vb::raise(vb::kObjectNotSet);
  if (getObject(*pk, &IPeak::get_ObjectRef)) return;
  auto binding = com::make<PeakObject>();
  COM_CHECK((*pk)->put_ObjectRef(static_cast<_peakobj*>(binding.get())));
  binding->setPk(*pk);
  // The dataset is two parents up, from peak to group to dataset, so the peak must be in its group
  // before it is bound.
  binding->setSpec(getObject(getObject(*pk, &IPeak::get_Parent).get(), &ICompositionGroup::get_Parent).get());
  binding->setGSControl(chartObjectOf(graph1_));
  binding->setCdoc(this);
  binding->setGsc(this);
}

void ViewCtlObject::tovi_addAnnotExt(IAnnotation** annot, VARIANT* parent, ISpectrumDataset** sp) {
  bindAnnotation(*annot, *parent, *sp);
}

// Differs from the call above only in the dataset, which here is the control's current one.
void ViewCtlObject::addAnnotExt_(IAnnotation** annot, VARIANT* parent) {
  bindAnnotation(*annot, *parent, current_.get());
}

com::ComPtr<GtextObject> ViewCtlObject::bindAnnotation(IAnnotation* annot, const VARIANT& parent,
                                                       ISpectrumDataset* spec) {
  if (!annot) vb::raise(vb::kObjectNotSet);
  auto text = com::make<GtextObject>();
  text->setViewer(static_cast<_ViewCtl*>(this));
  text->setSpec(spec);
  text->follow(graph1_);
  text->setParentAnnot(annot);
  text->setParent(parent);
  // Put last, so the annotation refers to the binding only once that is set up; if a step before
  // raises, the old reference stays.
  COM_CHECK(annot->put_ObjectRef(static_cast<_Gtext*>(text.get())));
  return text;
}

}  // namespace viewer
