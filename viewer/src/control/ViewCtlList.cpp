// The spectrum list of the control: datasets added, bound, found and shown.
#include "Access.h"
#include "GtextObject.h"
#include "SpectrumObject.h"
#include "SpectrumRow.h"
#include "StoredLine.h"
#include "ViewCtlObject.h"
#include "chart/Chart.h"
#include "dao/Automation.h"
#include "ui/DialogService.h"
#include "vb/Errors.h"
#include "viewer/Helpers.h"

namespace viewer {
namespace {

com::ComPtr<IDispatch> bindingOf(ISpectrumDataset* dataset) {
  // A dataset not yet bound gives a null pointer, not an error, so callers test the result before
  // using it.
  com::ComPtr<IDispatch> binding;
  COM_CHECK(dataset->get_ObjectRef(binding.out()));
  return binding;
}

void loadAborted(const std::string& error) {
  ui::msgBox("An error occured during the load of a template.  The error was '" + error + "'.  The load was aborted.");
}

// The number of the chart series that the binding draws on; below 2 the binding has no series of
// its own.
SHORT graphIndexOf(IDispatch* binding) { return com::getProperty(binding, "grapharray").toShort(); }

}  // namespace

com::ComPtr<ISpectrumDataset> ViewCtlObject::addSpectrum(VARIANT* rs, VARIANT*) {
  try {
    // The engine is created at the first load and kept for later ones. A failure to create it is
    // reported like any other failed load.
    if (!dEng_) dEng_ = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
    IUnknown* object = objectIn(rs);
    auto row = dao::recordsetOf(object);
    // Tells a missing object from one that is no recordset. Both errors are caught below and
    // shown, so the caller sees only a null result.
    if (!row) vb::raise(object ? vb::kTypeMismatch : vb::kObjectNotSet);
    // Checked before anything is built, so that a scan without counts never enters the document or
    // becomes current.
    if (!rowHasCounts(*row)) {
      ui::msgBox("This scan does not have any data.  Load aborted.");
      return nullptr;
    }
    auto dataset = spectrumFromRow(*row, *dEng_);
    // The dataset joins the document before it becomes current, so a failed Add leaves the current
    // spectrum as it was. Without a document it still becomes current and is returned.
    if (cdoc_) COM_CHECK(getObject(cdoc_.get(), &IEDoc::get_Datasets)->Add(dataset.get()));
    setCSpectrum(dataset.get());
    return dataset;
  } catch (const com::ComError& error) { loadAborted(error.description()); } catch (const std::exception& error) {
    loadAborted(error.what());
  }
  return nullptr;
}

// This method and the next two share graphSets_: a number taken here is handed back through
// returnGraphArray.
SHORT ViewCtlObject::getGraphArray() { return graphSets_.take(); }
void ViewCtlObject::returnGraphArray(SHORT* gindx) { graphSets_.giveBack(*gindx); }
void ViewCtlObject::resetGraphArray() { graphSets_.reset(); }

com::Variant ViewCtlObject::addSpecObj(ISpectrumDataset** spec, BSTR* persist) {
  // The whole body is trapped and the result is an empty Variant either way, so callers cannot
  // learn here whether the spectrum was added.
  skipFailure([&] {
    if (!cdoc_) return;
    setPlotwiseMode();
    // A dataset with a parent already belongs to a document and is not added again. The mode was
    // set before this test, so it changes even when the dataset is refused.
    if (!*spec || getObject(*spec, &ISpectrumDataset::get_Parent)) return;
    COM_CHECK(getObject(cdoc_.get(), &IEDoc::get_Datasets)->Add(*spec));
    auto properties = getObject(*spec, &ISpectrumDataset::get_Properties);
    com::Variant existing;
    // An entry that exists keeps its value; persist counts only for a dataset that has none.
    if (!TryGetProperty(properties.get(), "Persist", existing))
      COM_CHECK(properties->Add(com::Bstr("Persist"), com::Variant(*persist)));
    // Added spectra start hidden. This step comes last, so it is skipped when writing the
    // "Persist" entry fails.
    COM_CHECK((*spec)->put_Visible(VARIANT_FALSE));
  });
  return {};
}

com::Variant ViewCtlObject::hookupSpec() {
  if (!cdoc_) return {};
  forEachDataset(cdoc_.get(), [&](const com::ComPtr<ISpectrumDataset>& dataset) {
    // Declared outside the trapped blocks because the last of them needs it. The three steps are
    // trapped separately, so one failure stops neither the next step nor the next dataset.
    bool boundBefore = false;
    skipFailure([&] {
      boundBefore = bindingOf(dataset.get()) != nullptr;
      if (boundBefore) return;
      auto binding = SpectrumObject::bind(link(), dataset.get());
      // A new binding starts hidden; the last step then gives it the visibility its dataset holds.
      com::putProperty(binding.get(), "Visible", com::Variant(false));
      com::putProperty(binding.get(), "SVisible", com::Variant(false));
    });
    skipFailure([&] { bindUnboundOverlays(dataset.get()); });
    skipFailure([&] {
      // A binding made before that shows as its dataset says is not told again: adding one
      // spectrum redraws no other, so adding many one by one stays linear.
      auto binding = bindingOf(dataset.get());
      // Null when the binding is not a SpectrumObject; such a binding is told its visibility each
      // time.
      auto* spectrum = com::implementationOf<SpectrumObject>(binding.get());
      if (boundBefore && spectrum && spectrum->showsAsItsDatasetSays()) return;
      com::putProperty(binding.get(), "Visible",
                       com::Variant(flag(get(dataset.get(), &ISpectrumDataset::get_Visible))));
    });
  });
  return {};
}

void ViewCtlObject::bindUnboundOverlays(ISpectrumDataset* dataset) {
  const com::Variant owner(static_cast<IDispatch*>(dataset));
  auto annotations = getObject(dataset, &ISpectrumDataset::get_Annotations);
  // The collections count from 1. Each item is trapped on its own, so one broken annotation does
  // not leave the following ones unbound.
  for (LONG a = 1, count = countOf(annotations.get()); a <= count; ++a)
    skipFailure([&] {
      auto annotation = itemOf<IAnnotation>(annotations.get(), a);
      // Items that already have an ObjectRef are passed over, so running this again binds only
      // what is new.
      if (!getObject(annotation.get(), &IAnnotation::get_ObjectRef)) bindAnnotation(annotation.get(), owner, dataset);
    });
  auto groups = getObject(dataset, &ISpectrumDataset::get_CompositionGroups);
  for (LONG g = 1, groupCount = countOf(groups.get()); g <= groupCount; ++g)
    skipFailure([&] {
      auto group = itemOf<ICompositionGroup>(groups.get(), g);
      ICompositionGroup* cg = group.get();
      if (!getObject(cg, &ICompositionGroup::get_ObjectRef)) {
        addBGExt(&cg);
        // The reference is read anew, since it was null before addBGExt. The group is bound before
        // its peaks are visited.
        com::callMethod(getObject(cg, &ICompositionGroup::get_ObjectRef).get(), "DataUpdate",
                        {com::Variant(static_cast<IDispatch*>(cg))});
      }
      auto peaks = getObject(cg, &ICompositionGroup::get_Peaks);
      for (LONG p = 1, peakCount = countOf(peaks.get()); p <= peakCount; ++p)
        skipFailure([&] {
          auto peak = itemOf<IPeak>(peaks.get(), p);
          IPeak* pk = peak.get();
          // Runs for bound peaks too, and in a trap of its own, so that a failure does not keep
          // the peak from being bound.
          skipFailure([&] { RestoreAtomId(pk, scofield_); });
          if (!getObject(pk, &IPeak::get_ObjectRef)) {
            addPKExt(&pk);
            com::callMethod(getObject(pk, &IPeak::get_ObjectRef).get(), "DataUpdate",
                            {com::Variant(static_cast<IDispatch*>(cg)), com::Variant(static_cast<IDispatch*>(pk))});
          }
          // These annotations get the peak as their owner, not the dataset, and are visited even
          // when the peak was bound before.
          auto peakAnnotations = getObject(pk, &IPeak::get_Annotations);
          for (LONG a = 1, count = countOf(peakAnnotations.get()); a <= count; ++a)
            skipFailure([&] {
              auto annotation = itemOf<IAnnotation>(peakAnnotations.get(), a);
              if (!getObject(annotation.get(), &IAnnotation::get_ObjectRef))
                bindAnnotation(annotation.get(), com::Variant(static_cast<IDispatch*>(pk)), dataset);
            });
        });
    });
}

com::Variant ViewCtlObject::setCurrentSpectrum(SHORT* specnum) {
  if (*specnum == -1) setCSpectrum(nullptr);
  if (!cdoc_) return {};
  auto datasets = getObject(cdoc_.get(), &IEDoc::get_Datasets);
  const LONG count = countOf(datasets.get());
  auto dataset = itemOf<ISpectrumDataset>(datasets.get(), *specnum);
  auto binding = bindingOf(dataset.get());
  // The visibility test below needs the binding's series, so an unbound dataset is an error here.
  if (!binding) vb::raise(vb::kObjectNotSet);
  const SHORT index = graphIndexOf(binding.get());
  // A spectrum whose series is switched off does not become current; the call then returns without
  // an error and the current spectrum stays.
  const bool active = graph1_->series(static_cast<std::size_t>(index)).style->active;
  if (*specnum >= 0 && *specnum <= count && active) {
    setCSpectrum(dataset.get());
    graph1_->repaint();
  }
  return {};
}

com::ComPtr<ISpectrumDataset> ViewCtlObject::getSpectrum(SHORT* snum) {
  if (!cdoc_) vb::raise(vb::kObjectNotSet);
  return itemOf<ISpectrumDataset>(getObject(cdoc_.get(), &IEDoc::get_Datasets).get(), *snum);
}

SHORT ViewCtlObject::getSpectrumIndex(ISpectrumDataset** spec) {
  if (!cdoc_) return -1;
  auto datasets = getObject(cdoc_.get(), &IEDoc::get_Datasets);
  // COM guarantees equal pointers for one object only through IUnknown, so both sides are queried
  // for it before they are compared.
  const com::ComPtr<IUnknown> sought = com::ComPtr<ISpectrumDataset>(*spec).query<IUnknown>();
  // Searched from the end, so a dataset listed twice answers its last position; positions count
  // from 1, and -1 means not found.
  for (LONG d = countOf(datasets.get()); d >= 1; --d)
    if (itemOf<ISpectrumDataset>(datasets.get(), d).query<IUnknown>() == sought) return static_cast<SHORT>(d);
  return -1;
}

com::ComPtr<ISpectrumDataset> ViewCtlObject::getSpectrumFromGraphIdx(LONG* idx) {
  // Series 0 and 1 are the tracker's and the scan marker's, never a dataset's.
  if (!cdoc_ || *idx < 2) return nullptr;
  auto datasets = getObject(cdoc_.get(), &IEDoc::get_Datasets);
  for (LONG d = 1, count = countOf(datasets.get()); d <= count; ++d) {
    auto dataset = itemOf<ISpectrumDataset>(datasets.get(), d);
    auto binding = bindingOf(dataset.get());
    // Unbound datasets are passed over, since they have no series number to compare.
    if (binding && graphIndexOf(binding.get()) == *idx) return dataset;
  }
  return nullptr;
}

void ViewCtlObject::setFirstVisible() {
  if (!cdoc_) vb::raise(vb::kObjectNotSet);
  auto datasets = getObject(cdoc_.get(), &IEDoc::get_Datasets);
  for (LONG d = 1, count = countOf(datasets.get()); d <= count; ++d) {
    auto dataset = itemOf<ISpectrumDataset>(datasets.get(), d);
    if (flag(get(dataset.get(), &ISpectrumDataset::get_Visible))) {
      setCSpectrum(dataset.get());
      return;
    }
  }
  // With no visible dataset the current spectrum is cleared, not left on a hidden one.
  setCSpectrum(nullptr);
}

bool ViewCtlObject::scanVisible() { return current_ && flag(get(current_.get(), &ISpectrumDataset::get_Visible)); }

void ViewCtlObject::setScanVisible(bool value) {
  if (!current_) return;
  auto binding = bindingOf(current_.get());
  // Without a binding nothing is changed, not even the dataset's own Visible flag.
  if (!binding) return;
  // The flag is stored before the binding is told, so it stays changed if the binding then fails.
  COM_CHECK(current_->put_Visible(value ? VARIANT_TRUE : VARIANT_FALSE));
  com::putProperty(binding.get(), "Visible", com::Variant(value));
}

void ViewCtlObject::specNVisible(SHORT* nvalue, VARIANT_BOOL* vvalue) {
  if (!cdoc_) vb::raise(vb::kObjectNotSet);
  auto datasets = getObject(cdoc_.get(), &IEDoc::get_Datasets);
  // Numbers outside 1 to the count are ignored without an error; a missing document does raise
  // one.
  if (*nvalue > countOf(datasets.get()) || *nvalue <= 0) return;
  auto dataset = itemOf<ISpectrumDataset>(datasets.get(), *nvalue);
  COM_CHECK(dataset->put_Visible(*vvalue));
  auto binding = bindingOf(dataset.get());
  // A dataset without a series of its own is drawn by its binding; the placeholder series
  // stay as they are.
  const SHORT index = binding ? graphIndexOf(binding.get()) : 0;
  // Only showing goes through the binding here. Hiding a dataset without its own series changes
  // just its stored flag.
  if (index < 2 && binding && flag(*vvalue)) com::putProperty(binding.get(), "Visible", com::Variant(true));
  if (index >= 2)
    graph1_->series(static_cast<std::size_t>(index)).style.change([&](chart::SeriesStyle& style) {
      style.active = flag(*vvalue);
    });
  graph1_->repaint();
  extrescale();
  graph1_->repaint();
}

// A fixed 0, whatever the current spectrum holds; npts() answers the real count.
com::Variant ViewCtlObject::points() { return com::Variant(SHORT{0}); }

}  // namespace viewer
