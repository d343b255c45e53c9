/*
 * Ties a selected peak and its mark, both worked through the ChartInteraction a mode lends, to the
 * element list. SetPeak does nothing without a document; otherwise it prepares the list first and
 * makes the mark last, because the mark's background type is read from that list. UnSetPeak resets
 * the mark but keeps the peak and goes on following the list.
 */
#include "PeakSelection.h"

#include "Access.h"
#include "ToolWindow.h"
#include "ElementListForm.h"
#include "ErrorBox.h"
#include "vb/Errors.h"

namespace viewer {

PeakSelection::PeakSelection(ChartInteraction& interaction, IDispatch* launcher)
    : interaction_(interaction), launcher_(launcher), list_([this] { return interaction_.viewer(); }) {
  interaction_.setLauncher(launcher);
}

void PeakSelection::setCurrentPeak(IPeak* peak) {
  if (!peak) return;
  currentPeak_ = peak;
  interaction_.selectPeak(peak);
}

com::Variant PeakSelection::markLink() { return com::Variant(static_cast<IDispatch*>(interaction_.markLink().get())); }

void PeakSelection::SetPeak() {
  const auto doc = interaction_.document();
  if (!doc) return;
  forEachDataset(doc.get(),
                 [](const com::ComPtr<ISpectrumDataset>& dataset) { COM_CHECK(dataset->put_IsTemp(VARIANT_FALSE)); });
  ElementListForm& list = ElementListForm::load();
  list.setLauchObj(launcher_);
  list_.follow(list);
  const auto viewer = interaction_.viewer();
  list.Spectrum(getObject(viewer.get(), &_ViewCtl::get_CSpectrum).get(), viewer.get(), "Peak");
  placeAtToolPlace(list, viewer.get());
  list.setGsw(viewer.get());
  // A mark that already exists keeps its background type.
  if (interaction_.hasMarkLink()) return;
  try {
    interaction_.markLink();
  } catch (...) { showErrorBox("SetUpDragLink", ErrorText::DescriptionOnly); }
  // Asked again because a failure above was only shown in a box, and the mark may still be
  // missing.
  if (interaction_.hasMarkLink()) COM_CHECK(interaction_.markLink()->put_bgtype(SetBkGrnd()));
}

void PeakSelection::UnSetPeak() { interaction_.resetMarkLink(); }

SHORT PeakSelection::SetBkGrnd() {
  try {
    ElementListForm* list = ElementListForm::loaded();
    // Raised inside the try, so a list that is not loaded ends in the error box and the answer 0.
    if (!list) vb::raise(vb::kObjectNotSet);
    return static_cast<SHORT>(list->SetBkGrnd());
  } catch (...) {
    showErrorBox("SetBkGrnd", ErrorText::DescriptionOnly);
    return 0;
  }
}

com::Variant PeakSelection::resetElementList() {
  interaction_.resetElementList();
  return {};
}

}  // namespace viewer
