// The alignment commands of the tool kit (by key, panel button and pop-up item), resampling,
// and the display settings kept while an add or subtract tool runs.
#include <cmath>

#include "Access.h"
#include "Defaults.h"
#include "ErrorBox.h"
#include "ResampleForm.h"
#include "SettingsSnapshots.h"
#include "SpectrumPoints.h"
#include "StartupSettings.h"
#include "ToolKit.h"
#include "chart/Chart.h"
#include "ui/DialogService.h"
#include "ui/PopupMenuAutomation.h"
#include "vb/Conversions.h"
#include "vb/Errors.h"

namespace viewer {
namespace {

enum Key : SHORT {
  kLeft = 37,
  kUp = 38,
  kRight = 39,
  kDown = 40,
  kA = 65,
  kC = 67,
  kX = 88,
  kY = 89,
  kF5 = 116,
  kF6 = 117,
  kF10 = 121
};
// The shift state is compared with this as a whole, so a combination of Shift with another
// modifier does not match it.
constexpr SHORT kShiftAlone = 1;

// A point index the data model reads; beyond the spectrum it is an error, not a guess.
LONG checkedIndex(ISpectrumDataset* spec, LONG index) {
  // Valid indexes run from 0 to Npts - 1: with 100 points 99 passes and 100 raises. An empty
  // spectrum refuses every index.
  if (index < 0 || index >= get(spec, &ISpectrumDataset::get_Npts)) vb::raise(vb::kSubscriptOutOfRange);
  return index;
}

// The dataset and its chart binding each hold a visibility, so both are written to keep them in
// step. DataUpdate comes last, when Visible and SVisible are already set.
void setShown(ISpectrumDataset* dataset, bool shown) {
  COM_CHECK(dataset->put_Visible(shown ? VARIANT_TRUE : VARIANT_FALSE));
  const auto binding = bindingOf(dataset);
  com::putProperty(binding.get(), "Visible", com::Variant(shown));
  com::putProperty(binding.get(), "SVisible", com::Variant(shown));
  com::callMethod(binding.get(), "DataUpdate", {});
}

std::string numberText(double value) { return vb::CStr(value); }

}  // namespace

// The numbers passed to grossAlignCommand are the same ones the pop-up items use as their index,
// so key and menu reach the same case in GrossAlign. The letter keys act only with Shift alone,
// while the arrow keys hand the shift state on to Nudge, which chooses between offset and scale by
// it.
void ToolKit::Keydown(SHORT& keycode, SHORT& shift) {
  switch (keycode) {
    case kF5: DisplaySpectra(); break;
    case kF6: grossAlignCommand(5); break;
    case kX:
      if (shift == kShiftAlone) grossAlignCommand(6);
      break;
    case kY:
      if (shift == kShiftAlone) grossAlignCommand(7);
      break;
    case kA:
      if (shift == kShiftAlone) grossAlignCommand(8);
      break;
    case kC:
      if (shift == kShiftAlone) CenterMarkers();
      break;
    case kLeft:
    case kUp:
    case kRight:
    case kDown: Nudge(shift, keycode); break;
    case kF10: executeCommand(); break;
    default: break;
  }
}

void ToolKit::setPopDualMode(IDispatch* menu) {
  popDualMode_ = menu;
  // The lambda holds this and the connection has no receiver object, so Qt does not end it when
  // the tool kit goes away. Its handle is therefore kept in connections_.
  if (ui::PopupMenu* popup = ui::popupMenuOf(menu))
    connections_.push_back(
        QObject::connect(popup, &ui::PopupMenu::chosen, [this](int index) { menuItemClicked(index); }));
}

// Items 5 to 8 pass their index straight on as the shift type, so the menu order and the cases of
// GrossAlign must change together. Items 0 and 1 do nothing, and an index without a case, such as
// 2 or 4, ends in the message.
void ToolKit::menuItemClicked(int index) noexcept {
  switch (index) {
    case 0:
    case 1: break;
    case 3: DisplaySpectra(); break;
    case 5:
    case 6:
    case 7:
    case 8: grossAlignCommand(index); break;
    case 10: executeCommand(); break;
    // An exception leaving a noexcept function would end the program, so even a failure of the
    // message box is swallowed.
    default: try { ui::msgBox("Unknown Item type", ui::vbCritical, "Fatal Error");
      } catch (...) {}
  }
}

// Turns every failure of GrossAlign into an error box, which lets the noexcept menu handler and
// the key handler call it without a try of their own.
void ToolKit::grossAlignCommand(int shiftType) noexcept {
  try {
    GrossAlign(shiftType);
  } catch (...) { showErrorBox("GrossAlign"); }
}

// Each change is computed first and written after, so that a failure leaves the secondary
// as it was.
void ToolKit::GrossAlign(int shiftType) {
  if (!primarySpec_ || !secondarySpec_) return;
  ISpectrumDataset* primary = primarySpec_.get();
  ISpectrumDataset* secondary = secondarySpec_.get();
  // These are the distances that bring the secondary marker onto the primary one. With the primary
  // marker at 285.0 and the secondary at 283.5, dX is 1.5.
  const double dX = priMarker_->Be - secMarker_->Be;
  const double dY = priMarker_->cnts - secMarker_->cnts;
  switch (shiftType) {
    case 5: {
      // AlignSpectrum takes the address of a pointer, so it gets a local one and cannot replace
      // the pointer held by secondarySpec_.
      ISpectrumDataset* changing = secondary;
      COM_CHECK(primary->AlignSpectrum(priMarker_->Be, yMarker_->Be, &changing));
      break;
    }
    case 6:
      // The distance is added to the shift already in force, so repeated alignments accumulate.
      // The marker moves only once the spectrum has taken the new shift.
      COM_CHECK(secondary->put_XShift(get(secondary, &ISpectrumDataset::get_XShift) + dX));
      secMarker_->Be += dX;
      break;
    case 7:
      COM_CHECK(secondary->put_YOffset(get(secondary, &ISpectrumDataset::get_YOffset) + dY));
      secMarker_->cnts += dY;
      yMarker_->cnts += dY;
      break;
    case 8: {
      // Index 1 stands for the counts at the vertical line and index 2 for those at each
      // spectrum's own marker. Raw counts are used because the scale and offset found here replace
      // the earlier ones instead of adding to them.
      const double p1 = rawCount(primary, indexOf(primary, yMarker_->Be));
      const double s1 = rawCount(secondary, checkedIndex(secondary, tIndexOf(secondary, yMarker_->Be)));
      const double p2 = rawCount(primary, indexOf(primary, priMarker_->Be));
      const double s2 = rawCount(secondary, checkedIndex(secondary, tIndexOf(secondary, secMarker_->Be)));
      if (s2 == 0) vb::raise(vb::kDivisionByZero);
      double scale = 0, offset = 0;
      // The rise from s1 to s2 must reach three times the square root of s2 before two points are
      // used. With s2 = 100 and s1 = 80 the rise of 20 is below 30, so only the marker point is
      // matched, with no offset. A falling pair also lands here.
      if (3 * std::sqrt(std::abs(s2)) > s2 - s1) {
        scale = p2 / s2;
      } else {
        // The rise is above zero in this branch, so the division is defined. The offset applies
        // before the scale: p1 = 100, p2 = 900, s1 = 200, s2 = 600 give scale 2 and offset 450 -
        // 600 = -150, and then (200 - 150) * 2 = 100 and (600 - 150) * 2 = 900.
        scale = (p2 - p1) / (s2 - s1);
        // Equal primary counts at both places give a scale of 0, which would flatten the secondary
        // and cannot divide p2 below.
        if (scale == 0) vb::raise(vb::kDivisionByZero);
        offset = p2 / scale - s2;
      }
      COM_CHECK(secondary->put_YScale(scale));
      COM_CHECK(secondary->put_YOffset(offset));
      break;
    }
    // An unknown type changes nothing, so it also skips the refresh.
    default: return;
  }
  secondaryChanged();
}

// Needs a secondary spectrum; both callers have checked for one before they get here.
void ToolKit::secondaryChanged() {
  com::callMethod(bindingOf(secondarySpec_.get()).get(), "DataUpdate", {});
  COM_CHECK(viewer()->UpdateDocList());
}

// Moves the secondary by the step typed in the resample form. Left and Right change XShift
// whatever the shift state is; Up and Down change YOffset without Shift and YScale with Shift
// alone. False means that no alignment is running or that an error was shown.
bool ToolKit::Nudge(SHORT shift, SHORT keycode) {
  try {
    if (!inAlignment_) return false;
    ResampleForm& steps = resampleForm();
    ISpectrumDataset* secondary = secondarySpec_.get();
    if (!secondary) vb::raise(vb::kObjectNotSet);
    auto step = [&](QLineEdit& box, bool negated) {
      // The text is converted before anything is written, so a step that is not a number leaves
      // the spectrum untouched.
      const double value = vb::CDbl(box.text().toStdString());
      return negated ? -value : value;
    };
    if (keycode == kLeft || keycode == kRight) {
      // Left adds the step and Right subtracts it: a step of 0.1 changes XShift by +0.1 or -0.1.
      // The marker takes the same change so that it stays on its point.
      const double dx = step(steps.txtXOffset(), keycode == kRight);
      COM_CHECK(secondary->put_XShift(get(secondary, &ISpectrumDataset::get_XShift) + dx));
      secMarker_->Be += dx;
    } else if (shift == 0) {
      const double dy = step(steps.txtYOffset(), keycode == kDown);
      COM_CHECK(secondary->put_YOffset(get(secondary, &ISpectrumDataset::get_YOffset) + dy));
      secMarker_->cnts += dy;
    } else if (shift == kShiftAlone) {
      const double ds = step(steps.txtYScale(), keycode == kDown);
      COM_CHECK(secondary->put_YScale(get(secondary, &ISpectrumDataset::get_YScale) + ds));
    }
    secondaryChanged();
    repaint();
    return true;
  } catch (...) {
    showErrorBox("Nudge");
    return false;
  }
}

// Toggles between showing only the two spectra being aligned and the display as it was before.
bool ToolKit::DisplaySpectra() {
  try {
    spectraHidden_ = !spectraHidden_;
    const auto control = viewer();
    auto datasets = getObject(getObject(control.get(), &_ViewCtl::get_cdoc).get(), &IEDoc::get_Datasets);
    if (spectraHidden_) {
      // One character is kept for each dataset in collection order: shown, shown, hidden gives
      // "110". The showing branch matches them by position, so the order of the collection must
      // not change in between.
      savedVisibility_.clear();
      for (LONG i = 1, count = countOf(datasets.get()); i <= count; ++i) {
        auto dataset = itemOf<ISpectrumDataset>(datasets.get(), i);
        // A binding whose Visible is Empty or Null counts as hidden, since such a value is not
        // converted.
        const com::Variant shown = com::getProperty(bindingOf(dataset.get()).get(), "Visible");
        savedVisibility_ += !shown.isEmpty() && !shown.isNull() && shown.toBool() ? '1' : '0';
        if (dataset != primarySpec_ && dataset != secondarySpec_) setShown(dataset.get(), false);
      }
    } else {
      // The string counts from 0 and the collection from 1, hence i + 1.
      for (std::size_t i = 0; i < savedVisibility_.size(); ++i)
        setShown(itemOf<ISpectrumDataset>(datasets.get(), LONG(i + 1)).get(), savedVisibility_[i] == '1');
    }
    COM_CHECK(control->UPDateSpecList());
    COM_CHECK(control->UpdateDocList());
    repaint();
    return true;
  } catch (...) {
    showErrorBox("DisplaySpectra");
    return false;
  }
}

bool ToolKit::CenterMarkers() {
  try {
    for (AlignMarker* marker : {priMarker_.get(), secMarker_.get(), yMarker_.get()}) {
      // Each marker is centred on its own spectrum, so a marker without one is an error.
      if (!marker->Spec) vb::raise(vb::kObjectNotSet);
      marker->Be = get(marker->Spec.get(), &ISpectrumDataset::get_CenterBE);
    }
    repaint();
    return true;
  } catch (...) {
    showErrorBox("CenterMarkers", ErrorText::DescriptionOnly);
    return false;
  }
}

bool ToolKit::Anchored() {
  try {
    const auto current = currentSpectrum();
    if (!current) vb::raise(vb::kObjectNotSet);
    // The three numbers are joined as text, and only shift 0, offset 0 and scale 1 give "001". A
    // shift of 1.5 would give "1.501".
    const std::string joined = numberText(get(current.get(), &ISpectrumDataset::get_XShift)) +
                               numberText(get(current.get(), &ISpectrumDataset::get_YOffset)) +
                               numberText(get(current.get(), &ISpectrumDataset::get_YScale));
    if (joined == "001") return true;
    ui::msgBox("Primary spectrum must be anchored", ui::vbInformation, "Message");
    return false;
  } catch (...) {
    showErrorBox("Anchored");
    return false;
  }
}

// The values are compared for exact equality, with no tolerance. A property that cannot be read
// counts as a difference, after its error box.
bool ToolKit::SimiliarSpecs(ISpectrumDataset* first, ISpectrumDataset* second) {
  try {
    return get(first, &ISpectrumDataset::get_IsScanned) == get(second, &ISpectrumDataset::get_IsScanned) &&
           get(first, &ISpectrumDataset::get_FGeV) == get(second, &ISpectrumDataset::get_FGeV) &&
           get(first, &ISpectrumDataset::get_SpotSize) == get(second, &ISpectrumDataset::get_SpotSize) &&
           get(first, &ISpectrumDataset::get_DwellMs) == get(second, &ISpectrumDataset::get_DwellMs) &&
           get(first, &ISpectrumDataset::get_Resolution) == get(second, &ISpectrumDataset::get_Resolution);
  } catch (...) {
    showErrorBox("SimiliarSpecs", ErrorText::DescriptionOnly);
    return false;
  }
}

// Returns the spectrum to go on with: the secondary itself when the setting is "0", a resampled
// one when it is "1", and null when the tool cannot proceed. Callers must test for null.
com::ComPtr<ISpectrumDataset> ToolKit::ResampleSecondary(ISpectrumDataset* primary, ISpectrumDataset* secondary) {
  try {
    if (!primary || !secondary) return nullptr;
    if (get(primary, &ISpectrumDataset::get_IsScanned) != get(secondary, &ISpectrumDataset::get_IsScanned)) {
      ui::msgBox("Both spectra must be scanned or unscanned");
      return nullptr;
    }
    std::string how = readSetting("Resample");
    // The first use stores the default, so later runs find the setting present.
    if (how.empty()) {
      writeSetting("Resample", "1");
      how = "1";
    }
    if (how == "0") return secondary;
    if (how != "1") return nullptr;
    com::ComPtr<ISpectrumDataset> resampled;
    // The primary's start and step are handed over so that the points of both spectra can be
    // paired.
    COM_CHECK(secondary->ResampleSpectrum(get(primary, &ISpectrumDataset::get_LowBe),
                                          get(primary, &ISpectrumDataset::get_DBe), VARIANT_TRUE, resampled.out()));
    // This test comes before the secondary is detached, so a refused result leaves the original in
    // the display.
    if (!SimiliarSpecs(primary, resampled.get())) {
      ui::msgBox("Primary and secondary spectra must be similiar", ui::vbExclamation, "Resampling error");
      return nullptr;
    }
    detach(secondary);
    COM_CHECK(getObject(specDoc_.get(), &IEDoc::get_Datasets)->Add(resampled.get()));
    const auto control = viewer();
    com::Variant ignored;
    COM_CHECK(control->HookupSpec(&ignored));
    COM_CHECK(control->putref_CSpectrum(resampled.get()));
    COM_CHECK(control->UpdateDocList());
    return resampled;
  } catch (...) {
    showErrorBox("ResampleSecondary", ErrorText::DescriptionOnly);
    return nullptr;
  }
}

// Only an empty text gives true; the result is false after a shift was applied as well as without
// a primary. There is no try here, so a text that is not a number raises to the caller.
bool ToolKit::BeshiftboxValidate(const std::string& text) {
  if (text.empty()) return true;
  if (!primarySpec_) return false;
  COM_CHECK(primarySpec_->put_BEShift(vb::CDbl(text)));
  com::callMethod(bindingOf(primarySpec_.get()).get(), "DataUpdate", {});
  repaint();
  return false;
}

bool ToolKit::SaveRestoreSettings(IEDoc* doc, bool save) {
  if (save) {
    snapshots_->save(doc);
    return true;
  }
  // Saving reports true once it returns, while restoring passes on the answer of the snapshots.
  return snapshots_->restore(doc);
}

bool ToolKit::Undo() {
  try {
    // Markers and the leftover region go first, so that the list is rebuilt from the restored
    // settings without them.
    for (AlignMarker* marker : {priMarker_.get(), secMarker_.get(), yMarker_.get()}) marker->Visible = false;
    if (const auto stray = RegionExists("Regn0")) detach(stray.get());
    if (specDoc_) SaveRestoreSettings(specDoc_.get(), false);
    COM_CHECK(viewer()->UpdateDocList());
    repaint();
    return true;
  } catch (...) {
    showErrorBox("Undo", ErrorText::DescriptionOnly);
    return false;
  }
}

}  // namespace viewer
