/*
 * Holds the counts of a plot as columns of equal length, together with the series that describe
 * them and the visible part of the plot. CDataFile stores the columns and converts between point
 * index and binding energy; PlotModel puts the measured data in column 0 and appends a column for
 * each added series. SetView repairs a requested view and stores it before AutoScale, which reads
 * the stored view and takes automatic count limits from column 0. Point access goes through
 * GetDataPtr, which throws on a bad index or column.
 */
#include "PlotData.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "spectrelcore/ConsistencyCheck.h"
#include "spectrelcore/SpectrelError.h"

namespace spectrel::fitwindow {
namespace {

// %g keeps six significant digits, so 1234.5678 is written as 1234.57; the energy calculations use
// the unrounded numbers.
std::string headerLine(const char* key, double value) {
  char line[64];
  std::snprintf(line, sizeof line, "%s=%g", key, value);
  return line;
}

}  // namespace

CDataFile::CDataFile(std::vector<std::string> header, std::span<const std::int32_t> values, std::uint32_t ncols,
                     std::uint32_t npts, double windowWidth, double lowBe)
    : header_(std::move(header)), npts_(npts), lowBe_(lowBe), windowWidth_(std::fabs(windowWidth)) {
  SPECTREL_CHECK(npts >= 1);
  SPECTREL_CHECK(ncols > 0);
  SPECTREL_CHECK(windowWidth != 0.0);
  step_ = windowWidth_ / npts_;
  std::sort(header_.begin(), header_.end());
  for (std::uint32_t c = 0; c < ncols; ++c) {
    // The values lie column after column, so column c starts at c * npts and the span must hold
    // ncols * npts counts.
    const auto from = values.begin() + static_cast<std::ptrdiff_t>(c) * npts;
    columns_.emplace_back(from, from + npts);
    AddRange(columns_.back());
  }
}

void CDataFile::AddRange(const std::vector<std::int32_t>& column) {
  auto [low, high] = std::minmax_element(column.begin(), column.end());
  // A flat column gets a range one count high, so low and high always differ. The column must not
  // be empty, which npts >= 1 ensures.
  ranges_.emplace_back(*low, *high == *low ? *high + 1 : *high);
}

std::int32_t* CDataFile::GetDataPtr(std::uint32_t index, std::uint32_t column) {
  if (index >= npts_) {
    char message[80];
    std::snprintf(message, sizeof message, "CDataFile::GetDataPtr: index %d out of range", static_cast<int>(index));
    throw SpectrelError(message);
  }
  if (column >= columns_.size()) throw SpectrelError("CDataFile::GetDataPtr: col out of range");
  return &columns_[column][index];
}

std::int32_t CDataFile::Value(std::uint32_t index, std::uint32_t column) const {
  return *const_cast<CDataFile*>(this)->GetDataPtr(index, column);
}

double CDataFile::GetIndexofBE(double be) const {
  if (be < lowBe_ || be > lowBe_ + windowWidth_) throw SpectrelError("GetIndexofBE: be out of range!");
  // With lowBe_ 100, a width of 10 and 20 points the step is 0.5, so 103 gives index 6. The upper
  // limit itself gives 20, one past the last point, which GetDataPtr rejects.
  return (be - lowBe_) / step_;
}

double CDataFile::GetBEofIndex(double index) const { return lowBe_ + index * step_; }

std::uint32_t CDataFile::AddColumn(const std::vector<std::string>& strings, std::uint32_t firstIndex, std::int32_t fill,
                                   std::span<const std::int32_t> values) {
  header_.insert(header_.end(), strings.begin(), strings.end());
  std::vector<std::int32_t> column(npts_, fill);
  // firstIndex is compared before the subtraction because the unsigned difference would wrap
  // round. Points not covered by values keep fill.
  const std::size_t fits = firstIndex < npts_ ? std::min<std::size_t>(values.size(), npts_ - firstIndex) : 0;
  std::copy_n(values.begin(), fits, column.begin() + firstIndex);
  AddRange(column);
  columns_.push_back(std::move(column));
  return NumberColumns() - 1;
}

PlotModel::PlotModel(const std::string& name, std::uint32_t npts, std::vector<std::string> header,
                     std::span<const std::int32_t> values, double windowWidth, double lowBe)
    : data_(
          [&] {
            header.push_back("Name=" + name);
            header.push_back(headerLine("Lowbe", lowBe));
            header.push_back(headerLine("WindowWidth", windowWidth));
            header.push_back(headerLine("NumberPoints", npts));
            return std::move(header);
          }(),
          values, 1, npts, windowWidth, lowBe) {
  series_.push_back({0, true, name, 0, npts, {}, kBlack});
  const auto [low, high] = data_.ColumnRange(0);
  view_ = {0, static_cast<std::int32_t>(npts) - 1, high, low, true, true};
}

// The index range is clipped to the data and then widened to two points where it is empty or
// reversed. With 100 points, 150 to 200 becomes 98 to 99, and 50 to 40 becomes 50 to 51. A data
// set of one point keeps 0 to 0, which PlotMapping spreads itself.
void PlotModel::SetView(const PlotView& view) {
  const std::int32_t lastPoint = static_cast<std::int32_t>(data_.NumberPoints()) - 1;
  PlotView next = view;
  next.first = std::max(0, view.first);
  next.last = std::min(lastPoint, view.last);
  if (next.first >= next.last) {
    if (next.first >= lastPoint) {
      next.first = std::max(0, lastPoint - 1);
      next.last = lastPoint;
    } else {
      next.last = next.first + 1;
    }
  }
  // Count limits are put in order here just when both are manual; an automatic one is about to be
  // replaced in AutoScale.
  if (!next.autoBottom && !next.autoTop && next.bottom >= next.top) {
    if (next.bottom == next.top)
      next.top = next.bottom + 1;
    else
      std::swap(next.bottom, next.top);
  }
  view_ = next;
  AutoScale();
}

// Needs first <= last with both inside the data, since the smallest and largest count are read
// from the visible points.
void PlotModel::AutoScale() {
  if (view_.autoTop || view_.autoBottom) {
    const std::vector<std::int32_t> counts = [&] {
      std::vector<std::int32_t> visible;
      for (std::int32_t i = view_.first; i <= view_.last; ++i) visible.push_back(data_.Value(i, 0));
      return visible;
    }();
    const auto [low, high] = std::minmax_element(counts.begin(), counts.end());
    if (view_.autoTop) view_.top = *high;
    if (view_.autoBottom) view_.bottom = *low;
  }
  // Also catches a manual limit that crosses the automatic one. The bottom wins: if every visible
  // count is 7, the scale runs from 7 to 8.
  if (view_.top <= view_.bottom) view_.top = view_.bottom + 1;
}

ScrollRange PlotModel::Scroll() const {
  const std::int32_t span = view_.last - view_.first;
  // With 1000 points and a view of 0 to 199 the span is 199: the furthest start is 800, and the
  // steps are 7 and 39. The lower limit of 1 keeps narrow views scrollable.
  return {std::max(0, static_cast<std::int32_t>(data_.NumberPoints()) - 1 - span), std::max(1, span / 25),
          std::max(1, span / 5), view_.first};
}

// Keeps the span and does not clamp, so position must lie between 0 and the furthest start that
// Scroll gives.
void PlotModel::ScrollTo(std::int32_t position) {
  const std::int32_t span = view_.last - view_.first;
  view_.first = position;
  view_.last = position + span;
  AutoScale();
}

// At most two trailing digits count as the number: "Fit" becomes "Fit1", "Fit9" becomes "Fit10"
// and "Fit109" becomes "Fit110". A name ending in 99 comes back unchanged, which tells
// AddDataSeries to append a "1" instead.
std::string NextSeriesName(const std::string& name) {
  std::size_t digits = 0;
  while (digits < 2 && digits < name.size() && std::isdigit(static_cast<unsigned char>(name[name.size() - 1 - digits])))
    ++digits;
  if (digits == 0) return name + "1";
  const int number = std::stoi(name.substr(name.size() - digits));
  return name.substr(0, name.size() - digits) + std::to_string(number < 99 ? number + 1 : number);
}

std::uint32_t PlotModel::AddDataSeries(std::string name, bool visible, std::uint32_t colour,
                                       std::span<const std::int32_t> values, std::vector<std::string> strings,
                                       std::uint32_t firstIndex) {
  while (FindSeriesByName(name)) {
    const std::string next = NextSeriesName(name);
    name = next == name ? name + "1" : next;
  }
  // Thrown before AddColumn runs, so a refused series leaves neither a column nor header lines
  // behind.
  if (firstIndex >= data_.NumberPoints()) throw SpectrelError("AddDataSeries: too many points");
  const auto count =
      std::min<std::uint32_t>(static_cast<std::uint32_t>(values.size()), data_.NumberPoints() - firstIndex);
  const std::uint32_t column = data_.AddColumn(strings, firstIndex, 0, values.first(count));
  // strings can be moved from now, because AddColumn has already copied them into the header.
  series_.push_back({column, visible, std::move(name), firstIndex, count, std::move(strings), colour});
  return column;
}

void PlotModel::SetSeriesValues(std::uint32_t column, std::span<const std::int32_t> values) {
  const TColProperties* series = FindSeriesByColumn(column);
  SPECTREL_CHECK(series != nullptr);
  if (!series) return;
  // Surplus values are dropped, and with too few the remaining points keep their old counts. The
  // first value goes to the series' firstIndex, not to point 0.
  const std::size_t count = std::min<std::size_t>(values.size(), series->count);
  for (std::size_t i = 0; i < count; ++i)
    *data_.GetDataPtr(series->firstIndex + static_cast<std::uint32_t>(i), column) = values[i];
}

void PlotModel::SetSeriesVisible(std::uint32_t column, bool visible) {
  if (TColProperties* series = SeriesOfColumn(column)) series->visible = visible;
}

TColProperties* PlotModel::SeriesOfColumn(std::uint32_t column) {
  auto found = std::find_if(series_.begin(), series_.end(), [&](const auto& s) { return s.column == column; });
  return found == series_.end() ? nullptr : &*found;
}

const TColProperties* PlotModel::FindSeriesByColumn(std::uint32_t column) const {
  return const_cast<PlotModel*>(this)->SeriesOfColumn(column);
}

const TColProperties* PlotModel::FindSeriesByName(const std::string& name) const {
  auto found = std::find_if(series_.begin(), series_.end(), [&](const auto& s) { return s.name == name; });
  return found == series_.end() ? nullptr : &*found;
}

std::int32_t PlotModel::ValueAtBe(std::uint32_t column, double be) const {
  // The cast cuts off the fraction, so an energy between two points reads the one with the lower
  // index.
  return data_.Value(static_cast<std::uint32_t>(data_.GetIndexofBE(be)), column);
}

// Returns inclusive limits, with first above last when nothing is visible. A series of 5 points
// from index 10 gives 12 to 14 in a view of 12 to 50, but 20 to 14 in a view of 20 to 50.
std::pair<std::int32_t, std::int32_t> PlotModel::VisiblePoints(const TColProperties& series) const {
  const auto seriesFirst = static_cast<std::int32_t>(series.firstIndex);
  return {std::max(view_.first, seriesFirst),
          std::min(view_.last, seriesFirst + static_cast<std::int32_t>(series.count) - 1)};
}

}  // namespace spectrel::fitwindow
