#include "ComptblDocuments.h"

#include <cmath>

namespace viewer::comptbl::test {
namespace {

// Reads a call's argument as an object of interface T, following a by-reference Variant to its
// value. Anything but an object, or a null one, gives null; a missing argument throws from at.
template <class T>
com::ComPtr<T> argument(std::vector<VARIANT*>& args, std::size_t i) {
  Variant value;
  COM_CHECK(VariantCopyInd(&value, args.at(i)));
  return value.type() == VT_DISPATCH && value.pdispVal ? com::ComPtr<IDispatch>(value.pdispVal).query<T>() : nullptr;
}

}  // namespace

StandInViewer::StandInViewer() : source_(com::make<ViewerEventSource>()) {
  dispatch_ = DispatchDouble::make(double_, static_cast<IDispatch*>(source_.get()));
  chartRef_ = DispatchDouble::make(chart_);
  chart_->member("Repaint", [this](auto&, WORD) {
    ++repaints;
    return Variant();
  });
  // doc and current are read at each call, so a test may set them after construction and the next
  // call sees them.
  double_->member("cdoc", [this](auto&, WORD) { return Variant(static_cast<IDispatch*>(doc.get())); });
  double_->member("CSpectrum", [this](auto&, WORD) { return Variant(static_cast<IDispatch*>(current.get())); });
  double_->member("ccycle", [](auto&, WORD) { return Variant(short(0)); });
  double_->member("scofield", [this](auto&, WORD) { return scofield; });
  double_->member("miGSControl", [this](auto&, WORD) { return Variant(chartRef_.get()); });
  // The shift is recorded as a double whatever number type came, and also when there is no current
  // spectrum to apply it to.
  double_->member("BeShift", [this](std::vector<VARIANT*>& args, WORD) {
    Variant shift;
    COM_CHECK(VariantCopyInd(&shift, args.at(0)));
    shifts.push_back(shift.changedTo(VT_R8).toDouble());
    if (current) COM_CHECK(current->put_BEShift(shifts.back()));
    return Variant();
  });
  double_->member("CurrentPeak", [this](std::vector<VARIANT*>& args, WORD) {
    currentPeak = argument<IPeak>(args, 0);
    return Variant();
  });
  double_->member("ResetElementList", [this](auto&, WORD) {
    ++resets;
    return Variant();
  });
  // The area is taken out of the group that is its parent, so it must belong to one when this is
  // called.
  double_->member("AreaRemoved", [](std::vector<VARIANT*>& args, WORD) {
    auto area = argument<IPeak>(args, 0);
    com::ComPtr<ICompositionGroup> group;
    COM_CHECK(area->get_Parent(group.out()));
    com::ComPtr<IPeakList> peaks;
    COM_CHECK(group->get_Peaks(peaks.out()));
    COM_CHECK(peaks->Remove(area.get()));
    return Variant();
  });
  // The same one level up: the group is removed from the dataset that is its parent.
  double_->member("CompRemoved", [](std::vector<VARIANT*>& args, WORD) {
    auto group = argument<ICompositionGroup>(args, 0);
    com::ComPtr<ISpectrumDataset> dataset;
    COM_CHECK(group->get_Parent(dataset.out()));
    com::ComPtr<ICompositionGroupCollection> groups;
    COM_CHECK(dataset->get_CompositionGroups(groups.out()));
    COM_CHECK(groups->Remove(group.get()));
    return Variant();
  });
}

com::ComPtr<ISpectrumDataset> makeDataset(IEDoc* doc, double lowBe, long points, bool scanned) {
  auto dataset = com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset");
  std::vector<LONG> counts(static_cast<std::size_t>(points));
  // Energies fall as the index grows. With lowBe 280 and 2600 points, index 0 is at 539.9 and
  // index 2599 at 280, so the peak at 532 is at index 79 and the one at 285 at index 2549.
  for (long i = 0; i < points; ++i) {
    // The first count is at the highest binding energy.
    const double be = lowBe + 0.1 * (points - 1 - i);
    // A background rising by 20 a point under two Gaussian peaks: about 53,580 counts at index 79
    // and 82,980 at index 2549. A range that covers neither energy gives little but the slope.
    counts[i] = 2000 + static_cast<LONG>(20 * i + 30000 * std::exp(-std::pow((be - 285.0) / 0.8, 2)) +
                                         50000 * std::exp(-std::pow((be - 532.0) / 0.9, 2)));
  }
  putProperty(dataset.get(), "Data", Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach()));
  COM_CHECK(dataset->put_LowBe(lowBe));
  COM_CHECK(dataset->put_DBe(0.1));
  COM_CHECK(dataset->put_DwellMs(100));
  COM_CHECK(dataset->put_NScans(10));
  COM_CHECK(dataset->put_DetWidth(2.5));
  COM_CHECK(dataset->put_IsScanned(scanned ? VARIANT_TRUE : VARIANT_FALSE));
  COM_CHECK(dataset->put_SensFactorExp(0.6));
  callMethod(getProperty(dataset.get(), "Properties").pdispVal, "Add", {Variant("SrcEnergy"), Variant(1486.6)});
  // Without a document the dataset stands alone and only the returned pointer leads to it.
  if (doc) callMethod(getProperty(doc, "Datasets").pdispVal, "Add", {Variant(static_cast<IDispatch*>(dataset.get()))});
  return dataset;
}

// The limits are point indexes but named by energy, so low is the largest index: 110, 80, 50 in
// the 2600 point dataset runs from 528.9 up to 534.9.
com::ComPtr<IPeak> measureArea(ISpectrumDataset* dataset, long low, long mid, long high) {
  com::ComPtr<IPeak> area;
  COM_CHECK(dataset->AddAreaPeak(low, mid, high, 1, static_cast<EnumBackgroundType>(1), VARIANT_FALSE, area.out()));
  return area;
}

// Adds a group marked as fitted, with one peak for each energy. {285.0, 286.5} gives P1 with area
// 1000 and P2 with area 2000; an empty list gives a group without peaks.
com::ComPtr<ICompositionGroup> fittedGroup(ISpectrumDataset* dataset, const std::vector<double>& energies) {
  auto group = com::createObject<ICompositionGroup>("Spectrel.CompositionGroup");
  COM_CHECK(group->put_WasFitted(VARIANT_TRUE));
  com::ComPtr<ICompositionGroupCollection> groups;
  COM_CHECK(dataset->get_CompositionGroups(groups.out()));
  COM_CHECK(groups->Add(group.get()));
  com::ComPtr<IPeakList> peaks;
  COM_CHECK(group->get_Peaks(peaks.out()));
  int n = 0;
  for (double be : energies) {
    auto peak = com::createObject<IPeak>("Spectrel.Peak");
    COM_CHECK(peak->put_Be(be));
    // n is raised here, before the name below uses it, so the area and the name carry the same
    // number.
    COM_CHECK(peak->put_Area(1000.0 * ++n));
    COM_CHECK(peak->put_Fwhm(1.1));
    COM_CHECK(peak->put_GaussPct(80));
    COM_CHECK(peak->put_AsymmPct(5));
    COM_CHECK(peak->put_SrcEnergy(1486.6));
    COM_CHECK(peak->put_SensitivityFactor(1.0));
    COM_CHECK(peak->put_DisplayName(com::Bstr("P" + std::to_string(n))));
    COM_CHECK(peaks->Add(peak.get()));
  }
  return group;
}

// Stores the line both as named properties and in the peak's own fields. The cross section goes to
// CrossSec and the sensitivity factor alike, and the row becomes text, 440 being stored as "440".
void assignLine(IPeak* peak, const Line& line) {
  auto properties = getProperty(peak, "Properties");
  callMethod(properties.pdispVal, "Add", {Variant("XPSLine"), Variant(line.name)});
  callMethod(properties.pdispVal, "Add", {Variant("AtomID"), Variant(line.atomId)});
  callMethod(properties.pdispVal, "Add", {Variant("CrossSec"), Variant(line.crossSection)});
  COM_CHECK(peak->put_ChemicalID(com::Bstr(std::to_string(line.row))));
  COM_CHECK(peak->put_SensitivityFactor(line.crossSection));
  COM_CHECK(peak->put_IsIncluded(VARIANT_TRUE));
}

}  // namespace viewer::comptbl::test
