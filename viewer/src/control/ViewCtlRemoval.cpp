// Spectrum removal and the energy shifts of the current spectrum.
#include "Access.h"
#include "Defaults.h"
#include "ElementList.h"
#include "ViewCtlObject.h"
#include "ViewerPeers.h"
#include "chart/Chart.h"
#include "vb/Errors.h"
#include "vb/Strings.h"
#include "viewer/Helpers.h"

namespace viewer {
namespace {

// Automatic repainting off while it lives.
class RepaintPause {
 public:
  explicit RepaintPause(chart::Chart& chart) : chart_(chart) { chart_.setAutoRepaint(false); }
  // Turns repainting on whatever the state was before, so an inner pause would end an outer one
  // early.
  ~RepaintPause() { chart_.setAutoRepaint(true); }
  // A copy's destructor would switch repainting back on while the original still lives.
  RepaintPause(const RepaintPause&) = delete;
  RepaintPause& operator=(const RepaintPause&) = delete;

 private:
  chart::Chart& chart_;
};

// Takes the getter as a member pointer, so one helper reads any string property; attach takes
// ownership of the returned string.
std::string textOf(ISpectrumDataset* dataset, HRESULT (ISpectrumDataset::*property)(BSTR*)) {
  return com::Bstr::attach(get(dataset, property)).str();
}

bool temporary(ISpectrumDataset* dataset) { return flag(get(dataset, &ISpectrumDataset::get_IsTemp)); }

// Returns a list with its own references, so callers can detach datasets while they walk it.
std::vector<com::ComPtr<ISpectrumDataset>> datasetsOf(IEDoc* doc) {
  std::vector<com::ComPtr<ISpectrumDataset>> found;
  auto datasets = getObject(doc, &IEDoc::get_Datasets);
  for (LONG d = 1, count = countOf(datasets.get()); d <= count; ++d)
    found.push_back(itemOf<ISpectrumDataset>(datasets.get(), d));
  return found;
}

double numberOf(const VARIANT& value) {
  com::Variant number;
  // A value that is not a number becomes a type mismatch, after the error object left by the
  // failed conversion is cleared.
  if (FAILED(com::Variant(value).tryChange(VT_R8, number))) {
    SetErrorInfo(0, nullptr);
    vb::raise(vb::kTypeMismatch);
  }
  return number.dblVal;
}

}  // namespace

// Prefers the dataset before, then the one after. Of A, B and C, B gives A and A gives B; a lone
// or unlisted dataset gives null.
com::ComPtr<ISpectrumDataset> ViewCtlObject::neighbourOf(ISpectrumDataset* dataset) {
  const auto datasets = datasetsOf(cdoc_.get());
  const auto at = std::find_if(datasets.begin(), datasets.end(),
                               [&](const com::ComPtr<ISpectrumDataset>& each) { return each.get() == dataset; });
  if (at == datasets.end()) return nullptr;
  if (at != datasets.begin()) return *(at - 1);
  return at + 1 != datasets.end() ? *(at + 1) : nullptr;
}

// The shared core of the removal methods. It neither rescales nor raises the list event, so
// callers do that as they need.
void ViewCtlObject::detachDataset(ISpectrumDataset* dataset) {
  const bool wasCurrent = dataset == current_.get();
  // Chosen before anything is taken down, while the dataset's place in the document can still be
  // looked up.
  const com::ComPtr<ISpectrumDataset> next = wasCurrent && cdoc_ ? neighbourOf(dataset) : nullptr;
  DetachDatasetGraphics(dataset, *graph1_);
  if (auto* documentControl = dynamic_cast<DocumentControlPeer*>(documentControls().current()))
    documentControl->RemoveScanItem(dataset);
  // The selection moves last, and only if the removed dataset was the current one. A null
  // neighbour clears it.
  if (wasCurrent) setCSpectrum(next.get());
}

void ViewCtlObject::removeSpectrumObj(ISpectrumDataset** spec) {
  if (!*spec) return;
  // Keeps the dataset alive until detachDataset is done with it, whatever happens to the caller's
  // pointer.
  const com::ComPtr<ISpectrumDataset> dataset(*spec);
  RepaintPause pause(*graph1_);
  detachDataset(dataset.get());
}

com::Variant ViewCtlObject::deleteSpectrum(SHORT* tnum) {
  if (!cdoc_) vb::raise(vb::kObjectNotSet);
  auto dataset = itemOf<ISpectrumDataset>(getObject(cdoc_.get(), &IEDoc::get_Datasets).get(), *tnum);
  ISpectrumDataset* removed = dataset.get();
  removeSpectrumObj(&removed);
  // removeSpectrumObj leaves the scale alone, so the remaining curves are fitted and drawn here.
  extrescale();
  graph1_->repaint();
  return {};
}

// Removes the first temporary dataset with this name, compared without regard to case. A stored
// dataset of the same name is passed over.
void ViewCtlObject::removeSpectrum(BSTR* sName) {
  if (!cdoc_) vb::raise(vb::kObjectNotSet);
  const std::string sought = vb::LCase(com::view(*sName));
  for (const auto& dataset : datasetsOf(cdoc_.get()))
    if (temporary(dataset.get()) && vb::LCase(textOf(dataset.get(), &ISpectrumDataset::get_Name)) == sought) {
      detachDataset(dataset.get());
      break;
    }
  // Runs whether or not a match was found. The datasets are read again so that the list reflects
  // the removal.
  for (const auto& dataset : datasetsOf(cdoc_.get())) COM_CHECK(dataset->put_Tag(com::Variant(SHORT{0})));
}

void ViewCtlObject::removeSpectrumbyIndex(SHORT* idx) {
  // A missing document, a bad index or a failed detach ends quietly, and the list event is then
  // not raised.
  try {
    detachDataset(itemOf<ISpectrumDataset>(getObject(cdoc_.get(), &IEDoc::get_Datasets).get(), *idx).get());
  } catch (const std::exception&) {
    SetErrorInfo(0, nullptr);
    return;
  }
  raiseListChanged(current_.get(), ccycle_, true);
}

com::Variant ViewCtlObject::removeSpectrumNamed(BSTR* project, BSTR* exp, LONG* id) {
  if (!cdoc_) vb::raise(vb::kObjectNotSet);
  const std::string wantedProject = vb::LCase(com::view(*project)), wantedExperiment = vb::LCase(com::view(*exp));
  // There is no break, so if several temporary datasets share project, experiment and ID, they all
  // go. The list event follows even when none matched.
  for (const auto& dataset : datasetsOf(cdoc_.get()))
    if (vb::LCase(textOf(dataset.get(), &ISpectrumDataset::get_ProjectName)) == wantedProject &&
        vb::LCase(textOf(dataset.get(), &ISpectrumDataset::get_ExperimentName)) == wantedExperiment &&
        get(dataset.get(), &ISpectrumDataset::get_ID) == *id && temporary(dataset.get())) {
      detachDataset(dataset.get());
      extrescale();
      graph1_->repaint();
    }
  raiseListChanged(current_.get(), ccycle_, true);
  return {};
}

// Removes the temporary datasets whose Persist property says so, as far as possible: a failure
// with one does not stop the others.
com::Variant ViewCtlObject::removeTempSpec() {
  if (!cdoc_) return {};
  {
    // The inner block ends the pause before the rescale and repaint below.
    RepaintPause pause(*graph1_);
    std::vector<com::ComPtr<ISpectrumDataset>> datasets;
    skipFailure([&] { datasets = datasetsOf(cdoc_.get()); });
    // The list is a snapshot, so detaching does not disturb the walk from last to first.
    for (auto it = datasets.rbegin(); it != datasets.rend(); ++it)
      skipFailure([&] {
        ISpectrumDataset* dataset = it->get();
        if (!temporary(dataset)) return;
        auto properties = getObject(dataset, &ISpectrumDataset::get_Properties);
        if (countOf(properties.get()) < 1) return;
        com::Variant persist;
        if (!TryGetProperty(properties.get(), "Persist", persist)) return;
        com::Variant text;
        // A value that cannot become text leaves the dataset in place. The comma with void() lets
        // the lambda return without a value.
        if (FAILED(persist.tryChange(VT_BSTR, text))) return SetErrorInfo(0, nullptr), void();
        // The whole text has to be "t" in either case; "True" keeps the dataset.
        if (vb::LCase(text.toString()) == "t") detachDataset(dataset);
      });
    skipFailure([&] { raiseListChanged(current_.get(), ccycle_, true); });
  }
  extrescale();
  graph1_->repaint();
  return {};
}

// Energy shifts.

com::Variant ViewCtlObject::xShift() {
  if (!current_) return com::Variant(SHORT{0});
  return com::Variant(get(current_.get(), &ISpectrumDataset::get_XShift));
}

com::Variant ViewCtlObject::beShift() {
  if (!current_) return com::Variant(SHORT{0});
  return com::Variant(get(current_.get(), &ISpectrumDataset::get_BEShift));
}

void ViewCtlObject::setXShift(const VARIANT& value) {
  // Without a current dataset the value is not even converted, and the element list follows a
  // shift of 0.
  double shift = 0;
  if (current_) {
    shift = numberOf(value);
    COM_CHECK(current_->put_XShift(shift));
    redrawCurrent();
  }
  followShift(shift, false);
}

// Finds the other datasets whose RawDataUnit property holds the same object as the current one.
// The current dataset is left out, and setBeShift adds it itself.
std::vector<com::ComPtr<ISpectrumDataset>> ViewCtlObject::sameRawDataUnit() {
  std::vector<com::ComPtr<ISpectrumDataset>> found;
  const com::Variant unit = GetPropertyOr(getObject(current_.get(), &ISpectrumDataset::get_Properties).get(),
                                          "RawDataUnit", com::Variant(static_cast<IDispatch*>(nullptr)));
  // A missing property reads as a null object, which passes this test and gives an empty result
  // below. A value that is not an object raises an error.
  if (unit.type() != VT_DISPATCH && unit.type() != VT_UNKNOWN) vb::raise(vb::kTypeMismatch);
  // COM promises one IUnknown pointer per object, while other interface pointers to it may differ.
  // Both sides are therefore queried for IUnknown before they are compared.
  const com::ComPtr<IUnknown> sought = com::ComPtr<IUnknown>(objectIn(&unit)).query<IUnknown>();
  if (!sought || !cdoc_) return found;
  for (const auto& dataset : datasetsOf(cdoc_.get())) {
    if (dataset.get() == current_.get()) continue;
    const com::Variant own = GetPropertyOr(getObject(dataset.get(), &ISpectrumDataset::get_Properties).get(),
                                           "RawDataUnit", com::Variant(static_cast<IDispatch*>(nullptr)));
    if (own.type() != VT_DISPATCH && own.type() != VT_UNKNOWN) vb::raise(vb::kTypeMismatch);
    if (com::ComPtr<IUnknown>(objectIn(&own)).query<IUnknown>() == sought) found.push_back(dataset);
  }
  return found;
}

// Gives the whole raw data unit the same shift: with two relatives, a value of 1.5 is written to
// three datasets. Only the current one is redrawn here.
void ViewCtlObject::setBeShift(const VARIANT& value) {
  double shift = 0;
  if (current_) {
    shift = numberOf(value);
    auto unit = sameRawDataUnit();
    unit.insert(unit.begin(), current_);
    // A locked dataset of the unit refuses the shift, with the library's error, before any changes.
    for (const auto& dataset : unit)
      if (flag(get(dataset.get(), &ISpectrumDataset::get_Locked))) COM_CHECK(dataset->put_BEShift(shift));
    for (const auto& dataset : unit) COM_CHECK(dataset->put_BEShift(shift));
    redrawCurrent();
  }
  followShift(shift, true);
}

void ViewCtlObject::redrawCurrent() {
  const auto binding = bindingOf(current_.get());
  // The shift is already stored when this raises, so a current dataset without a binding keeps the
  // new value.
  if (!binding) vb::raise(vb::kObjectNotSet);
  com::callMethod(binding.get(), "DataUpdate");
}

// Brings a loaded element list in line with the new shift. setXShift passes false, so its shift
// appears only if the list holds a peak; setBeShift passes true and shows it either way.
void ViewCtlObject::followShift(double shift, bool showAlways) {
  ElementListWindow* window = loadedElementList();
  if (!window) return;
  window->ClearIDs();
  if (showAlways) window->setBeShift(shift);
  const auto peak = window->pk();
  if (!peak) return;
  window->setBeShift(shift);
  window->calcOffset();
  // The buttons are filled for the shifted position: a peak at 284.5 with a shift of 0.3 is looked
  // up at 284.8.
  window->FillElBtn(get(peak.get(), &IPeak::get_Be) + shift, scofield_);
}

}  // namespace viewer
