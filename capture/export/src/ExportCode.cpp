/*
 * Lays out each chosen dataset on a worksheet of its own: the header on top, the spectrum in
 * columns 1 and 2, the composition groups from column 3 to the right. ExportDocToExcel picks the
 * datasets and exportDataset writes one; the column position runs through ExportCompositionGroup
 * and ExportFittedPeak, which return the cell where the next part starts. Values are written as
 * cells, their ranges get names, and the chart series refer to those names, so a name must not
 * occur twice in a workbook.
 */
#include "vornexport/ExportCode.h"

#include <algorithm>
#include <cmath>

#include "DataAccess.h"
#include "com/Date.h"
#include "ui/DialogService.h"
#include "vb/Conversions.h"
#include "vb/Err.h"

namespace vornexport::ExportCode {
namespace {

constexpr int kHeaderRow = 8;
constexpr int kSpectrumColour = 1;
constexpr int kBackgroundColour = 2;
constexpr int kPeakColour = 5;
constexpr int kEnvelopeColour = 7;
// Path/File access error: a workbook that could not be written.
constexpr long kFileAccessError = 75;

// Beyond these a grid's decimals are its binary noise.
constexpr int kMostDecimals = 12;

// The decimals of a number as the system writes it (at most 15 significant digits).
int decimalsOf(double value) {
  // "0.05" has its point at position 1 of 4 characters, which gives 4 - 1 - 1 = 2 decimals.
  const std::string text = vb::CStr(value);
  // Text with an exponent does not show its decimals, so it counts as the limit and GridEnergy
  // does not scale by it.
  if (text.find('E') != std::string::npos) return kMostDecimals;
  const std::size_t point = text.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

// The data rows below the header: 3 rows are rows 9 to 11. The row is fixed here while the group
// and peak code writes relative to cell.row, so their cell has to stay in row 8 for the names to
// cover the data.
CellBlock column(int col, int rows) { return {kHeaderRow + 1, col, kHeaderRow + rows, col}; }

void addSeries(Target& target, const std::string& xName, const std::string& yName, const std::string& name, int colour,
               bool plotOrder = false) {
  target.book.addSeries({seriesFormula(target.workbook, xName, yName, plotOrder), xName, yName, name, colour});
}

// Columns of a group: two for the background, one per peak and the envelope for a fitted one.
int columnsOf(ICompositionGroup* group) {
  try {
    if (!data::flag(group, &ICompositionGroup::get_WasFitted)) return 2;
    // A fitted group with 2 peaks takes 5 columns, so a group at column 3 is followed by one at
    // column 8.
    return static_cast<int>(data::peaksOf(group).size()) + 3;
  } catch (const std::exception&) {
    // This runs outside the error handling of the group itself, where an escaping error would end
    // the whole export; the two background columns are assumed instead.
    SetErrorInfo(0, nullptr);
    return 2;
  }
}

std::string description(const std::exception& error) {
  if (auto* com = dynamic_cast<const com::ComError*>(&error)) return com->description();
  return error.what();
}

void writeHeader(Target& target, ISpectrumDataset* dataset, const std::string& docPath, int j) {
  auto& book = target.book;
  std::string title = data::text(dataset, &ISpectrumDataset::get_Name);
  if (title.empty()) title = "Spectrum " + std::to_string(j);
  // Only a dataset with a group number other than 0 gets its cycle in the title, as in
  // "C1s/cycle3".
  if (data::read(dataset, &ISpectrumDataset::get_GroupID) != 0)
    title += "/cycle" + std::to_string(data::read(dataset, &ISpectrumDataset::get_Cycle));
  book.setCell(1, 1, title);
  book.setCell(1, 2, "Spectrum exported from " + docPath);
  book.setCell(2, 1, std::string("Project:"));
  book.setCell(2, 2, data::text(dataset, &ISpectrumDataset::get_ProjectName));
  book.setCell(3, 1, std::string("Exp Name:"));
  book.setCell(3, 2, data::text(dataset, &ISpectrumDataset::get_ExperimentName));
  book.setCell(4, 1, std::string("Desc"));
  book.setCell(4, 2, data::text(dataset, &ISpectrumDataset::get_Comment));
  book.setCell(5, 1, std::string("Nbr Scans"));
  book.setCell(5, 2, long{data::read(dataset, &ISpectrumDataset::get_NScans)});
  book.setCell(6, 1, std::string("Time/Ch"));
  book.setCell(6, 2, TimePerChannel(dataset));
  book.setCell(2, 6, std::string("Res Nbr"));
  book.setCell(2, 7, long{data::read(dataset, &ISpectrumDataset::get_Resolution)});
  book.setCell(3, 6, std::string("Spot Nbr"));
  book.setCell(3, 7, long{data::read(dataset, &ISpectrumDataset::get_SpotSize)});
  book.setCell(4, 6, std::string("Sen'y Exp"));
  book.setCell(4, 7, data::read(dataset, &ISpectrumDataset::get_SensFactorExp));
  book.setCell(5, 6, std::string("Etch Time"));
  book.setCell(5, 7, EtchSeconds(dataset));
  book.setCell(6, 6, std::string("Cycle"));
  book.setCell(6, 7, long{data::read(dataset, &ISpectrumDataset::get_Cycle)});
  book.setCell(kHeaderRow, 1, std::string("B. E."));
  book.setCell(kHeaderRow, 2, std::string("Counts"));
}

void writeSpectrum(Target& target, ISpectrumDataset* dataset, int j) {
  const LONG npts = data::read(dataset, &ISpectrumDataset::get_Npts);
  // Points count from 0 and k from 1, so point 0 lands in row 9, directly below the header.
  for (LONG k = 1; k <= npts; ++k) {
    double be = 0;
    COM_CHECK(dataset->BEofIndex(k - 1, &be));
    LONG counts = 0;
    COM_CHECK(dataset->get_DPoint(k - 1, &counts));
    target.book.setCell(kHeaderRow + static_cast<int>(k), 1, GridEnergy(dataset, be));
    target.book.setCell(kHeaderRow + static_cast<int>(k), 2, long{counts});
  }
  // These names carry the running number j, which differs for every exported dataset, where the
  // names of the groups carry the worksheet name.
  const std::string spectrum = "Spectrum" + std::to_string(j);
  target.book.nameBlock(spectrum + "_BE", column(1, static_cast<int>(npts)));
  target.book.nameBlock(spectrum + "_Counts", column(2, static_cast<int>(npts)));
  target.book.addChart();
  addSeries(target, spectrum + "_BE", spectrum + "_Counts", "Spectrum", kSpectrumColour, true);
  target.book.setLegend(false);
  const double lowBe = data::read(dataset, &ISpectrumDataset::get_LowBe);
  const double width = data::read(dataset, &ISpectrumDataset::get_WindowWidth);
  // The axis runs between whole numbers: a lowest energy of 280 and a width of 19.9 give 280 to
  // 280 + floor(20.4) = 300.
  target.book.setXAxis(
      {true, true, std::floor(lowBe), std::floor(lowBe) + std::floor(width + 0.5), "Binding Energy (eV)"});
  target.book.setYAxis({false, false, std::nullopt, std::nullopt, "Counts"});
}

void exportDataset(WorkbookBuilder& book, const std::string& workbook, ISpectrumDataset* dataset,
                   const std::string& docPath, int j) {
  // The worksheet comes first, because the name it returns becomes part of the block names of the
  // groups and peaks.
  Target target{book, workbook, book.addWorksheet()};
  writeHeader(target, dataset, docPath, j);
  writeSpectrum(target, dataset, j);
  SheetCell cell{kHeaderRow, 3};
  int r = 1;
  for (const auto& group : data::groupsOf(dataset)) {
    // After a failed group the next one starts behind the columns the failed one would take.
    SheetCell next{kHeaderRow, cell.col + columnsOf(group.get())};
    // The group number also advances after a failed group, so the names that group may already
    // have defined are not used again by the next one.
    cell = ExportCompositionGroup(group.get(), cell, target, r).value_or(next);
    ++r;
  }
  book.placeChart();
}

}  // namespace

std::string seriesFormula(const std::string& workbook, const std::string& xName, const std::string& yName,
                          bool plotOrder) {
  return "=SERIES(, '" + workbook + "'!" + xName + ", '" + workbook + "'!" + yName + (plotOrder ? ",1)" : ",)");
}

bool ExportDocToExcel(IEDoc* doc, bool allRegions, WorkbookBuilder& book) {
  try {
    const std::string workbook = book.workbookName();
    const std::string docPath = data::text(doc, &IEDoc::get_DocPath);
    int j = 0;
    for (const auto& dataset : data::datasetsOf(doc)) {
      // Hidden datasets are skipped before j is raised, so the numbers have no gaps: with the
      // first and third of three visible, they become 1 and 2.
      if (!allRegions && !data::flag(dataset.get(), &ISpectrumDataset::get_Visible)) continue;
      exportDataset(book, workbook, dataset.get(), docPath, ++j);
    }
    // Finishing stays inside the try so that a failure here is shown like one of the data and
    // gives false.
    book.finish();
    return true;
  } catch (const com::ComError& error) {
    // Recording the error first makes its number available for the message. This handler has to
    // stand before the general one, which would also take a ComError.
    vb::Err().record(error);
    ui::msgBox("error " + std::to_string(vb::Err().Number()) + ": " + error.description(), ui::vbOKOnly);
  } catch (const std::exception& error) {
    ui::msgBox("error " + std::to_string(kFileAccessError) + ": " + error.what(), ui::vbOKOnly);
  }
  return false;
}

std::optional<SheetCell> ExportCompositionGroup(ICompositionGroup* group, SheetCell cell, Target& target, int r) {
  try {
    auto& book = target.book;
    // Both arrays are read before the first cell is written, so a group without a readable
    // background leaves its columns empty.
    const std::vector<double> x = data::numbers(data::value(group, &ICompositionGroup::get_BackgroundXValues));
    const std::vector<double> y = data::numbers(data::value(group, &ICompositionGroup::get_BackgroundYValues));
    const bool fitted = data::flag(group, &ICompositionGroup::get_WasFitted);
    const std::string prefix = (fitted ? "PkGrp" : "AreaPeak") + std::to_string(r);
    book.setCell(cell.row, cell.col + 1, prefix + "_Count");
    book.setCell(cell.row, cell.col, prefix + "_BE");
    // The energies are rounded to the grid of the dataset that owns the group.
    const auto dataset = data::object(group, &ICompositionGroup::get_Parent);
    for (std::size_t i = 0; i < x.size(); ++i) {
      book.setCell(cell.row + 1 + static_cast<int>(i), cell.col, GridEnergy(dataset.get(), x[i]));
      // The energies set the number of rows; where the counts are shorter, the missing ones are
      // written as 0.
      book.setCell(cell.row + 1 + static_cast<int>(i), cell.col + 1, i < y.size() ? y[i] : 0.0);
    }
    const int n = static_cast<int>(x.size());
    // r starts at 1 again for each dataset, so the worksheet name is what keeps these names apart.
    const std::string background = target.worksheet + "_Bckg" + std::to_string(r);
    book.nameBlock(background + "_BE", column(cell.col, n));
    book.nameBlock(background + "_Counts", column(cell.col + 1, n));
    addSeries(target, background + "_BE", background + "_Counts", "Bckg" + std::to_string(r), kBackgroundColour);
    cell.col += 2;
    if (fitted) {
      int s = 1;
      // The unrounded counts y are handed on because each peak is drawn on top of the background,
      // not from zero.
      for (const auto& peak : data::peaksOf(group))
        cell = ExportFittedPeak(peak.get(), cell, background + "_BE", y, target, s++);
      const std::vector<double> envelope = data::numbers(data::value(group, &ICompositionGroup::get_CompositeArray));
      // Values beyond the last energy are left out, since they would have no X value. The named
      // block keeps n rows even when the envelope is shorter.
      for (std::size_t i = 0; i < envelope.size() && i < x.size(); ++i)
        book.setCell(cell.row + 1 + static_cast<int>(i), cell.col, envelope[i]);
      const std::string envelopeName = target.worksheet + "_PkFitEnv" + std::to_string(r);
      book.nameBlock(envelopeName, column(cell.col, n));
      book.setCell(cell.row, cell.col, "PkFitEnv" + std::to_string(r));
      cell.col += 1;
      addSeries(target, background + "_BE", envelopeName, "PkFitEnv" + std::to_string(r), kEnvelopeColour);
    }
    return cell;
  } catch (const std::exception& error) {
    // The error is shown and stops here, so the remaining groups and datasets are still exported;
    // cells already written for this group stay.
    ui::msgBox(description(error), ui::vbOKOnly);
    return std::nullopt;
  }
}

SheetCell ExportFittedPeak(IPeak* peak, SheetCell cell, const std::string& backgroundBeName,
                           const std::vector<double>& backgroundCounts, Target& target, int s) {
  // The heading is the display name, else the chemical identifier, else "Peak" with the peak's
  // number in its group.
  std::string header = data::text(peak, &IPeak::get_DisplayName);
  if (header.empty()) header = data::text(peak, &IPeak::get_ChemicalID);
  if (header.empty()) header = "Peak" + std::to_string(s);
  target.book.setCell(cell.row, cell.col, header);
  const std::vector<double> envelope = data::numbers(data::value(peak, &IPeak::get_EnvelopeArray));
  for (std::size_t i = 0; i < envelope.size(); ++i) {
    // A line shape value of 35 over a background of 120 is written as 155; past the end of the
    // background it is written as it is.
    const double background = i < backgroundCounts.size() ? backgroundCounts[i] : 0.0;
    target.book.setCell(cell.row + 1 + static_cast<int>(i), cell.col, envelope[i] + background);
  }
  // s starts at 1 again in each group, so the column makes the name unique on the worksheet: with
  // two peaks in a group at column 3, the first peaks of this and the next group end in
  // "_Pk1_col5" and "_Pk1_col10".
  const std::string name = target.worksheet + "_Pk" + std::to_string(s) + "_col" + std::to_string(cell.col);
  target.book.nameBlock(name, column(cell.col, static_cast<int>(envelope.size())));
  // The peak has no energies of its own and is plotted against those of the background.
  addSeries(target, backgroundBeName, name, name, kPeakColour);
  return {cell.row, cell.col + 1};
}

double TimePerChannel(ISpectrumDataset* dataset) {
  const double dwell = data::read(dataset, &ISpectrumDataset::get_DwellMs);
  if (!data::flag(dataset, &ISpectrumDataset::get_IsScanned)) return dwell / 1000;
  // In a scanned spectrum the dwell time is scaled by detector width over step: 50 ms with a width
  // of 10 and a step of 0.1 gives 50 * 10 / 0.1 / 1000 = 5 s.
  return dwell * data::read(dataset, &ISpectrumDataset::get_DetWidth) /
         data::read(dataset, &ISpectrumDataset::get_DBe) / 1000;
}

long EtchSeconds(ISpectrumDataset* dataset) {
  auto properties = data::object(dataset, &ISpectrumDataset::get_Properties);
  // The fallback 0 is midnight as a date and so gives 0 seconds.
  const DATE etch = data::propertyOr(properties.get(), "EtchTime", com::Variant(0)).toDate();
  const com::DateParts parts = com::dateParts(etch);
  // Only the time of day counts, not the date part: 00:02:30 gives 2 * 60 + 30 = 150.
  return parts.hour * 3600L + parts.minute * 60L + parts.second;
}

std::string EtchTimeSeconds(ISpectrumDataset* dataset) { return std::to_string(EtchSeconds(dataset)); }

double GridEnergy(ISpectrumDataset* dataset, double energy) {
  // The finer of the two decides: a lowest energy of 280.5 and a step of 0.05 give 2 places, so
  // 288.9499999 becomes 28895 / 100 = 288.95.
  const int places = std::max(decimalsOf(data::read(dataset, &ISpectrumDataset::get_LowBe)),
                              decimalsOf(std::fabs(data::read(dataset, &ISpectrumDataset::get_DBe))));
  // With no usable number of decimals, the trip through text cuts the value to the digits CStr
  // writes.
  if (places >= kMostDecimals) return vb::CDbl(vb::CStr(energy));
  const double scale = std::pow(10.0, places);
  return std::round(energy * scale) / scale;
}

}  // namespace vornexport::ExportCode
