/*
 * Writes the header lines of the file and then one block per selected dataset. A reader knows a
 * value only by its line position, so each item, even an empty one, has to take exactly one line,
 * and the counts in the header have to match what follows. Export therefore goes through the
 * datasets once to count and a second time to write, using the same selection test; writeBlock
 * sets the label and State members anew for each block.
 */
#include "vornexport/VamasMRSExporter.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "DataAccess.h"
#include "com/Date.h"
#include "vb/Conversions.h"
#include "vb/Dates.h"
#include "vornexport/ExportCode.h"
#include "vornexport/RegionLabels.h"

namespace vornexport {
namespace {

constexpr std::string_view kDepthProfile = "Depth Profile";

struct Source {
  const char* strength;
  const char* widthX;
  const char* widthY;
};

// By spot-size code 0 to 8.
constexpr std::array<Source, 9> kSources = {{{"0", "0", "0"},
                                             {"15", "150", "150"},
                                             {"50", "300", "300"},
                                             {"100", "600", "600"},
                                             {"200", "800", "800"},
                                             {"8", "80", "80"},
                                             {"50", "600", "150"},
                                             {"100", "1000", "250"},
                                             {"200", "1600", "400"}}};
// By resolution number 1 to 5.
constexpr std::array<const char*, 5> kPassEnergies = {"25", "50", "100", "150", "10"};

class Lines {
 public:
  explicit Lines(std::ostream& out) : out_(out) {}
  Lines& operator<<(std::string_view text) {
    // Each call ends its line, so an empty text still holds its place in the file.
    out_ << text << "\r\n";
    return *this;
  }
  // A text of the data, kept on its line.
  Lines& text(const std::string& value) { return *this << data::oneLine(value); }
  Lines& number(double value) { return *this << vb::CStr(value); }
  Lines& integer(long value) { return *this << std::to_string(value); }

 private:
  std::ostream& out_;
};

bool isDepthProfile(ISpectrumDataset* dataset) {
  return data::text(dataset, &ISpectrumDataset::get_Method) == kDepthProfile;
}

bool selected(ISpectrumDataset* dataset, bool allRegions) {
  return allRegions || data::flag(dataset, &ISpectrumDataset::get_Visible);
}

}  // namespace

void VamasMRSExporter::Export(IEDoc* doc, std::ostream& stream, bool allRegions) {
  const auto datasets = data::datasetsOf(doc);
  // The cycles of a depth profile count as one region, taken at cycle 1, but each is a block: two
  // profiled regions of 10 cycles and one survey give 3 regions and 21 blocks.
  long depthRegions = 0, otherRegions = 0, blocks = 0;
  for (const auto& dataset : datasets) {
    const bool chosen = selected(dataset.get(), allRegions);
    blocks += chosen ? 1 : 0;
    if (!isDepthProfile(dataset.get()))
      otherRegions += chosen ? 1 : 0;
    else if (chosen && data::read(dataset.get(), &ISpectrumDataset::get_Cycle) == 1)
      ++depthRegions;
  }
  // The first dataset supplies the header; a document without one fails here, its file empty.
  com::ComPtr<ISpectrumDataset> firstDataset;
  // Items count from 1. The first dataset is used for the header even when it is not among the
  // exported ones.
  COM_CHECK(data::object(doc, &IEDoc::get_Datasets)->get_Item(com::Variant(1), firstDataset.out()));
  ISpectrumDataset* first = firstDataset.get();
  std::string comment = data::text(first, &ISpectrumDataset::get_Comment);
  if (comment.empty()) comment = data::text(doc, &IEDoc::get_DocDescription);
  std::string operatorName = data::text(first, &ISpectrumDataset::get_SOperator);
  if (operatorName.empty()) operatorName = "unknown";

  Lines lines(stream);
  lines << "VAMAS Surface Chemical Analysis Standard Data Transfer Format 1988 May 4";
  lines.text(Institution).text(InstrumentModel).text(operatorName);
  lines.text("Experiment= " + data::text(first, &ISpectrumDataset::get_ExperimentName));
  // The number of comment lines that follow: project, comment and document path. It has to change
  // with them.
  lines << "3";
  lines.text("Project = " + data::text(first, &ISpectrumDataset::get_ProjectName));
  lines.text(comment).text("Exported from " + data::text(doc, &IEDoc::get_DocPath));
  lines << "NORM"
        << "REGULAR";
  lines.integer(depthRegions + otherRegions);
  // Two experimental variables, each with label and unit. Every block gives their values in this
  // order, etch time first and sensitivity exponent second.
  lines << "2"
        << "EtchTime"
        << "s"
        << "SenFactorExp"
        << "d"
        << "0"
        << "0"
        << "0"
        << "0";
  lines.integer(blocks);
  for (const auto& dataset : datasets)
    if (selected(dataset.get(), allRegions)) writeBlock(stream, dataset.get());
  lines << "end of experiment";
}

void VamasMRSExporter::writeBlock(std::ostream& stream, ISpectrumDataset* dataset) {
  const RegionLabels region = parseRegion(data::text(dataset, &ISpectrumDataset::get_Region));
  // The labels are kept in the members and written further down, after the analyser values.
  label = region.species;
  State = region.transition;
  const DATE endTime = data::read(dataset, &ISpectrumDataset::get_EndTime);
  const com::DateParts end = com::dateParts(endTime);
  const LONG spot = data::read(dataset, &ISpectrumDataset::get_SpotSize);
  const LONG resolution = data::read(dataset, &ISpectrumDataset::get_Resolution);
  const double step = data::read(dataset, &ISpectrumDataset::get_DBe);
  const LONG npts = data::read(dataset, &ISpectrumDataset::get_Npts);
  double start = 0;
  COM_CHECK(dataset->BEofIndex(0, &start));

  Lines lines(stream);
  lines.text(region.blockIdentifier).text(data::text(dataset, &ISpectrumDataset::get_ExperimentName));
  lines.integer(end.year).integer(end.month).integer(end.day).integer(end.hour).integer(end.minute).integer(end.second);
  // The offset is asked for the end time of the spectrum, the same moment as the date lines above.
  lines.integer(vb::HoursAheadOfGmt(endTime));
  lines << "0"
        << "XPS";
  // The values of the two variables announced in the header.
  lines << ExportCode::EtchTimeSeconds(dataset);
  lines.number(data::read(dataset, &ISpectrumDataset::get_SensFactorExp));
  lines << "Al Ka"
        << "1486.66";
  // A spot code outside the table gives three empty lines instead of a read past its end; code 2
  // gives 50, 300 and 300.
  const bool knownSpot = spot >= 0 && spot < static_cast<LONG>(kSources.size());
  const Source source = knownSpot ? kSources[static_cast<std::size_t>(spot)] : Source{"", "", ""};
  lines << source.strength << source.widthX << source.widthY;
  lines << "55"
        << "270"
        << "FAT";
  // Resolution numbers start at 1, so 3 reads index 2, "100"; an unknown number leaves the line
  // empty.
  lines << (resolution >= 1 && resolution <= 5 ? kPassEnergies[static_cast<std::size_t>(resolution - 1)] : "");
  lines << "1E37"
        << "1E37";
  // Subtracting from 0.0 turns the sign without making a negative zero out of 0.
  lines.number(0.0 - data::read(dataset, &ISpectrumDataset::get_FGeV));
  lines << "1500"
        << "1500"
        << "55"
        << "0";
  lines.text(label).text(State);
  lines << "-1"
        << "Binding Energy"
        << "eV";
  // The energy axis starts at point 0 and a positive step is written negative, so the energies
  // fall: from 300 with a step of 0.1 they go 300, 299.9, 299.8.
  lines.number(start).number(0.0 - step);
  lines << "1"
        << "Counts"
        << "d"
        << "pulse counting";
  lines.number(ExportCode::TimePerChannel(dataset));
  lines.integer(data::read(dataset, &ISpectrumDataset::get_NScans));
  lines << "0"
        << "0"
        << "0"
        << "0"
        << "0";
  lines.integer(npts);
  // The range starts at point 0, which a dataset without data cannot give.
  std::vector<LONG> counts;
  // All counts are collected before any is written, because the lowest and highest come ahead of
  // them in the file. Reading point 0 in every case also means that counts has an element when the
  // two are looked up.
  for (LONG i = 0; i == 0 || i < npts; ++i) {
    LONG count = 0;
    COM_CHECK(dataset->get_DPoint(i, &count));
    counts.push_back(count);
  }
  const auto [lowest, highest] = std::minmax_element(counts.begin(), counts.end());
  lines.integer(*lowest).integer(*highest);
  // Exactly npts lines, matching the number written above, in point order so that they fit the
  // falling energies.
  for (LONG i = 0; i < npts; ++i) lines.integer(counts[static_cast<std::size_t>(i)]);
}

}  // namespace vornexport
