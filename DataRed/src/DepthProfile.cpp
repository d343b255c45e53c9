/*
 * Builds one document from a depth profile's header file and the directory that shares its name
 * without the extension. The header gives the document its name, date, description and properties;
 * then the directory's files are imported in ascending number, and the regions embedded in the
 * header come last. One CycleMarks record passes through both stages, so the embedded regions can
 * fall back on what the last file left in it. Odd file names only add to the error list, while a
 * missing directory or an unexpected tree throws.
 */
#include "DepthProfile.h"

#include <algorithm>
#include <limits>
#include <set>

#include "spectrelcore/Datafile.h"
#include "RegionDataset.h"
#include "spectrelcore/SpectrelError.h"
#include "fs/FindCaseInsensitive.h"

namespace spectrel::zuzivi_import {
namespace {

namespace stdfs = std::filesystem;

constexpr double kSecondsPerDay = 60.0 * 60.0 * 24.0;

struct CycleMarks {
  LONG cycle = 0;
  // The etch timer divided by 86400, so a timer of 43200 is kept as 0.5.
  double etchDays = 0;
  LONG groupId = 0;
};

// Both callers count colorIndex from 1 and start again for each cycle.
void markDataset(ISpectrumDataset* dataset, const CycleMarks& marks, unsigned colorIndex) {
  COM_CHECK(dataset->put_Cycle(marks.cycle));
  COM_CHECK(dataset->put_Method(com::Bstr("Depth Profile")));
  com::ComPtr<IPropertyList> properties;
  COM_CHECK(dataset->get_Properties(properties.out()));
  COM_CHECK(properties->Add(com::Bstr("EtchTime"), com::Variant(marks.etchDays)));
  COM_CHECK(
      properties->Add(com::Bstr("Color"), com::Variant(static_cast<LONG>(zuzivi::DepthProfileColor(colorIndex)))));
  COM_CHECK(dataset->put_GroupID(marks.groupId));
}

bool hasMrsExtension(const stdfs::path& file) {
  std::string extension = file.extension().string();
  // The unsigned char parameter matters: std::tolower is undefined for negative char values.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".mrs";
}

// The set yields the numbers in ascending order, which becomes the import order. A name without a
// number, or with one already taken, is reported and does not stop the import.
std::set<unsigned> cycleNumbers(const stdfs::path& dir, ErrorList& errors) {
  std::vector<std::string> names;
  for (const stdfs::directory_entry& entry : stdfs::directory_iterator(dir)) {
    if (entry.is_regular_file() && hasMrsExtension(entry.path())) names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order; sorting fixes the order of the messages and which of
  // two clashing names is reported.
  std::sort(names.begin(), names.end());
  std::set<unsigned> numbers;
  for (const std::string& name : names) {
    if (std::optional<unsigned> number = zuzivi::HexPrefix(name)) {
      if (!numbers.insert(*number).second) errors.push_back("Failure inserting " + name + " in list");
    } else {
      errors.push_back("Unexpected file " + name + " in dpr mrs directory");
    }
  }
  return numbers;
}

void moveCycleDatasets(IEDoc* cycleDoc, IEDoc* doc, const CycleMarks& marks) {
  com::ComPtr<IDatasetCollection> from, to;
  COM_CHECK(cycleDoc->get_Datasets(from.out()));
  COM_CHECK(doc->get_Datasets(to.out()));
  LONG count = 0;
  COM_CHECK(from->get_Count(&count));
  // Walking from the end keeps the remaining positions valid while members are removed. With three
  // datasets, positions 3, 2, 1 get colour indices 1, 2, 3 and arrive in the document in that
  // reversed order.
  for (LONG i = count; i >= 1; --i) {
    com::ComPtr<ISpectrumDataset> dataset;
    if (FAILED(from->get_Item(com::Variant(i), dataset.out())) || !dataset) continue;
    markDataset(dataset, marks, static_cast<unsigned>(count - i + 1));
    // The local pointer keeps the dataset alive between leaving one collection and joining the
    // other.
    COM_CHECK(from->Remove(dataset));
    COM_CHECK(to->Add(dataset));
  }
}

void importCycleFiles(IDataReductionEngine* engine, const stdfs::path& dir, IEDoc* doc, CycleMarks& marks,
                      ErrorList& errors) {
  for (unsigned number : cycleNumbers(dir, errors)) {
    com::ComPtr<IEDoc> cycleDoc;
    ImportMultiRegionFile(engine, fs::findCaseInsensitive(zuzivi::CycleFilePath(dir, number)), cycleDoc, errors);
    com::ComPtr<IPropertyList> properties;
    COM_CHECK(cycleDoc->get_Properties(properties.out()));
    // A file without a cycle entry keeps the previous file's number, whereas a missing timer
    // counts as zero.
    if (std::string cycle = PropertyText(properties, "etch_cycle", ""); !cycle.empty())
      marks.cycle = IntegerValue(cycle);
    marks.etchDays = RealValue(PropertyText(properties, "etch_timer", "0")) / kSecondsPerDay;
    moveCycleDatasets(cycleDoc, doc, marks);
  }
}

void importEmbeddedRegions(IDataReductionEngine* engine, DataControlBlock& root, const stdfs::path& path, IEDoc* doc,
                           CycleMarks marks) {
  DataControlBlock* node = root.FindBlock("data=Multiple RegionS");
  if (!node) return;
  if (LeadingInteger(node->HeaderValue("head_count")) != 1)
    throw SpectrelError("Zuzivi Import: Found extra mrs nodes in depth profile header!");
  try {
    marks.cycle = IntegerValue(node->HeaderValue("etch_cycle"));
  } catch (const com::ComError&) {
    // An unreadable cycle is taken as the one after the last file's, so 12 becomes 13; the largest
    // LONG stays as it is to avoid overflow.
    if (marks.cycle < std::numeric_limits<LONG>::max()) marks.cycle += 1;
  }
  try {
    marks.etchDays = RealValue(node->HeaderValue("etch_timer")) / kSecondsPerDay;
  } catch (const com::ComError&) {
    // keeps the last cycle file's etch time
  }
  // The regions sit two levels below the node: the first grandchild, then its siblings through
  // next.
  DataControlBlock* first = node->firstChild ? node->firstChild->firstChild.get() : nullptr;
  if (!first || first->HeaderValue("data") != "Spectrum")
    throw SpectrelError("Zuzivi Import: Unexpected tree structure in file " + path.string() + "!");
  unsigned number = 1;
  for (DataControlBlock* region = first; region; region = region->next.get(), ++number) {
    com::ComPtr<ISpectrumDataset> dataset =
        BuildRegionDataset(engine, *region, zuzivi::RegionName(*region, static_cast<int>(number)), doc);
    markDataset(dataset, marks, number);
  }
}

}  // namespace

void ImportDepthProfile(IDataReductionEngine* engine, const std::filesystem::path& path, com::ComPtr<IEDoc>& doc,
                        ErrorList& errors) {
  DataControlBlock root;
  if (!root.ReadFile(path)) throw SpectrelError("Import Depth Profile: Error parsing file " + path.string() + ".");
  // Assigned before the remaining steps, so a later throw leaves doc pointing at a partly filled
  // document.
  doc = CreateDocument();
  CycleMarks marks;
  LONG docId = 0;
  COM_CHECK(doc->get_DocID(&docId));
  // One group for the whole profile, derived from the document's ID: document 7 gives 7001.
  marks.groupId = docId * 1000 + 1;

  if (std::string name = root.HeaderValue("file_name"); !name.empty() && FAILED(doc->put_DocName(com::Bstr(name)))) {
    // The failure is only recorded, so the thread's COM error object is cleared to keep it from
    // being attached to a later error.
    SetErrorInfo(0, nullptr);
    errors.push_back("Error setting DocName");
  }
  if (std::optional<DATE> date = DateValue(root.HeaderValue("time_stamp"))) COM_CHECK(doc->put_DocDate(*date));
  if (std::string desc = root.HeaderValue("desc"); !desc.empty()) COM_CHECK(doc->put_DocDescription(com::Bstr(desc)));
  com::ComPtr<IPropertyList> properties;
  COM_CHECK(doc->get_Properties(properties.out()));
  AddHeaderProperties(root.header, properties);

  const stdfs::path dir = fs::findCaseInsensitive(stdfs::path(path).replace_extension());
  if (!stdfs::is_directory(dir))
    throw SpectrelError("Zuzivi Import: Cannot find expected subdirectory " +
                        stdfs::path(path).replace_extension().string());
  // Must run before the embedded regions: marks goes in by reference and comes back with the last
  // file's cycle and etch time.
  importCycleFiles(engine, dir, doc, marks, errors);
  importEmbeddedRegions(engine, root, path, doc, marks);
}

}  // namespace spectrel::zuzivi_import
