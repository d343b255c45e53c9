/*
 * Declares the objects through which automation clients read and change a chart. An object for a
 * part held by value keeps a Slot and no copy of the part, so two objects for the same part see
 * each other's edits. Objects for nested parts get a slot built inside the parent's slot, and a
 * write travels outward through it until the whole outer part is stored. Slots also share
 * ownership of the Chart, so a client may keep a pen or font after letting go of the chart object.
 */
#pragma once
// The automation objects of the chart's parts.
#include <string>
#include <vector>

#include "Slot.h"
#include "com/Object.h"
#include "interfaces/TeeChart.h"

namespace chart::automation {

// A colour written as a signed or an unsigned number, its bits kept.
Colour colourOf(const VARIANT& value);

// Derived goes into Impl as an argument, which is why every class below names itself in its own
// base list.
template <class Derived, template <class, class> class Impl, class Interface>
using Dual = com::Object<Impl<Derived, Interface>, com::SupportsErrorInfo<Interface>>;

class PenObject : public Dual<PenObject, IPenImpl, IPen> {
 public:
  explicit PenObject(Slot<Pen> slot) : slot_(std::move(slot)) {}
  TARNEX_DECL_IPEN

 private:
  Slot<Pen> slot_;
};

class BrushObject : public Dual<BrushObject, IBrushImpl, IBrush> {
 public:
  explicit BrushObject(Slot<Brush> slot) : slot_(std::move(slot)) {}
  TARNEX_DECL_IBRUSH

 private:
  Slot<Brush> slot_;
};

class FontObject : public Dual<FontObject, IChartFontImpl, IChartFont> {
 public:
  explicit FontObject(Slot<ChartFont> slot) : slot_(std::move(slot)) {}
  TARNEX_DECL_ICHARTFONT

 private:
  Slot<ChartFont> slot_;
};

class AxisLabelsObject : public Dual<AxisLabelsObject, IAxisLabelsImpl, IAxisLabels> {
 public:
  explicit AxisLabelsObject(Slot<AxisLabels> slot) : slot_(std::move(slot)) {}
  TARNEX_DECL_IAXISLABELS

 private:
  Slot<AxisLabels> slot_;
};

class AxisTitleObject : public Dual<AxisTitleObject, IAxisTitleImpl, IAxisTitle> {
 public:
  explicit AxisTitleObject(Slot<AxisTitle> slot) : slot_(std::move(slot)) {}
  TARNEX_DECL_IAXISTITLE

 private:
  Slot<AxisTitle> slot_;
};

class AxisObject : public Dual<AxisObject, IAxisImpl, IAxis> {
 public:
  AxisObject(std::shared_ptr<Chart> chart, Axis& axis);
  TARNEX_DECL_IAXIS

 private:
  // The selector must return a reference: Slot::inner assigns through it when storing, and a value
  // returned by copy would take the edit and lose it.
  template <class V>
  Slot<V> part(V AxisSettings::*field) const {
    return slot_.inner<V>([field](AxisSettings& s) -> V& { return s.*field; });
  }

  // Owns nothing, so the axis has to outlive this object.
  Axis& axis_;
  Slot<AxisSettings> slot_;
};

class AxesObject : public Dual<AxesObject, IAxesImpl, IAxes> {
 public:
  explicit AxesObject(std::shared_ptr<Chart> chart) : chart_(std::move(chart)) {}
  TARNEX_DECL_IAXES

 private:
  std::shared_ptr<Chart> chart_;
};

class StringsObject : public Dual<StringsObject, IStringsImpl, IStrings> {
 public:
  explicit StringsObject(Slot<std::vector<std::string>> slot) : slot_(std::move(slot)) {}
  TARNEX_DECL_ISTRINGS

 private:
  // Fetches the list afresh on each call. Changing the result leaves the chart as it was; edits go
  // through slot_.change.
  std::vector<std::string> lines() const { return slot_.get(); }
  std::size_t checked(LONG index) const;
  Slot<std::vector<std::string>> slot_;
};

class TitlesObject : public Dual<TitlesObject, ITitlesImpl, ITitles> {
 public:
  explicit TitlesObject(Slot<Titles> slot) : slot_(std::move(slot)) {}
  TARNEX_DECL_ITITLES

 private:
  Slot<Titles> slot_;
};

class LegendObject : public Dual<LegendObject, ILegendImpl, ILegend> {
 public:
  explicit LegendObject(Slot<Legend> slot) : slot_(std::move(slot)) {}
  TARNEX_DECL_ILEGEND

 private:
  Slot<Legend> slot_;
};

class PanelObject : public Dual<PanelObject, IPanelImpl, IPanel> {
 public:
  explicit PanelObject(Slot<Panel> slot) : slot_(std::move(slot)) {}
  TARNEX_DECL_IPANEL

 private:
  Slot<Panel> slot_;
};

class AspectObject : public Dual<AspectObject, IAspectImpl, IAspect> {
 public:
  explicit AspectObject(Slot<Aspect> slot) : slot_(std::move(slot)) {}
  TARNEX_DECL_IASPECT

 private:
  Slot<Aspect> slot_;
};

class SeriesObject : public Dual<SeriesObject, ISeriesImpl, ISeries> {
 public:
  SeriesObject(std::shared_ptr<Chart> chart, Series& series) : chart_(std::move(chart)), series_(&series) {}
  TARNEX_DECL_ISERIES

 private:
  // The series while the chart still holds it.
  Series& series() const;
  std::size_t point(LONG index) const;
  Slot<SeriesStyle> style() const;
  const Extent extent() const;

  std::shared_ptr<Chart> chart_;
  // Owns nothing. Holding chart_ does not hold the series, which can be removed earlier, so
  // methods should reach it through series() and not through this pointer.
  Series* series_;
};

class ExportObject : public Dual<ExportObject, IExportImpl, IExport> {
 public:
  explicit ExportObject(std::shared_ptr<Chart> chart) : chart_(std::move(chart)) {}
  TARNEX_DECL_IEXPORT

 private:
  std::shared_ptr<Chart> chart_;
};

class ChartObject : public Dual<ChartObject, ITChartImpl, ITChart> {
 public:
  // Makes a chart of its own, so two objects built this way share no state.
  ChartObject() : ChartObject(std::make_shared<Chart>()) {}
  explicit ChartObject(std::shared_ptr<Chart> chart) : chart_(std::move(chart)) {}
  TARNEX_DECL_ITCHART
  const std::shared_ptr<Chart>& model() const { return chart_; }

 private:
  // The slot's functions capture the interaction part by reference; the shared pointer passed
  // beside it keeps that reference valid.
  Slot<Interaction> interaction() const { return slotOf(chart_, chart_->interaction); }
  std::size_t seriesIndex(LONG index) const;
  std::shared_ptr<Chart> chart_;
};

}  // namespace chart::automation
