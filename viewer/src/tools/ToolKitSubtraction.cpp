// Satellite and background subtraction of the tool kit.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Access.h"
#include "ElementList.h"
#include "ErrorBox.h"
#include "OverlaySeries.h"
#include "StartupSettings.h"
#include "SpectrumPoints.h"
#include "ToolKit.h"
#include "ToolParametersForm.h"
#include "chart/Chart.h"
#include "ui/DialogService.h"
#include "vb/Conversions.h"
#include "vb/Errors.h"

namespace viewer {
namespace {

// Decimal places kept in the slope and intercept of the filter line.
constexpr LONG kFilterDigits = 6;

}  // namespace

// Works on a clone, so the current spectrum keeps its counts and every early return leaves it
// unchanged. The checks run from cheap to specific: already subtracted, no source, monochromator,
// filter settings. Only when all have passed is the clone subtracted and handed to placeResult.
void ToolKit::SatelliteSubtract() {
  try {
    auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
    com::ComPtr<ISpectrumDataset> current = currentSpectrum();
    if (!current) {
      ui::msgBox("No current spectrum available.", ui::vbInformation, "Message");
      return;
    }
    const ToolParametersForm& panel = toolParameters();
    const Placing placing =
        placingOf(current, "(SatSub)", "You are about to Overwrite a Satellite Subtracted  spectrum named ");
    const SHORT useCaptureValues = panel.UseCaptureValues();
    com::ComPtr<ISpectrumDataset> copy;
    COM_CHECK(current->Clone(copy.out()));
    auto clone = copy.query<ISpectrumDataset2>();
    if (!clone) com::fail(E_NOINTERFACE);
    if (flag(get(clone.get(), &ISpectrumDataset2::get_SatelliteSubtracted))) {
      ui::msgBox("Satellites have already been subtracted");
      return;
    }
    com::Bstr xrayType;
    COM_CHECK(clone->get_XRayType(xrayType.out()));
    // A text of nothing but spaces counts as no source, the same as an empty one.
    if (xrayType.str().find_first_not_of(' ') == std::string::npos) {
      ui::msgBox(
          "This spectrum carries no X-ray source, so its satellites are not known and cannot be subtracted. "
          "The satellite parameters of the source are stored with a spectrum when it is acquired; an imported "
          "spectrum or one made without them has none.",
          ui::vbInformation, "Message");
      return;
    }
    com::ComPtr<IXRaySatelliteGroup> group;
    COM_CHECK(engine->CreateSatelliteGroupFromString(xrayType.get(), group.out()));
    if (!GetFilterSpecification(group.get())) {
      ui::msgBox("Then spectra identifier indicates It was taken with a monochromator");
      return;
    }
    // With capture values in use the group keeps the filter it was created with from the
    // spectrum's own text. Only for 0 are the panel's transmissions written over it, and a failure
    // there stops before any subtraction.
    if (useCaptureValues == 0 && !UpdateFilterSpecification(group.get(), panel.TrnNearPk(), panel.TrnFarPk(),
                                                            panel.FilterOn() != 0, kFilterDigits)) {
      ui::msgBox("Can't update Satellite Subtraction specification");
      return;
    }
    COM_CHECK(clone->SubtractSatellites(group.get()));
    placeResult(clone.get(), placing);
  } catch (...) { showErrorBox("SatelliteSubtract", ErrorText::DescriptionOnly); }
}

// Reads one property and changes nothing: true means the filter mode is not the monochromator one,
// so there are satellites to subtract.
bool ToolKit::GetFilterSpecification(IXRaySatelliteGroup* group) {
  return get(group, &IXRaySatelliteGroup::get_filterMode) != FilterModeMono;
}

// Describes the transmission as a straight line over the satellite separation, m * separation + b,
// which passes through nearPk at the first satellite and farPk at the last.
bool ToolKit::UpdateFilterSpecification(IXRaySatelliteGroup* group, double nearPk, double farPk, bool filterOn,
                                        LONG digits) {
  try {
    const LONG count = get(group, &IXRaySatelliteGroup::get_Count);
    // Stops here because the first and last satellites are read next, and an empty group has
    // neither.
    if (count == 0) {
      ui::msgBox("No satellite parameter were stored with spectrum.");
      return false;
    }
    auto separation = [&](LONG index) {
      // Items are numbered from 1, so the last one has the index count.
      com::ComPtr<IXraySatellite> satellite;
      COM_CHECK(group->get_Item(com::Variant(index), satellite.out()));
      return get(satellite.get(), &IXraySatellite::get_Separation);
    };
    const double first = separation(1);
    const double last = separation(count);
    double m = 0;
    double b = nearPk;
    // One satellite, or a last one no farther than the first, gives no usable slope, so the line
    // stays flat at nearPk.
    if (last - first > 0) {
      // Separations 10 and 50 with transmissions 0.9 and 0.5 give m = -0.4 / 40 = -0.01 and b =
      // 0.5 + 0.5 = 1, and at 10 the line is back at 0.9. The intercept uses the rounded slope,
      // which keeps rounding errors smallest at the far satellite.
      m = vb::Round((farPk - nearPk) / (last - first), digits);
      b = vb::Round(farPk - m * last, digits);
    }
    // The coefficients are written even when the filter is off; the mode says whether they are
    // meant to count.
    COM_CHECK(group->put_filterMode(filterOn ? FilterModeAdjust : FilterModeNone));
    COM_CHECK(group->put_FilterCoefm(m));
    COM_CHECK(group->put_FilterCoefb(b));
    return true;
  } catch (...) {
    ui::msgBox("The Filter specification could not be updated");
    return false;
  }
}

// The points are worked on in a copy of 64-bit counts and written back only when every step
// succeeded, so that a failure leaves the spectrum as it was.
void ToolKit::SubtractBackground() {
  try {
    if (!datalink_) return;
    const SHORT type = get(datalink_.get(), &_Dlink::get_bgtype);
    if (type == 0) return;
    com::ComPtr<ISpectrumDataset> current = currentSpectrum();
    if (!current) vb::raise(vb::kObjectNotSet);
    const LONG high = indexOf(current.get(), get(datalink_.get(), &_Dlink::get_DataX));
    const LONG low = indexOf(current.get(), get(datalink_.get(), &_Dlink::get_DataDX));
    // A peak from the element list is used if that window is loaded and has one; otherwise an area
    // peak is added between the two limits with the chosen background type.
    ElementListWindow* elementList = loadedElementList();
    com::ComPtr<IPeak> listed = elementList ? elementList->pk() : nullptr;
    if (listed) {
      backgroundPeak_ = listed;
    } else {
      // Cleared first, so that a failed AddAreaPeak does not leave the peak of an earlier run in
      // the member.
      backgroundPeak_ = nullptr;
      COM_CHECK(current->AddAreaPeak(low, low, high, readEndPointAvg(), static_cast<EnumBackgroundType>(type), 0,
                                     backgroundPeak_.out()));
    }
    // The background curve belongs to the composition group, which is reached as the parent of the
    // peak.
    com::ComPtr<IDispatch> parent = getObject(backgroundPeak_.get(), &IPeak::get_Parent);
    auto group = parent.query<ICompositionGroup>();
    if (!group) vb::raise(vb::kObjectNotSet);
    com::Variant values;
    COM_CHECK(group->get_BackgroundYValues(&values));
    const std::vector<double> background = numbersOf(values);
    // The two limits may come in either order, so the loops below use the sorted pair.
    const LONG lo = std::min(high, low);
    const LONG hi = std::max(high, low);

    const LONG npts = get(current.get(), &ISpectrumDataset::get_Npts);
    // Subtracting can go below zero and raising the points again can go past 32 bits, so the work
    // is done in 64 bits and the range is checked once before writing.
    std::vector<std::int64_t> points(static_cast<std::size_t>(npts));
    for (LONG i = 0; i < npts; ++i) {
      LONG count = 0;
      COM_CHECK(current->get_DPoint(i, &count));
      points[static_cast<std::size_t>(i)] = count;
    }
    // The curve holds one value per point counted from lo, so it needs at least hi - lo of them.
    // Limits of 20 and 50 need 30 values, and point 20 uses the first. With equal limits nothing
    // is read from it.
    if (hi > lo && background.size() < static_cast<std::size_t>(hi - lo)) vb::raise(vb::kSubscriptOutOfRange);
    for (LONG i = lo; i < hi; ++i)
      points[static_cast<std::size_t>(i)] -= static_cast<std::int64_t>(background[static_cast<std::size_t>(i - lo)]);
    const std::int64_t atLow = points[static_cast<std::size_t>(lo)];
    for (LONG i = 0; i < lo; ++i) points[static_cast<std::size_t>(i)] -= atLow;
    const std::int64_t atHigh = points[static_cast<std::size_t>(hi)];
    for (LONG i = hi + 1; i < npts; ++i) points[static_cast<std::size_t>(i)] -= atHigh;
    // Counts may not end below zero, so a negative minimum lifts the whole spectrum: with a lowest
    // point of -40 every point gains 40 and the lowest becomes 0. A minimum above zero is left
    // alone.
    const std::int64_t lowest = *std::min_element(points.begin(), points.end());
    if (lowest < 0)
      for (std::int64_t& point : points) point -= lowest;
    // Checked ahead of the first put_DPoint, because an overflow found halfway would leave the
    // spectrum partly written.
    if (*std::max_element(points.begin(), points.end()) > INT32_MAX) vb::raise(vb::kOverflow);
    for (LONG i = 0; i < npts; ++i)
      COM_CHECK(current->put_DPoint(i, static_cast<LONG>(points[static_cast<std::size_t>(i)])));

    com::callMethod(bindingOf(current.get()).get(), "DataUpdate");
    if (chart_) chart_->repaint();
    // The test reads the spectrum back after writing, so the new counts are already in place when
    // the message appears.
    if (!TouchingZero(current.get()))
      ui::msgBox("Subtracting background failed. No points are at zero.", ui::vbCritical, "Message");
  } catch (...) { showErrorBox("SubtractBackground", ErrorText::DescriptionOnly); }
}

// Stops at the first zero count. A spectrum without points gives false, and so does a read error
// after its own box.
bool ToolKit::TouchingZero(ISpectrumDataset* dataset) {
  try {
    const LONG npts = get(dataset, &ISpectrumDataset::get_Npts);
    for (LONG i = 0; i < npts; ++i) {
      LONG count = 0;
      COM_CHECK(dataset->get_DPoint(i, &count));
      if (count == 0) return true;
    }
    return false;
  } catch (...) {
    showErrorBox("TouchingZero", ErrorText::DescriptionOnly);
    return false;
  }
}

}  // namespace viewer
