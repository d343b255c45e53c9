/*
 * Turns one region of a parsed Zuzivi file into a spectrum dataset, together with the peaks listed
 * in its composition table. BuildRegionDataset checks the energy range and the counts before it
 * asks the engine for a dataset, then fills in the remaining fields, imports the table and adds
 * the result to the document at the very end. Bad region values raise an error that ends the
 * import, while table rows that do not parse or yield no peak are skipped. Start and end times
 * come from the region first and from the document otherwise.
 */
#include "RegionDataset.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "DataReductionEngineImpl.h"
#include "spectrelcore/Satellites.h"
#include "spectrelcore/ZuziviFile.h"
#include "ZuziviImport.h"

namespace spectrel::zuzivi_import {
namespace {

// A double holds both limits exactly, so values can be tested in floating point before the cast to
// LONG, which is undefined for a value out of range.
constexpr double kLongMin = std::numeric_limits<LONG>::min();
constexpr double kLongMax = std::numeric_limits<LONG>::max();

// A label's height over counts near the 32-bit limits stays at the limit.
LONG labelHeight(double factor, LONG counts) {
  // With a factor of 1.05, 2,000,000,000 counts give 2,100,000,000, which fits, while
  // 2,100,000,000 counts would give 2,205,000,000 and are held at 2,147,483,647.
  return static_cast<LONG>(std::clamp(factor * counts, kLongMin, kLongMax));
}

// The scan count of a region measured without scanning, for the time it counted.
LONG unscannedScans(const std::string& timeTotal, LONG dwellMs) {
  // A missing time or dwell counts as one scan, which also keeps the division below away from
  // zero.
  if (timeTotal.empty() || dwellMs <= 0) return 1;
  // The total is in seconds and the dwell in milliseconds: 60 s at 100 ms give 60 * 1000 / 100 =
  // 600 scans.
  const double scans = RealValue(timeTotal) * 1000 / dwellMs;
  // The bounds are one wider than the type because the cast cuts off the fraction, so 2147483647.5
  // still fits. Written as a negation, the test also refuses NaN, for which both comparisons are
  // false.
  if (!(scans > kLongMin - 1 && scans < kLongMax + 1))
    throw SpectrelError("Zuzivi Import: Inconsistent spectrum parameters");
  return static_cast<LONG>(scans);
}

// Old "xrays" codes as sources of the type library.
EnumXraySources sourceOfXrays(LONG code) {
  // Codes outside 1 to 5, zero and negative ones included, end up as SrcHeII, so an unknown code
  // does not stop the import here.
  switch (code) {
    case 1:
    case 2: return SrcMono;
    case 3: return SrcAl;
    case 4: return SrcTi;
    case 5: return SrcMg;
    default: return SrcHeII;
  }
}

// The data array block: the last of the found block's siblings, stepping back over text blocks.
const DataControlBlock& dataArrayOf(const DataControlBlock& region) {
  // FindBlock just leads to the right chain of siblings. For an array, a second array and a text
  // block, the walk runs to the text block and steps back to the second array.
  DataControlBlock* found = region.firstChild ? region.firstChild->FindBlock("data=Data Array") : nullptr;
  if (!found) throw SpectrelError("Zuzivi Import: Unable to find data tag");
  while (found->next) found = found->next.get();
  while (found->type == BlockType::Text && found->prev) found = found->prev;
  return *found;
}

// The initial values serve an import without a document. The cycle has to remain readable as a
// number, since it goes through IntegerValue later.
struct DocumentValues {
  std::string name, description, finis, start, cycle = "1", oper = "Unknown";
};

DocumentValues valuesOf(IEDoc* doc) {
  DocumentValues values;
  if (!doc) return values;
  com::Bstr text;
  COM_CHECK(doc->get_DocName(text.out()));
  values.name = std::string(text.view());
  COM_CHECK(doc->get_DocDescription(text.out()));
  values.description = std::string(text.view());
  com::ComPtr<IPropertyList> properties;
  COM_CHECK(doc->get_Properties(properties.out()));
  values.finis = PropertyText(properties, "finis", "");
  values.start = PropertyText(properties, "start", "");
  values.cycle = PropertyText(properties, "etch_cycle", "1");
  values.oper = PropertyText(properties, "oper", "Unknown");
  return values;
}

std::string valueOr(const DataControlBlock& block, const char* key, const std::string& fallback) {
  std::string value = block.HeaderValue(key);
  return value.empty() ? fallback : value;
}

// The setter is passed as a member pointer so that one check serves several fields. An empty
// header value leaves the dataset's field as it is.
void setRealWhenPresent(const DataControlBlock& region, const char* key, ISpectrumDataset* dataset,
                        HRESULT (ISpectrumDataset::*put)(double)) {
  if (std::string value = region.HeaderValue(key); !value.empty()) COM_CHECK((dataset->*put)(RealValue(value)));
}

void importEntry(ISpectrumDataset* dataset, const std::string& line) {
  std::optional<zuzivi::CompositionEntry> entry = zuzivi::ParseCompositionEntry(line, GetReferenceEnergy());
  // A row that does not parse is dropped quietly, and the rows after it are still imported.
  if (!entry) return;
  com::ComPtr<IPeak> peak;
  if (FAILED(dataset->AddAreaPeak(entry->lowBEIndex, entry->midBEIndex, entry->highBEIndex, 1,
                                  entry->shirleyBackground ? BckShirley : BckLinear,
                                  entry->multFlag ? VARIANT_TRUE : VARIANT_FALSE, peak.out())) ||
      !peak) {
    // Clears the thread's pending error object, so that this tolerated failure is not reported
    // along with a later, unrelated one. Once the peak exists, a failing setter does end the
    // import.
    SetErrorInfo(0, nullptr);
    return;
  }
  COM_CHECK(peak->put_Be(entry->be));
  COM_CHECK(peak->put_Area(entry->area));
  // A factor of 0 in the table is stored as 999, so the peak does not end up with a zero factor.
  COM_CHECK(peak->put_SensitivityFactor(entry->sensitivityFactor == 0 ? 999.0 : entry->sensitivityFactor));
  COM_CHECK(peak->put_SrcEnergy(entry->srcEnergy));
  COM_CHECK(peak->put_SensFactorExp(entry->sensFactorExp));
  // Without both codes the peak gets no chemical ID, and its display name is set just when the
  // table supplies one.
  const bool hasLine = entry->atomicNumber > 0 && entry->orbitalCode > 0;
  const std::string lineName = zuzivi::LineName(entry->atomicNumber, entry->orbitalCode);
  if (hasLine) {
    COM_CHECK(peak->put_ChemicalID(com::Bstr(lineName)));
    // The line name is also recorded on the peak's group. A missing group or property list is
    // passed over, but a failing Add ends the import.
    com::ComPtr<ICompositionGroup> group;
    com::ComPtr<IPropertyList> groupProperties;
    if (SUCCEEDED(peak->get_Parent(group.out())) && group && SUCCEEDED(group->get_Properties(groupProperties.out())))
      COM_CHECK(groupProperties->Add(com::Bstr("XPSLine"), com::Variant(lineName)));
  }
  if (entry->hasDisplayName) {
    COM_CHECK(peak->put_DisplayName(com::Bstr(entry->displayName)));
  } else if (hasLine) {
    COM_CHECK(peak->put_DisplayName(com::Bstr(lineName)));
  }
  com::ComPtr<IPropertyList> properties;
  COM_CHECK(peak->get_Properties(properties.out()));
  COM_CHECK(properties->Add(com::Bstr("AtomID"), com::Variant("-1:0")));
  COM_CHECK(properties->Add(com::Bstr("DataBEIdx"), com::Variant(static_cast<LONG>(entry->highBEIndex))));
  // Has to follow put_Be and put_DisplayName, because the annotation copies the energy and the
  // name as they are at this moment.
  AddPeakAnnotation(peak, dataset);
}

}  // namespace

std::string PropertyText(IPropertyList* properties, const std::string& key, const std::string& fallback) {
  com::Variant value;
  // A missing entry shows up as a failed get_Item, and any other failure gets the fallback as
  // well. An entry that exists wins over the fallback, even if its text is empty.
  if (FAILED(properties->get_Item(com::Variant(key), &value))) {
    SetErrorInfo(0, nullptr);
    return fallback;
  }
  return value.toString();
}

LONG CountsAtPeak(IPeak* peak, ISpectrumDataset* dataset) {
  LONG counts = 0;
  com::ComPtr<ICompositionGroup> group;
  // With a group, the counts are read at its high index plus its maximum offset: 200 and 15 give
  // point 215. Without one, the point is looked up from the peak's energy, and a failed lookup
  // gives 0 instead of an error.
  if (SUCCEEDED(peak->get_Parent(group.out())) && group) {
    LONG high = 0, offset = 0;
    COM_CHECK(group->get_HighBEIndex(&high));
    COM_CHECK(group->get_MaxOffset(&offset));
    COM_CHECK(dataset->get_TDPoint(high + offset, &counts));
    return counts;
  }
  double be = 0;
  LONG index = 0;
  COM_CHECK(peak->get_Be(&be));
  if (FAILED(dataset->TIndexofBE(be, &index)) || FAILED(dataset->get_TDPoint(index, &counts))) {
    SetErrorInfo(0, nullptr);
    return 0;
  }
  return counts;
}

void AddPeakAnnotation(IPeak* peak, ISpectrumDataset* dataset) {
  com::ComPtr<IAnnotation> annotation = com::createObject<IAnnotation>("Spectrel.Annotation");
  const LONG y = CountsAtPeak(peak, dataset);
  com::Bstr caption;
  double be = 0;
  COM_CHECK(peak->get_DisplayName(caption.out()));
  COM_CHECK(peak->get_Be(&be));
  COM_CHECK(annotation->put_Caption(caption));
  COM_CHECK(annotation->put_BeCoord(be));
  // The label sits slightly above the peak: 1000 counts give a YCoord of 1020 and a YOffset of
  // 1050. XOffset likewise receives the energy itself, not a distance from BeCoord.
  COM_CHECK(annotation->put_YCoord(labelHeight(1.02, y)));
  COM_CHECK(annotation->put_XOffset(be));
  COM_CHECK(annotation->put_YOffset(labelHeight(1.05, y)));
  COM_CHECK(annotation->put_FontName(com::Bstr("Arial")));
  COM_CHECK(annotation->put_FontSize(8));
  COM_CHECK(annotation->put_Alignment(2));
  COM_CHECK(annotation->put_Color(0));
  COM_CHECK(annotation->put_Angle(0));
  COM_CHECK(annotation->put_Attribute(0));
  COM_CHECK(annotation->put_Visible(VARIANT_TRUE));
  com::ComPtr<IAnnotationCollection> annotations;
  COM_CHECK(peak->get_Annotations(annotations.out()));
  COM_CHECK(annotations->Add(annotation));
}

void ImportCompositionTable(ISpectrumDataset* dataset, const DataControlBlock& region) {
  for (const DataControlBlock* table = region.firstChild.get(); table; table = table->next.get()) {
    if (!table->HeaderIs("data", "Comp Table1")) continue;
    for (const DataControlBlock* group = table->firstChild.get(); group; group = group->next.get()) {
      // Groups are passed over without an error unless head_count is 1 and the first child is a
      // text entry with a line_count of 1. Just the first line of that entry is imported.
      if (!group->HeaderIs("data", "Comp Group") || LeadingInteger(group->HeaderValue("head_count")) != 1) continue;
      const DataControlBlock* entry = group->firstChild.get();
      if (!entry || !entry->HeaderIs("data", "Comp Entry") || LeadingInteger(entry->HeaderValue("line_count")) != 1 ||
          entry->type != BlockType::Text || entry->lines.empty())
        continue;
      importEntry(dataset, entry->lines.front());
    }
  }
}

com::ComPtr<ISpectrumDataset> BuildRegionDataset(IDataReductionEngine* engine, DataControlBlock& region,
                                                 const std::string& name, IEDoc* doc) {
  if (region.HeaderValue("data").empty())
    throw SpectrelError("Import Zuzivi: Unexpected tree structure in " + name + ".");
  // scan_total takes precedence over scan_limit. With neither, the count starts at 0, and a region
  // that was not scanned has it replaced further down.
  const std::string scans = valueOr(region, "scan_total", region.HeaderValue("scan_limit"));
  const LONG nScans = scans.empty() ? 0 : IntegerValue(scans);
  const LONG dwellMs = IntegerValue(region.HeaderValue("det_ms"));
  const std::string res = region.HeaderValue("res");
  const LONG resolution = res.empty() ? 0 : IntegerValue(res);

  // ConvertToLong below needs a modifiable block, so the const added by dataArrayOf is taken off
  // again; the region itself was passed in as modifiable.
  DataControlBlock& data = const_cast<DataControlBlock&>(dataArrayOf(region));
  const double lowBe = RealValue(data.HeaderValue("lo_be"));
  const double upBe = RealValue(data.HeaderValue("up_be"));
  const std::string size = data.HeaderValue("array_size");
  // Uses its own exception type, so a caller can tell a region without data from one with
  // inconsistent values.
  if (size.empty()) throw E_RegionNoData(name);
  const LONG npts = IntegerValue(size);
  // The isfinite test also catches NaN, which would slip past the first comparison, and limits so
  // far apart that their difference overflows.
  if (upBe <= lowBe || !std::isfinite(upBe - lowBe) || npts < 2)
    throw SpectrelError("Zuzivi Import: Inconsistent spectrum parameters");
  // The width is divided by the number of points, not by one less: 0 to 100 with 50 points gives a
  // step of 2. The centre set below is then 0 + 50 * 2 * 0.5 = 50, the middle of the range.
  const double dBe = (upBe - lowBe) / npts;
  if (!data.ConvertToLong()) throw SpectrelError("Zuzivi Import: Invalid data type");
  const std::vector<std::int32_t> counts = data.Longs();
  // A header that promises more points than the array holds would read past the data.
  if (counts.size() < static_cast<std::size_t>(npts))
    throw SpectrelError("Zuzivi Import: Inconsistent spectrum parameters");

  com::SafeArray array =
      com::SafeArray::of<std::int32_t>(VT_I4, std::vector<std::int32_t>(counts.begin(), counts.begin() + npts));
  com::ComPtr<ISpectrumDataset> dataset;
  COM_CHECK(engine->CreateSpectrumDataset(lowBe, dBe, npts, nScans, dwellMs, resolution, com::Bstr("Zuzivi Import"),
                                          array.get(), dataset.out()));
  COM_CHECK(dataset->put_CenterBE(lowBe + npts * dBe * 0.5));

  const DocumentValues docValues = valuesOf(doc);
  // When neither source yields a date, the dataset's own end time is left alone; the start time
  // works the same way.
  if (std::optional<DATE> end = DateValue(valueOr(region, "finis", docValues.finis)))
    COM_CHECK(dataset->put_EndTime(*end));
  COM_CHECK(dataset->put_Cycle(IntegerValue(docValues.cycle)));
  if (std::optional<DATE> start = DateValue(valueOr(region, "start", docValues.start)))
    COM_CHECK(dataset->put_StartTime(*start));
  if (std::string spot = region.HeaderValue("spot"); !spot.empty())
    COM_CHECK(dataset->put_SpotSize(IntegerValue(spot)));
  // Anything other than exactly "scanned", a missing value included, counts as unscanned, and the
  // scan count given at creation is then replaced by one worked out from the counting time.
  const bool scanned = region.HeaderValue("tech") == "scanned";
  COM_CHECK(dataset->put_IsScanned(scanned ? VARIANT_TRUE : VARIANT_FALSE));
  if (!scanned) {
    COM_CHECK(dataset->put_NScans(unscannedScans(region.HeaderValue("time_total"), dwellMs)));
    COM_CHECK(dataset->put_Method(com::Bstr("Unscanned")));
  }
  setRealWhenPresent(region, "fgeV", dataset, &ISpectrumDataset::put_FGeV);
  setRealWhenPresent(region, "detw_ev", dataset, &ISpectrumDataset::put_DetWidth);
  setRealWhenPresent(region, "sensitivity_exponent", dataset, &ISpectrumDataset::put_SensFactorExp);
  // The code is stored as it stands and also selects a built-in satellite group, whose serialized
  // form becomes the X-ray type. Without the header the code is 0 and the type is not set.
  if (std::string xrays = region.HeaderValue("xrays"); !xrays.empty()) {
    const LONG code = IntegerValue(xrays);
    COM_CHECK(dataset->put_Xray(code));
    std::optional<TSatelliteGroup> group = TSatelliteGroup::CreateBuiltin(*BuiltinSatelliteIndex(sourceOfXrays(code)));
    COM_CHECK(dataset->put_XRayType(com::Bstr(group->Serialize())));
  } else {
    COM_CHECK(dataset->put_Xray(0));
  }
  COM_CHECK(dataset->put_ProjectName(com::Bstr(docValues.name)));
  COM_CHECK(dataset->put_ExperimentName(com::Bstr("An experiment")));
  COM_CHECK(dataset->put_Comment(com::Bstr(docValues.description)));
  COM_CHECK(dataset->put_History(com::Bstr("Imported data")));
  COM_CHECK(dataset->put_SOperator(com::Bstr(docValues.oper)));
  COM_CHECK(dataset->put_BEShift(0));
  COM_CHECK(dataset->put_Name(com::Bstr(name)));
  if (std::string spotType = region.HeaderValue("spot_type"); !spotType.empty())
    COM_CHECK(dataset.query<ISpectrumDataset2>()->put_SpotType(IntegerValue(spotType)));
  com::ComPtr<IPropertyList> properties;
  COM_CHECK(dataset->get_Properties(properties.out()));
  AddHeaderProperties(region.header, properties);

  // The table needs the finished counts and energies, since peaks are added by point index and
  // their labels read the counts.
  ImportCompositionTable(dataset, region);

  // Comes last, so an error in any step above leaves the document without a partly filled dataset.
  // Without a document, the dataset just goes back to the caller.
  if (doc) {
    com::ComPtr<IDatasetCollection> datasets;
    COM_CHECK(doc->get_Datasets(datasets.out()));
    COM_CHECK(datasets->Add(dataset));
  }
  return dataset;
}

}  // namespace spectrel::zuzivi_import
