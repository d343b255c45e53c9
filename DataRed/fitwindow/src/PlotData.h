#pragma once
// What a spectrum plot shows, without a window: the columns of counts over one energy grid,
// the series drawn from them and the visible part of the grid.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace spectrel::fitwindow {

// Columns of n counts over one grid; index 0 is the lowest binding energy. Column 0 is the
// spectrum, the others are added series.
class CDataFile {
 public:
  // values holds ncols columns of npts counts one after the other; windowWidth must not be 0.
  CDataFile(std::vector<std::string> header, std::span<const std::int32_t> values, std::uint32_t ncols,
            std::uint32_t npts, double windowWidth, double lowBe);

  std::int32_t* GetDataPtr(std::uint32_t index, std::uint32_t column);
  std::int32_t Value(std::uint32_t index, std::uint32_t column) const;
  double GetIndexofBE(double be) const;
  double GetBEofIndex(double index) const;
  // A new column holding fill below firstIndex and the values from there on, as many as fit.
  std::uint32_t AddColumn(const std::vector<std::string>& strings, std::uint32_t firstIndex, std::int32_t fill,
                          std::span<const std::int32_t> values);

  std::uint32_t NumberPoints() const { return npts_; }
  std::uint32_t NumberColumns() const { return static_cast<std::uint32_t>(columns_.size()); }
  std::pair<std::int32_t, std::int32_t> ColumnRange(std::uint32_t column) const { return ranges_.at(column); }
  const std::vector<std::string>& Header() const { return header_; }
  double LowBe() const { return lowBe_; }
  double Step() const { return step_; }

 private:
  void AddRange(const std::vector<std::int32_t>& column);

  std::vector<std::string> header_;
  std::uint32_t npts_;
  double lowBe_;
  double windowWidth_;
  double step_;
  std::vector<std::vector<std::int32_t>> columns_;
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges_;
};

// Colours as red, green and blue bytes: 0xRRGGBB.
constexpr std::uint32_t kBlack = 0x000000;

struct TColProperties {
  std::uint32_t column = 0;
  bool visible = true;
  std::string name;
  std::uint32_t firstIndex = 0;
  std::uint32_t count = 0;
  std::vector<std::string> strings;
  std::uint32_t colour = kBlack;
};

// The visible indices and the counts at the top and bottom rows.
struct PlotView {
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
  bool autoBottom = true;
  bool autoTop = true;
  bool operator==(const PlotView&) const = default;
};

// The scroll bar over the grid: its position is the first visible index.
struct ScrollRange {
  std::int32_t maximum = 0;
  std::int32_t smallChange = 1;
  std::int32_t largeChange = 1;
  std::int32_t position = 0;
};

// A loaded spectrum, its series and its view.
class PlotModel {
 public:
  PlotModel(const std::string& name, std::uint32_t npts, std::vector<std::string> header,
            std::span<const std::int32_t> values, double windowWidth, double lowBe);

  const CDataFile& Data() const { return data_; }
  const PlotView& View() const { return view_; }
  // Clamps the indices to the grid and orders the counts; then scales the automatic ends.
  void SetView(const PlotView& view);
  void AutoScale();
  ScrollRange Scroll() const;
  // Shows the span of the view from the given first index on.
  void ScrollTo(std::int32_t position);

  // The new series' column; a taken name is numbered on until it is free.
  std::uint32_t AddDataSeries(std::string name, bool visible, std::uint32_t colour,
                              std::span<const std::int32_t> values, std::vector<std::string> strings,
                              std::uint32_t firstIndex);
  // Overwrites a series' values from its first index on.
  void SetSeriesValues(std::uint32_t column, std::span<const std::int32_t> values);
  void SetSeriesVisible(std::uint32_t column, bool visible);
  const TColProperties* FindSeriesByColumn(std::uint32_t column) const;
  const TColProperties* FindSeriesByName(const std::string& name) const;
  const std::vector<TColProperties>& Series() const { return series_; }
  // The value of a column at the truncated index of an energy.
  std::int32_t ValueAtBe(std::uint32_t column, double be) const;
  // The indices of a series that lie in the view, first and last; empty when none does.
  std::pair<std::int32_t, std::int32_t> VisiblePoints(const TColProperties& series) const;

 private:
  TColProperties* SeriesOfColumn(std::uint32_t column);

  CDataFile data_;
  std::vector<TColProperties> series_;
  PlotView view_;
};

// The name a series gets when its own is taken: trailing digits counted on, else "1" appended.
std::string NextSeriesName(const std::string& name);

}  // namespace spectrel::fitwindow
