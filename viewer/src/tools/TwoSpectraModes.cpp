/*
 * Starts and ends the modes that work on a primary and a secondary spectrum. Entering saves the
 * document's display settings through the kit and then establishes the pair; leaving gives the
 * settings back through the kit and unloads the resample window.
 */
#include "TwoSpectraModes.h"

#include "Access.h"
#include "ResampleForm.h"
#include "ui/DialogService.h"

namespace viewer {
namespace {

constexpr ToolModeKind kAdd{"AS", "SetAddSpec", "UnSetAddSpec", false, true, false};
constexpr ToolModeKind kSubtract{"SS", "SetSubSpec", "UnSetSubSpec", false, true, false};

constexpr const char* kSetupFailed =
    "Setup of primary and secondary spectra failed.  Please check one spectra as visible.  This will be the Primary "
    "spectrum.  Then make a second spectrum active by clicking its region name.";

}  // namespace

TwoSpectraMode::TwoSpectraMode(const ToolModeKind& kind) : ToolMode(kind) {}

bool TwoSpectraMode::prepareKit(ToolKit& kit, SHORT shoFrm) {
  // Handed over before the settings are saved below, so that entering again works with the same
  // store as the first time.
  kit.setSnapshots(snapshots_);
  kit.setPopDualMode(popDualMode().get());
  const auto viewer = interaction().viewer();
  const auto doc = getObject(viewer.get(), &_ViewCtl::get_cdoc);
  if (specDoc()) kit.SaveRestoreSettings(doc.get(), true);
  // With 2 the pair is not chosen here, though the settings are already saved.
  if (shoFrm == 2) return true;
  const auto count = static_cast<SHORT>(countOf(getObject(doc.get(), &IEDoc::get_Datasets).get()));
  if (kit.EstablishPriSec(count)) return true;
  ui::msgBox(kSetupFailed);
  return false;
}

void TwoSpectraMode::beforeLeaving() {
  const auto viewer = interaction().viewer();
  const auto doc = viewer ? getObject(viewer.get(), &_ViewCtl::get_cdoc) : nullptr;
  const auto own = specDoc();
  // Without datasets in the mode's own document nothing is restored.
  if (doc && own && countOf(getObject(own.get(), &IEDoc::get_Datasets).get()) != 0 && kit()) {
    kit()->SaveRestoreSettings(doc.get(), false);
    COM_CHECK(viewer->UpdateDocList());
  }
  if (ResampleForm* steps = loadedResampleForm()) {
    steps->setEnteringAnotherToolMode(true);
    steps->unload();
  }
}

AddSpecMode::AddSpecMode() : TwoSpectraMode(kAdd) {}
SubSpecMode::SubSpecMode() : TwoSpectraMode(kSubtract) {}

}  // namespace viewer
