// Whole documents handed between the control and its callers: experiments deleted, documents
// loaded in place of the shown one or merged into it, reloads; and the measurement of a
// found peak.
#include <algorithm>

#include "Access.h"
#include "LoadSaveDoc.h"
#include "OverlaySeries.h"
#include "PeakObject.h"
#include "ViewCtlObject.h"
#include "ViewerPrivate.h"
#include "vb/Errors.h"
#include "chart/Automation.h"
#include "chart/Chart.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "interfaces/Serdalon.h"
#include "ui/DialogService.h"
#include "viewer/RecoveryFile.h"

namespace viewer {
namespace {

// The open database a Src argument names: a path is opened, an object taken as it is.
std::shared_ptr<dao::Database> databaseIn(VARIANT* src) {
  // An object is asked for the database it wraps. Any other value is changed to a string and
  // opened as a path, so a value with no string form fails here.
  if (IUnknown* object = objectIn(src)) return dao::databaseOf(object);
  return dao::DBEngine::instance().OpenDatabase(com::Variant(*src).changedTo(VT_BSTR).toString());
}

// Reduced documents made from the raw unit of the project and experiment refuse its deletion.
void refuseWhenReduced(dao::Database& db, const com::Variant& project, const com::Variant& experiment) {
  // Counts the tblDoc rows whose ParentID is the DocID of a raw document with this project and
  // experiment. The names go in as parameters, so quotes in them cannot break the SQL text.
  auto query = db.CreateQueryDef(
      "",
      "PARAMETERS pparm Text(255), eparm Text(255); SELECT Count(*) AS Reduced FROM tblDoc INNER JOIN RawtblDoc "
      "ON tblDoc.ParentID = RawtblDoc.DocID WHERE RawtblDoc.Project = [pparm] AND RawtblDoc.Experiment = [eparm];");
  query->Parameters("pparm")->Value(project);
  query->Parameters("eparm")->Value(experiment);
  // The count comes back as a single row. Zero passes; one reduced document is enough to throw,
  // and the caller's delete is then not reached.
  if (query->OpenRecordset(dao::dbOpenSnapshot)->Fields("Reduced")->Value().toLong() > 0)
    throw com::vbError(6666, "EDocSerialize.DeleteExperiment", "Reduced data present");
}

}  // namespace

// Common ending of both deletions: the shown document is unhooked whether or not it came from the
// deleted experiment, then the selection is cleared and listeners are told that the list changed.
void ViewCtlObject::afterExperimentDeleted() {
  unhookDocFromChart();
  if (current_) setCSpectrum(nullptr);
  raiseListChanged(current_.get(), ccycle_, false);
}

// Leaves the deletion to the serializer object, which works on the same open database through its
// automation wrapper. A failed call throws before the shown document is touched.
com::Variant ViewCtlObject::killExperiment(VARIANT* src, BSTR* project, BSTR* experiment) {
  auto db = databaseIn(src);
  auto serializer = com::createObject<_EDocSerializer2>("Serdalon.EDocSerializer2");
  COM_CHECK(serializer->DeleteExperiment(dao::automationOf(db).get(), *project, *experiment, VARIANT_TRUE));
  afterExperimentDeleted();
  return {};
}

// Deletes raw data with the database's stored query instead of the serializer, so it has to do its
// own check for reduced documents.
com::Variant ViewCtlObject::keshKillExperiment(VARIANT* src, BSTR* project, VARIANT* experiment) {
  auto db = databaseIn(src);
  // The experiment may arrive as a number or other type; both queries declare or receive it as
  // text, so it is changed once here.
  const com::Variant projectName(*project), experimentName = com::Variant(*experiment).changedTo(VT_BSTR);
  // Has to come before Execute, as its exception is what keeps the delete query from running.
  refuseWhenReduced(*db, projectName, experimentName);
  auto query = db->QueryDefs("qryDelRawExperiment");
  query->Parameters("pparm")->Value(projectName);
  query->Parameters("eparm")->Value(experimentName);
  query->Execute();
  afterExperimentDeleted();
  return {};
}

// Hooks up the document first, because the loop sets properties on the datasets' bindings. Visible
// is copied from the dataset, while SVisible is switched off for each of them.
void ViewCtlObject::showLoadedDocument() {
  hookupSpec();
  forEachDataset(cdoc_.get(), [&](const com::ComPtr<ISpectrumDataset>& dataset) {
    const auto binding = bindingOf(dataset.get());
    com::putProperty(binding.get(), "Visible", com::Variant(flag(get(dataset.get(), &ISpectrumDataset::get_Visible))));
    com::putProperty(binding.get(), "SVisible", com::Variant(false));
  });
}

// Either puts the given document in place of the shown one or moves its datasets into it, then
// selects a dataset and tells listeners. While a scan is running it does nothing and returns an
// empty value.
com::Variant ViewCtlObject::toviTryLoadDoc(IEDoc** doc, VARIANT_BOOL* replace) {
  if (scanning_) return {};
  if (!*doc) vb::raise(vb::kObjectNotSet);
  // With no document, or one without datasets, there is nothing to merge into. The request becomes
  // a replacement, and the caller sees that through its own flag.
  if (!flag(*replace) && (!cdoc_ || countOf(getObject(cdoc_.get(), &IEDoc::get_Datasets).get()) == 0))
    *replace = VARIANT_TRUE;
  const bool replacing = flag(*replace);
  if (replacing) {
    // Keeps the given document alive while the shown one is let go, which matters if both are the
    // same object.
    const com::ComPtr<IEDoc> given(*doc);
    unhookDocFromChart();
    cdoc_ = given;
  } else {
    auto datasets = getObject(*doc, &IEDoc::get_Datasets);
    // The loop below removes datasets from the collection, which would shift the indexes: after
    // item 1 of two is removed, the old item 2 becomes item 1. A separate list avoids this and
    // also holds each dataset between its removal and its adding.
    std::vector<com::ComPtr<ISpectrumDataset>> snapshot;
    for (LONG d = 1, count = countOf(datasets.get()); d <= count; ++d)
      snapshot.push_back(itemOf<ISpectrumDataset>(datasets.get(), d));
    com::Bstr persist("True");
    for (const auto& dataset : snapshot) {
      COM_CHECK(datasets->Remove(dataset.get()));
      // Local copies are passed because addSpecObj takes its arguments by address; the list entry
      // itself stays out of its reach.
      ISpectrumDataset* added = dataset.get();
      BSTR persistArg = persist.get();
      addSpecObj(&added, &persistArg);
    }
  }
  showLoadedDocument();
  // Taken after the hook-up and before the selection changes, so that the event can still name the
  // previous dataset.
  const com::ComPtr<ISpectrumDataset> before = current_;
  auto datasets = getObject(cdoc_.get(), &IEDoc::get_Datasets);
  const LONG count = countOf(datasets.get());
  // A replacement selects the first dataset and a merge the last one: item 5 when the document now
  // holds five.
  if (count > 0) setCSpectrum(itemOf<ISpectrumDataset>(datasets.get(), replacing ? 1 : count).get());
  graph1_->repaint();
  if (count > 0) raiseSpectrumChanged(before.get(), current_.get());
  raiseListChanged(current_.get(), ccycle_, false);
  return {};
}

// Each stage runs inside skipFailure, so a load that fails still ends with a repaint and the list
// event. The date then stays 0, which is also the answer during a scan.
DATE ViewCtlObject::loadPriorDoc_(BSTR* dbpath, BSTR* project, BSTR* experiment) {
  if (scanning_) return 0;
  unhookDocFromChart();
  const std::string path(com::view(*dbpath));
  const std::string projectName(com::view(*project)), experimentName(com::view(*experiment));
  DATE date = 0;
  skipFailure([&] {
    _ViewCtl* self = this;
    // An empty checked prefix picks the processed loader and any other prefix the raw one. Both
    // receive cdoc_ itself, so the loader can set the control's document.
    date = checkedPrefix(docPrefix_).empty() ? LoadProcessedDoc(self, cdoc_, path, projectName, experimentName)
                                             : LoadRawDoc(self, cdoc_, path, projectName, experimentName);
  });
  skipFailure([&] { showLoadedDocument(); });
  graph1_->repaint();
  skipFailure([&] {
    auto datasets = getObject(cdoc_.get(), &IEDoc::get_Datasets);
    if (countOf(datasets.get()) > 0)
      raiseSpectrumChanged(current_.get(), itemOf<ISpectrumDataset>(datasets.get(), 1).get());
  });
  raiseListChanged(current_.get(), ccycle_, false);
  return date;
}

// Reloads into a local pointer with its own reference, so the caller's pointer is unchanged if the
// reload throws.
DATE ViewCtlObject::xReloadCDoc(IDispatch** cdoc, BSTR* dbname, BSTR* project, BSTR* experiment) {
  com::ComPtr<IDispatch> collection(*cdoc);
  const DATE date = ReloadRawDoc(collection, std::string(com::view(*dbname)), std::string(com::view(*project)),
                                 std::string(com::view(*experiment)));
  // If the reload put another object in place, the caller's reference to the old one is released
  // and the new reference passes over through detach. If the object is the same, the counts must
  // stay as they are.
  if (collection.get() != *cdoc) {
    if (*cdoc) (*cdoc)->Release();
    *cdoc = collection.detach();
  }
  return date;
}

void ViewCtlObject::oldSaveCDocINPlace() {
  // The recovery file goes only after the save reports success.
  if (SaveRawDocInPlace(this)) deleteRecoveryFile();
}

// Adds an area peak for a found peak and labels it. Creating and binding the peak must succeed, or
// the user gets a message and the caller an empty value. Everything after that is optional: a
// failed step is skipped and the peak is still returned.
com::Variant ViewCtlObject::addFoundArea(IPeakDescriptor* descriptor, ISpectrumDataset* spec, LONG bgtype,
                                         const std::shared_ptr<chart::Chart>& chart) {
  SetErrorInfo(0, nullptr);
  com::ComPtr<IPeak> peak;
  try {
    COM_CHECK(spec->AddAreaPeak(get(descriptor, &IPeakDescriptor::get_LowIndex),
                                get(descriptor, &IPeakDescriptor::get_MidIndex),
                                get(descriptor, &IPeakDescriptor::get_HighIndex), 1,
                                static_cast<EnumBackgroundType>(bgtype), VARIANT_FALSE, peak.out()));
    if (!peak) vb::raise(vb::kObjectNotSet);
    auto binding = com::make<PeakObject>();
    COM_CHECK(peak->put_ObjectRef(static_cast<_peakobj*>(binding.get())));
    IDispatch* bound = static_cast<_peakobj*>(binding.get());
    com::putProperty(bound, "GSControl", chartObjectOf(chart));
    binding->setGsc(this);
    binding->setPk(peak.get());
    COM_CHECK(peak->put_IsIncluded(VARIANT_FALSE));
  } catch (const std::exception&) {
    SetErrorInfo(0, nullptr);
    // Undoes a half-made peak: its binding is cleared, then it leaves the dataset. If AddAreaPeak
    // itself failed, there is no peak and nothing to undo.
    if (peak)
      skipFailure([&] {
        COM_CHECK(peak->put_ObjectRef(nullptr));
        COM_CHECK(spec->RemovePeak(peak.get()));
      });
    ui::msgBox("The area is too small to be measured.");
    return {};
  }
  // Type 0 gets no background binding. For other types the group is bound first, because
  // DataUpdate is called on that binding.
  if (bgtype != 0)
    skipFailure([&] {
      auto group = getObject(peak.get(), &IPeak::get_Parent);
      ICompositionGroup* bound = group.get();
      addBGExt(&bound);
      com::callMethod(bindingOf(group.get()).get(), "DataUpdate", {com::Variant(static_cast<IDispatch*>(bound))});
    });
  double be = 0, height = 0, top = 0;
  skipFailure([&] { be = get(peak.get(), &IPeak::get_Be); });
  // Looks up the data point nearest to the peak's position by index and takes its value as the
  // label's starting height; on failure the height stays 0.
  skipFailure([&] {
    LONG index = 0, count = 0;
    COM_CHECK(spec->IndexofBE(be, &index));
    COM_CHECK(spec->get_DPoint(index, &count));
    height = count;
  });
  // Finds the highest maxY among the active series that have an extent, and stays at 0 if there
  // are none.
  skipFailure([&] {
    for (std::size_t s = 0; s < chart->seriesCount(); ++s)
      if (const auto extent = chart->series(s).extent(); extent && chart->series(s).style->active)
        top = std::max(top, extent->maxY);
  });
  com::ComPtr<IAnnotation> label;
  // The second height lies a tenth of the highest curve above the first: with height 500 and top
  // 2000 the coordinates run from 500 to 700 at the same position.
  skipFailure([&] {
    label = CreateAnnotation(current_.get(), com::Variant(static_cast<IDispatch*>(peak.get())), 2, chart,
                             {be, height, be, height + 0.1 * top}, this, com::Variant::missing(), com::Variant(true));
  });
  skipFailure([&] {
    com::putProperty(bindingOf(label.get()).get(), "Spec", com::Variant(static_cast<IDispatch*>(current_.get())));
  });
  chart->repaint();
  skipFailure([&] {
    COM_CHECK(getObject(peak.get(), &IPeak::get_Properties)
                  ->Add(com::Bstr("DataBEIdx"), com::Variant(get(descriptor, &IPeakDescriptor::get_LowIndex))));
  });
  // The label joins the peak's annotations and its caption becomes the peak's display name.
  // Bstr::attach takes over the returned string, so it is freed once.
  skipFailure([&] {
    COM_CHECK(getObject(peak.get(), &IPeak::get_Annotations)->Add(label.get()));
    COM_CHECK(peak->put_DisplayName(com::Bstr::attach(get(label.get(), &IAnnotation::get_Caption))));
  });
  return com::Variant(static_cast<IDispatch*>(peak.get()));
}

}  // namespace viewer
