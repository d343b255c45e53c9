/*
 * Builds depth profiles for tests: the cycles and the profile are fakes, while datasets, groups
 * and peaks come from the data-reduction library. makeProfile calls makeCycle for each cycle,
 * which calls makeDataset for each dataset. The report code then meets them through the same
 * interfaces as a real profile: enumeration for all items and Item for the first dataset.
 */
#include "tabulontesting/FakeDepthProfile.h"

#include "com/EnumVariant.h"

namespace tabulon::testing {

com::ComPtr<ISpectrumDataset> makeDataset(const DatasetValues& values) {
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  com::SafeArray counts = com::SafeArray::of(VT_I4, std::vector<LONG>{10, 40, 90, 40, 10});
  com::ComPtr<ISpectrumDataset> dataset;
  COM_CHECK(
      engine->CreateSpectrumDataset(282, 1, 5, values.scans, 100, 2, com::Bstr("made"), counts.get(), dataset.out()));
  COM_CHECK(dataset->put_Cycle(values.cycle));
  com::ComPtr<IPeak> areaPeak;
  // Adding an area peak is used here to obtain a composition group, its parent. The peak itself is
  // removed below, so that the list holds just the given peaks and the row counts in the tests
  // hold.
  COM_CHECK(dataset->AddAreaPeak(3, 2, 1, 1, BckLinear, VARIANT_FALSE, areaPeak.out()));
  com::ComPtr<ICompositionGroup> group;
  COM_CHECK(areaPeak->get_Parent(group.out()));
  com::ComPtr<IPeakList> list;
  COM_CHECK(group->get_Peaks(list.out()));
  COM_CHECK(list->Remove(areaPeak.get()));
  COM_CHECK(group->put_WasFitted(VARIANT_TRUE));
  for (const PeakValues& p : values.peaks) {
    auto peak = com::createObject<IPeak>("Spectrel.Peak");
    COM_CHECK(peak->put_DisplayName(com::Bstr(p.displayName)));
    COM_CHECK(peak->put_ChemicalID(com::Bstr(p.chemicalId)));
    COM_CHECK(peak->put_Be(p.be));
    COM_CHECK(peak->put_Fwhm(p.fwhm));
    COM_CHECK(peak->put_Height(p.height));
    COM_CHECK(peak->put_Area(p.area));
    COM_CHECK(peak->put_SensitivityFactor(p.sensitivityFactor));
    COM_CHECK(peak->put_SrcEnergy(p.srcEnergy));
    COM_CHECK(peak->put_SensFactorExp(p.sensFactorExp));
    COM_CHECK(peak->put_IsFitted(VARIANT_TRUE));
    COM_CHECK(list->Add(peak.get()));
  }
  return dataset;
}

com::ComPtr<IUnknown> TFakeItems::newEnum() {
  // Enumerates a snapshot of the items, taken when the enumerator is made.
  com::ComPtr<IUnknown> out;
  COM_CHECK(com::createSnapshotEnum(items, out.out()));
  return out;
}

com::ComPtr<ISpectrumDataset> TFakeItems::item(const VARIANT& Index) {
  // Accepts a 16-bit integer only, the type that finishTable passes; clearing `indexed` lets a
  // test make this step fail.
  if (!indexed || Index.vt != VT_I2 || Index.iVal != 1) com::fail("Item: no such dataset");
  return indexed;
}

void TFakeDepthProfile::reserved1() {}
void TFakeDepthProfile::reserved2() {}
void TFakeDepthProfile::reserved3() {}
void TFakeDepthProfile::reserved4() {}

com::ComPtr<IDispatch> TFakeDepthProfile::cycles() {
  if (failure) com::fail(*failure);
  // The cast settles which interface the IDispatch pointer is taken from.
  return com::ComPtr<IDispatch>(static_cast<IDepthProfileCycle*>(cycles_.get()));
}

com::ComPtr<TFakeItems> makeCycle(const std::vector<DatasetValues>& datasets) {
  auto cycle = com::make<TFakeItems>();
  for (const DatasetValues& values : datasets) {
    auto dataset = makeDataset(values);
    // Only the first dataset is indexed, so the cycle number in the title is that of the first
    // one.
    if (!cycle->indexed) cycle->indexed = dataset;
    cycle->items.emplace_back(dataset.get());
  }
  return cycle;
}

com::ComPtr<TFakeDepthProfile> makeProfile(const std::vector<std::vector<DatasetValues>>& cycles) {
  auto profile = com::make<TFakeDepthProfile>();
  // The temporary cycle lives to the end of the statement, long enough for the Variant to take its
  // own reference.
  for (const auto& datasets : cycles)
    profile->cycles_->items.emplace_back(static_cast<IDepthProfileCycle*>(makeCycle(datasets).get()));
  return profile;
}

}  // namespace tabulon::testing
