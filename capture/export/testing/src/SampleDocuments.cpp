/*
 * Builds small documents for the export tests through the registered COM classes, so the exports
 * meet the same objects as in the program. A test makes a document, adds datasets to it, and then
 * adds area or fitted groups to a dataset. Each step returns the object it made, ready for the
 * next one. Every data model call is wrapped in COM_CHECK, so a failing one is not passed over.
 * The last two functions read a group's background back for comparison.
 */
#include "vornexporttesting/SampleDocuments.h"

namespace vornexport::testing {
namespace {

// Detach hands the array over to the variant, so it has a single owner and is not freed twice.
com::Variant longs(const std::vector<LONG>& values) {
  return com::Variant::fromArray(com::SafeArray::of(VT_I4, values).Detach());
}

std::vector<double> doubles(const com::Variant& array) {
  com::SafeArray copy;
  // The argument is const, so a copy gives up its array to the SafeArray, which then owns it.
  com::Variant value = array;
  copy = com::SafeArray(value.Detach().parray);
  std::vector<double> out;
  // Both bounds are inclusive and the lower one is not assumed to be 0. An array whose upper bound
  // lies below its lower one gives an empty vector.
  for (LONG i = copy.lbound(); i <= copy.ubound(); ++i) out.push_back(copy.variantAt(i).toDouble());
  return out;
}

}  // namespace

com::ComPtr<IEDoc> makeDocument(const std::string& path, const std::string& description) {
  auto doc = com::createObject<IEDoc>("Spectrel.EDoc");
  COM_CHECK(doc->put_DocPath(com::Bstr(path)));
  COM_CHECK(doc->put_DocDescription(com::Bstr(description)));
  return doc;
}

com::ComPtr<ISpectrumDataset> addDataset(IEDoc* doc, const DatasetSpec& spec) {
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  // The counts run from high energy to low although the spec gives the low end: with lowBe 280,
  // step 0.5 and counts 10, 20, 30, the 10 belongs to 281 eV and the 30 to 280 eV.
  com::SafeArray counts = com::SafeArray::of(VT_I4, spec.counts);
  com::ComPtr<ISpectrumDataset> dataset;
  // The number of points is taken from the counts, so a spec cannot state one that disagrees with
  // them.
  COM_CHECK(engine->CreateSpectrumDataset(spec.lowBe, spec.step, static_cast<LONG>(spec.counts.size()), spec.scans,
                                          spec.dwellMs, spec.resolution, com::Bstr("made"), counts.get(),
                                          dataset.out()));
  COM_CHECK(dataset->put_Name(com::Bstr(spec.name)));
  COM_CHECK(dataset->put_Region(com::Bstr(spec.region)));
  COM_CHECK(dataset->put_Method(com::Bstr(spec.method)));
  COM_CHECK(dataset->put_SpotSize(spec.spotSize));
  COM_CHECK(dataset->put_Visible(spec.visible ? VARIANT_TRUE : VARIANT_FALSE));
  COM_CHECK(dataset->put_Cycle(spec.cycle));
  COM_CHECK(dataset->put_GroupID(spec.groupId));
  COM_CHECK(dataset->put_IsScanned(spec.scanned ? VARIANT_TRUE : VARIANT_FALSE));
  COM_CHECK(dataset->put_DetWidth(spec.detectorWidth));
  COM_CHECK(dataset->put_FGeV(spec.floodGun));
  COM_CHECK(dataset->put_SensFactorExp(spec.sensFactorExp));
  COM_CHECK(dataset->put_EndTime(spec.endTime));
  COM_CHECK(dataset->put_Comment(com::Bstr(spec.comment)));
  COM_CHECK(dataset->put_SOperator(com::Bstr(spec.operatorName)));
  COM_CHECK(dataset->put_ExperimentName(com::Bstr(spec.experiment)));
  COM_CHECK(dataset->put_ProjectName(com::Bstr(spec.project)));
  // Without a time the property is not added at all, which lets tests cover a dataset that lacks
  // it.
  if (spec.etchTime) {
    com::ComPtr<IPropertyList> properties;
    COM_CHECK(dataset->get_Properties(properties.out()));
    COM_CHECK(properties->Add(com::Bstr("EtchTime"), com::Variant::fromDate(*spec.etchTime)));
  }
  com::ComPtr<IDatasetCollection> datasets;
  COM_CHECK(doc->get_Datasets(datasets.out()));
  // The dataset is added once its fields are set; the pointer returned lets the caller add groups
  // to it.
  COM_CHECK(datasets->Add(dataset.get()));
  return dataset;
}

// The group is not created directly: adding an area peak yields one, and it is fetched as the
// peak's parent. Energies fall with the index, so high is the smaller number. For high 2 and low 5
// the middle index is 7 / 2 = 3 by integer division.
com::ComPtr<ICompositionGroup> addAreaGroup(ISpectrumDataset* dataset, LONG high, LONG low) {
  com::ComPtr<IPeak> peak;
  COM_CHECK(dataset->AddAreaPeak(low, (low + high) / 2, high, 1, BckLinear, VARIANT_FALSE, peak.out()));
  com::ComPtr<ICompositionGroup> group;
  COM_CHECK(peak->get_Parent(group.out()));
  return group;
}

com::ComPtr<ICompositionGroup> addFittedGroup(ISpectrumDataset* dataset, LONG high, LONG low,
                                              const std::vector<LONG>& composite, const std::vector<PeakSpec>& peaks) {
  auto group = addAreaGroup(dataset, high, low);
  com::ComPtr<IPeakList> list;
  COM_CHECK(group->get_Peaks(list.out()));
  // The area peak only served to create the group. It is removed so that the list holds just the
  // peaks the test asks for.
  com::ComPtr<IPeak> area;
  COM_CHECK(list->get_Item(1, area.out()));
  COM_CHECK(list->Remove(area.get()));
  COM_CHECK(group->put_WasFitted(VARIANT_TRUE));
  // The composite needs one value for each point from high to low, so 2 to 5 takes four.
  COM_CHECK(group->put_CompositeArray(longs(composite)));
  for (const PeakSpec& spec : peaks) {
    auto peak = com::createObject<IPeak>("Spectrel.Peak");
    COM_CHECK(peak->put_DisplayName(com::Bstr(spec.displayName)));
    COM_CHECK(peak->put_ChemicalID(com::Bstr(spec.chemicalId)));
    // An empty envelope marks the peak as not fitted and leaves its envelope array unset, the case
    // in which the spreadsheet export stops the group.
    COM_CHECK(peak->put_IsFitted(spec.envelope.empty() ? VARIANT_FALSE : VARIANT_TRUE));
    if (!spec.envelope.empty()) COM_CHECK(peak->put_EnvelopeArray(longs(spec.envelope)));
    COM_CHECK(list->Add(peak.get()));
  }
  return group;
}

// Taken from the data model and not computed here, so a test compares the export with what the
// model itself reports.
std::vector<double> backgroundOf(ICompositionGroup* group) {
  com::Variant values;
  COM_CHECK(group->get_BackgroundYValues(&values));
  return doubles(values);
}

std::vector<double> energiesOf(ICompositionGroup* group) {
  com::Variant values;
  COM_CHECK(group->get_BackgroundXValues(&values));
  return doubles(values);
}

}  // namespace vornexport::testing
