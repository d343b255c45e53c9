/*
 * Shows the stored signature as a curve, computes a new one from the open document's first
 * spectrum, and writes the newest curve back to the signature file. The chart itself carries the
 * values between these steps: formLoad resets it to the file's curve, capture appends a curve, and
 * save takes whichever series is last. A save also initialises the spectrometer again.
 */
#include "vorninstrument/frmSignature.h"

#include "ui/PlacedControls.h"
#include "ui/SlotGuard.h"
#include "SignatureChart.h"
#include "com/Com.h"
#include "ui/DialogService.h"
#include "ui/Forms.h"
#include "vorncore/SharedModules.h"
#include "vorncore/ViewerControlPort.h"
#include "vorninstrument/Signature.h"

namespace vorninstrument {
namespace {

// The document's first dataset, or none.
com::ComPtr<ISpectrumDataset> firstDataset(IEDoc* document) {
  if (!document) return nullptr;
  com::ComPtr<IDatasetCollection> datasets;
  COM_CHECK(document->get_Datasets(datasets.out()));
  LONG count = 0;
  COM_CHECK(datasets->get_Count(&count));
  if (count == 0) return nullptr;
  com::ComPtr<ISpectrumDataset> dataset;
  // The collection counts from 1, so 1L is its first item; an empty collection has already
  // returned null above.
  COM_CHECK(datasets->get_Item(com::Variant(1L), dataset.out()));
  return dataset;
}

// The counts of the first 128 points.
std::vector<std::int32_t> leadingCounts(ISpectrumDataset* dataset, LONG npts) {
  std::vector<std::int32_t> counts;
  // A shorter spectrum is not padded: 100 points give 100 counts, while 500 points stop at
  // kSignatureChannels.
  for (LONG i = 0; i < std::min<LONG>(npts, kSignatureChannels); ++i) {
    LONG value = 0;
    COM_CHECK(dataset->get_DPoint(i, &value));
    counts.push_back(value);
  }
  return counts;
}

}  // namespace

frmSignature::frmSignature() : ui::Form("frmSignature") {
  using namespace ui::controls;
  setWindowTitle("Signature ");
  resize(7200, 5400);
  gCTL = signatureChart(this, "gCTL", {8, 8, 464, 280}, false);
  gCTL->chart().interaction.change([](chart::Interaction& interaction) { interaction.zoomAnimated = true; });
  Label2 = label(this, "Label2", "Current Signature File:", {8, 296, 140, 20});
  SigPath = label(this, "SigPath", "", {150, 296, 322, 20});
  ShowBtn = button(this, "ShowBtn", "Show History", {8, 324, 88, 28});
  ReloadBtn = button(this, "ReloadBtn", "Reload", {102, 324, 88, 28});
  Capturebtn = button(this, "Capturebtn", "Capture", {196, 324, 88, 28});
  EndBtn = button(this, "EndBtn", "Cancel", {290, 324, 88, 28});
  SaveBtn = button(this, "SaveBtn", "Save", {384, 324, 88, 28});

  connect(ShowBtn, &QPushButton::clicked, this,
          ui::guarded([this] { static_cast<ui::Form&>(ui::forms().load("frmShowAllSig")).show(false, this); }));
  // Running formLoad again clears the whole chart, so captured curves that were not saved are
  // dropped.
  connect(ReloadBtn, &QPushButton::clicked, this, ui::guarded([this] { formLoad(); }));
  connect(Capturebtn, &QPushButton::clicked, this, ui::guarded([this] { capture(); }));
  connect(EndBtn, &QPushButton::clicked, this, [this] { unload(); });
  connect(SaveBtn, &QPushButton::clicked, this, ui::guarded([this] { save(); }));
}

void frmSignature::formLoad() {
  const auto path = signaturePathStoringDefault();
  SigPath->setText(QString::fromStdString(path.string()));
  ensureSignatureFile(path);
  auto& chart = gCTL->chart();
  chart.removeAllSeries();
  chartFile(addCurve(chart, kFileCurveColour), path);
}

void frmSignature::capture() {
  if (!gsc) return;
  const auto dataset = firstDataset(gsc->cdoc().get());
  if (!dataset) {
    ui::msgBox("No spectrum is present to calculate from.  Action aborted.");
    return;
  }
  auto& series = addCurve(gCTL->chart(), kCaptureCurveColour);
  LONG npts = 0;
  COM_CHECK(dataset->get_Npts(&npts));
  if (npts > kSignatureChannels &&
      ui::msgBox("The incomming spectrum is greater than 128 channels.  This may produce a signature that is "
                 "unusable.  If you continue the only the first 128 points will be used.  Continue?",
                 ui::vbYesNo | ui::vbQuestion) != ui::vbYes)
    return;
  // Plotting starts at x = 1, so the first value stands at 1 and not 0. This affects the display
  // only, because save reads just the y values.
  double x = 1;
  for (double value : computeSignature(leadingCounts(dataset.get(), npts))) series.addXY(x++, value);
}

void frmSignature::save() {
  const auto& chart = gCTL->chart();
  const auto& last = chart.series(chart.seriesCount() - 1);
  // The exact length matters because the copy below steps kSignatureChannels values on from
  // begin(); with a shorter curve it would run past the end.
  if (last.count() != static_cast<std::size_t>(kSignatureChannels)) {
    ui::msgBox("The last curve has " + std::to_string(last.count()) + " points instead of 128.  Nothing was saved.",
               ui::vbOKOnly | ui::vbExclamation);
    return;
  }
  std::vector<double> factors(last.yValues().begin(), last.yValues().begin() + kSignatureChannels);
  // The file is written before the spectrometer is initialised, so the new values are already on
  // disk by then. If the initialisation fails, the file has still changed, but the success message
  // is not reached.
  saveSignature(signaturePathStoringDefault(), factors);
  COM_CHECK(vorncore::GetSpectrometerController()->InitializeSpectrometer(VARIANT_TRUE));
  ui::msgBox("New signature values have been save and reloaded for use.");
}

}  // namespace vorninstrument
