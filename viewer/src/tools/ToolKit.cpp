/*
 * Turns the mode code into one spectrum operation and puts its result into the document. Each tool
 * here first reads the panel into a Placing, then has the dataset object compute a new dataset,
 * and hands both to placeResult, which names the result, asks about overwriting, detaches the
 * leaving spectra and makes the result current. Execute needs the viewer, document and chart to be
 * set beforehand; adding and subtracting also need a primary and a secondary. Errors of adding and
 * subtracting travel up to executeCommand, while the other tools shown here report their own.
 */
#include "ToolKit.h"

#include <QLineEdit>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Access.h"
#include "Defaults.h"
#include "ErrorBox.h"
#include "SettingsSnapshots.h"
#include "ToolParametersForm.h"
#include "ViewCtlObject.h"
#include "chart/Chart.h"
#include "ui/DialogService.h"
#include "ui/NoCase.h"
#include "vb/Conversions.h"
#include "vb/Errors.h"

namespace viewer {

namespace {

std::string regionOf(ISpectrumDataset* dataset) { return com::getProperty(dataset, "Region").toString(); }

// Copied from the source onto a result, in order, around the values the result gets.
constexpr const char* kFirstCopied[] = {"History", "Method", "SOperator"};
constexpr const char* kThenCopied[] = {"Resolution", "Recipe"};
// These are copied after the shift, offset and scale are reset, so the result takes the source's
// values here but starts with neutral display corrections.
constexpr const char* kScaleCopied[] = {"DBe", "DetWidth", "DwellMs", "FGeV"};
constexpr const char* kLastCopied[] = {"SensFactorExp", "SpotSize", "ProjectName", "ExperimentName", "Comment"};

}  // namespace

ToolKit::Placing ToolKit::placingOf(com::ComPtr<ISpectrumDataset> source, const char* suffix,
                                    const char* overwriteText) {
  const ToolParametersForm& panel = toolParameters();
  // The region is read into its own variable first, because the next statement moves the source
  // away and leaves the parameter null.
  const std::string region = source ? regionOf(source.get()) : std::string();
  // The secondary and removeSec keep their defaults of null and 0, so a tool with one source
  // cannot take a second spectrum off by accident.
  return {.source = std::move(source),
          .sourceRegion = region,
          .suffix = suffix,
          .overwriteText = overwriteText,
          .regName = panel.RegName(),
          .oldName = panel.OldName(),
          .removeOrig = panel.RemoveOrig()};
}

ToolKit::ToolKit()
    : priMarker_(std::make_unique<AlignMarker>()),
      secMarker_(std::make_unique<AlignMarker>()),
      yMarker_(std::make_unique<AlignMarker>()),
      snapshots_(std::make_shared<SettingsSnapshots>()) {}

ToolKit::~ToolKit() {
  // The draw handler and the button connections capture this kit, and the chart and the panel may
  // outlive it. Both have to be cut here, or a later draw or click would call into a destroyed
  // object.
  if (chart_) chart_->afterDraw.remove(afterDraw_);
  for (const auto& connection : connections_) QObject::disconnect(connection);
  for (AlignMarker* marker : {priMarker_.get(), secMarker_.get(), yMarker_.get()}) marker->Spec = nullptr;
}

void ToolKit::Execute() {
  if (gmode_ == "AS" || gmode_ == "SS")
    AddSubtractSpectra(gmode_);
  else if (gmode_ == "DS" || gmode_ == "IS")
    IntegrateDifferentiateSpectrum(gmode_);
  else if (gmode_ == "S")
    SmoothSpectrum();
  else if (gmode_ == "SB")
    SubtractBackground();
  else if (gmode_ == "ST")
    SatelliteSubtract();
}

// Nothing may leave this function: it is noexcept, so an escaping exception would end the program.
// The catch matters above all for adding and subtracting, which do not catch their own errors.
void ToolKit::executeCommand() noexcept {
  try {
    Execute();
  } catch (...) { showErrorBox("AddSubtractSpectra"); }
}

void ToolKit::setViewctl(_ViewCtl* viewer) { viewctl_ = linkOf(viewer); }

// The link is resolved anew on each call, since it does not keep the viewer alive. A viewer that
// is gone or was never set raises kObjectNotSet, so callers need no null test.
com::ComPtr<_ViewCtl> ToolKit::viewer() const {
  com::ComPtr<_ViewCtl> control = controlOf(viewctl_);
  if (!control) vb::raise(vb::kObjectNotSet);
  return control;
}

com::ComPtr<ISpectrumDataset> ToolKit::currentSpectrum() const {
  return getObject(viewer().get(), &_ViewCtl::get_CSpectrum);
}

// Needs the chart, so setChartObj has to come before an operation that takes a spectrum off the
// document.
void ToolKit::detach(ISpectrumDataset* dataset) { DetachDatasetGraphics(dataset, *chart_); }

com::ComPtr<ISpectrumDataset> ToolKit::RegionExists(const std::string& name) {
  try {
    com::ComPtr<ISpectrumDataset> found;
    forEachDataset(specDoc_.get(), [&](const com::ComPtr<ISpectrumDataset>& dataset) {
      if (!found && regionOf(dataset.get()) == name) found = dataset;
    });
    return found;
  } catch (...) {
    // A failure answers null just as a missing region does; only the message tells the two apart.
    showErrorBox("RegionExists", ErrorText::DescriptionOnly);
    return nullptr;
  }
}

SHORT ToolKit::GetSpectrumIndex(ISpectrumDataset* dataset) {
  try {
    if (!specDoc_) return 0;
    auto datasets = getObject(specDoc_.get(), &IEDoc::get_Datasets);
    // Positions count from 1, and the search runs from the end and compares object identity, not
    // names. Two datasets of the same region are therefore told apart.
    for (LONG position = countOf(datasets.get()); position >= 1; --position)
      if (itemOf<ISpectrumDataset>(datasets.get(), position).get() == dataset) return SHORT(position);
    return 0;
  } catch (...) {
    showErrorBox("GetSpectrumIndex");
    return 0;
  }
}

// Writes the result's properties in a fixed order. A failure part way shows a message and answers
// false, but the properties written before it stay on the result.
bool ToolKit::Assign_Resultant_Properties(ISpectrumDataset* result, ISpectrumDataset* source, const std::string& name) {
  try {
    auto copy = [&](const char* property) { com::putProperty(result, property, com::getProperty(source, property)); };
    for (const char* property : kFirstCopied) copy(property);
    com::putProperty(result, "Region", com::Variant(name));
    com::putProperty(result, "Name", com::Variant(name));
    for (const char* property : kThenCopied) copy(property);
    com::putProperty(result, "StartTime", com::Variant::fromDate(0.0));
    com::putProperty(result, "EndTime", com::Variant::fromDate(0.0));
    com::putProperty(result, "XShift", com::Variant(0.0));
    com::putProperty(result, "YOffset", com::Variant(0.0));
    com::putProperty(result, "YScale", com::Variant(1.0));
    com::putProperty(result, "BEShift", com::Variant(0.0));
    for (const char* property : kScaleCopied) copy(property);
    // Only a missing scan count is taken from the source. After adding 10 and 5 scans the result
    // already holds 15, and an unconditional copy would put it back to 10.
    if (get(result, &ISpectrumDataset::get_NScans) == 0) copy("NScans");
    for (const char* property : kLastCopied) copy(property);
    com::putProperty(result, "Visible", com::Variant(true));
    com::putProperty(result, "IsTemp", com::Variant(false));
    copy("IsScanned");
    return true;
  } catch (...) {
    showErrorBox("Assign_Resultant_Properties", ErrorText::DescriptionOnly);
    return false;
  }
}

// The question comes before anything leaves the document, so that No changes nothing; the
// sources leave by identity, and a source that leaves is no spectrum to be replaced.
bool ToolKit::placeResult(ISpectrumDataset* result, const Placing& placing) {
  // With oldName set, region "C1s" and suffix "(Smooth)" give "C1s(Smooth)"; otherwise the name
  // typed in the panel is used. Only the typed name is checked below against the regions in the
  // document.
  const std::string name = placing.oldName != 0 ? placing.sourceRegion + placing.suffix : placing.regName;
  std::vector<com::ComPtr<ISpectrumDataset>> leaving;
  if (placing.removeOrig != 0) leaving.push_back(placing.source);
  // When both operands are the same dataset it is listed once, so that it is not detached twice.
  if (placing.secondary && placing.removeSec != 0 && placing.secondary != placing.source)
    leaving.push_back(placing.secondary);
  if (placing.oldName == 0) {
    com::ComPtr<ISpectrumDataset> replaced;
    forEachDataset(specDoc_.get(), [&](const com::ComPtr<ISpectrumDataset>& dataset) {
      if (!replaced && std::find(leaving.begin(), leaving.end(), dataset) == leaving.end() &&
          regionOf(dataset.get()) == name)
        replaced = dataset;
    });
    if (replaced) {
      const std::string question = std::string(placing.overwriteText) + name + ".  Do you want to continue?";
      if (ui::msgBox(question, ui::vbYesNo | ui::vbQuestion, "New Region Name Exist") != ui::vbYes) return false;
      leaving.push_back(replaced);
    }
  }
  // The list and the Placing still hold references, so the source can be read for its properties
  // after it has left the document.
  for (const auto& dataset : leaving) detach(dataset.get());
  Assign_Resultant_Properties(result, placing.source.get(), name);
  COM_CHECK(getObject(specDoc_.get(), &IEDoc::get_Datasets)->Add(result));
  com::Variant ignored;
  // The result has to be in the document before the viewer hooks up its spectra, and the binding
  // is fetched only after that, because the flags below are set on it.
  const com::ComPtr<_ViewCtl> control = viewer();
  COM_CHECK(control->HookupSpec(&ignored));
  // A new binding starts hidden; the result is shown, ticked as the scan list ticks it.
  auto binding = bindingOf(result);
  com::putProperty(binding.get(), "SVisible", com::Variant(true));
  com::putProperty(binding.get(), "Visible", com::Variant(true));
  COM_CHECK(control->putref_CSpectrum(result));
  COM_CHECK(control->UpdateDocList());
  return true;
}

// The current spectrum is only a condition for starting; the operands are the primary and the
// secondary. If either of them is missing the method ends without a message and leaves the markers
// alone.
void ToolKit::AddSubtractSpectra(const std::string& code) {
  if (!currentSpectrum()) {
    ui::msgBox("No current spectrum available.", ui::vbInformation, "Message");
    return;
  }
  Placing placing = placingOf(primarySpec_,
                              code == "SS"   ? "(SubSpc)"
                              : code == "AS" ? "(AddSpc)"
                                             : "",
                              "You are about to overwrite a spectrum named ");
  placing.removeSec = toolParameters().RemoveSec();
  if (!primarySpec_ || !secondarySpec_) return;
  const LONG primaryScans = get(primarySpec_.get(), &ISpectrumDataset::get_NScans);
  const LONG secondaryScans = get(secondarySpec_.get(), &ISpectrumDataset::get_NScans);
  placing.secondary = secondarySpec_;
  // The markers let go of their spectra before the result is placed, since the operands may leave
  // the document. Clearing AlreadyInit makes the next alignment start in the middle of its
  // spectrum again.
  for (AlignMarker* marker : {priMarker_.get(), secMarker_.get(), yMarker_.get()}) {
    marker->Visible = false;
    marker->Spec = nullptr;
    marker->AlreadyInit = false;
  }
  com::ComPtr<ISpectrumDataset> result;
  const bool adding = ui::equalNoCase(code, "AS");
  if (adding)
    COM_CHECK(primarySpec_->Add(secondarySpec_.get(), result.out()));
  else
    COM_CHECK(primarySpec_->Subtract(secondarySpec_.get(), result.out()));
  if (adding) {
    // The sum is formed in 64 bits so that it can be tested before it is narrowed: 2,000,000,000 +
    // 200,000,000 exceeds 2,147,483,647 and raises an overflow instead of wrapping.
    const std::int64_t scans = std::int64_t{primaryScans} + secondaryScans;
    if (scans > INT32_MAX || scans < INT32_MIN) vb::raise(vb::kOverflow);
    COM_CHECK(result->put_NScans(static_cast<LONG>(scans)));
  }
  placeResult(result.get(), placing);
}

// Works on the viewer's current spectrum and does nothing without one. The Placing is taken before
// the calculation, so the name and the remove choice are those in force at the start.
void ToolKit::IntegrateDifferentiateSpectrum(const std::string& code) {
  try {
    com::ComPtr<ISpectrumDataset> current = currentSpectrum();
    if (!current) return;
    const Placing placing = placingOf(current,
                                      code == "DS"   ? "(Diff)"
                                      : code == "IS" ? "(Int)"
                                                     : "",
                                      "You are about to Overwrite a spectrum named");
    com::ComPtr<ISpectrumDataset> result;
    if (ui::equalNoCase(code, "DS"))
      COM_CHECK(current->Differentiate(result.out()));
    else
      COM_CHECK(current->Integrate(result.out()));
    placeResult(result.get(), placing);
  } catch (...) { showErrorBox("IntegrateDifferentiateSpectrum", ErrorText::DescriptionOnly); }
}

void ToolKit::SmoothSpectrum() {
  try {
    com::ComPtr<ISpectrumDataset> current = currentSpectrum();
    if (!current) return;
    const Placing placing = placingOf(current, "(Smooth)", "You are about to Overwrite a smoothed spectrum named ");
    ToolParametersForm& panel = toolParameters();
    // The panel holds the full number of points, while Smooth gets half of it: 10 points give n =
    // 5. A half of 1 or less is raised to 1 and the box is set to 2 to match.
    LONG n = vb::CLng(panel.SmoothPoints() / 2.0);
    if (n <= 1) {
      panel.txtSmoothPts().setText("2");
      n = 1;
    }
    // Any style other than 0 needs a half of at least 4. With 6 points n is 3, so the box is set
    // to 8 and nothing is smoothed until the operator runs the tool again; style 0 accepts the
    // same 6 points.
    if (panel.SmoothStyle() != 0 && n < 4) {
      ui::msgBox("Smoothing points must be at least 8 for Savitsky-Golay", ui::vbInformation, "Message");
      panel.txtSmoothPts().setText("8");
      panel.txtSmoothPts().setFocus();
      return;
    }
    com::ComPtr<ISpectrumDataset> result;
    COM_CHECK(current->Smooth(static_cast<EnumSmoothType>(panel.SmoothStyle()), n, result.out()));
    placeResult(result.get(), placing);
  } catch (...) { showErrorBox("SmoothSpectrum", ErrorText::DescriptionOnly); }
}

}  // namespace viewer
