/*
 * Carries the TeeChart automation interfaces over to the chart model. A ChartObject is the root;
 * its getters make small objects for axes, titles, series and so on, which work on the same chart,
 * so a write through any of them changes the model itself. Stored settings pass through slots
 * (read, write, change), while positions, points and zoom go straight to the model. The end
 * registers the creatable class and converts between charts, their objects and VARIANT values.
 */
#include <cmath>

#include "Objects.h"
#include "chart/Automation.h"
#include "vb/Errors.h"
#include "com/Module.h"

namespace chart::automation {

namespace {

// Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
LONG pixel(double value) { return static_cast<LONG>(std::lround(value)); }

// The model keeps the control's numbers.
static_assert(int{::taCenter} == chart::taCenter && int{::laBottom} == chart::laBottom);
static_assert(int{::bvRaised} == chart::bvRaised && int{::bsSingle} == chart::bdSingle);
static_assert(int{::bsDiagCross} == chart::bsDiagCross && int{::psInsideFrame} == chart::psInsideFrame);
// addSeries and panning cast between the interface's enums and the model's without a lookup, so
// differing numbers would silently choose another kind; these assertions stop the build instead.
static_assert(int{::talText} == chart::talText && int{::pmBoth} == chart::pmBoth);
static_assert(int{::scShape} == chart::scShape && int{::scPoint} == chart::scPoint);

}  // namespace

// slot_ serves the stored settings, axis_ the pixel positions and conversions that the axis works
// out.
AxisObject::AxisObject(std::shared_ptr<Chart> chart, Axis& axis) : axis_(axis), slot_(slotOf(chart, axis.settings)) {}

bool AxisObject::automatic() { return slot_.read(&AxisSettings::automatic); }
void AxisObject::setAutomatic(bool Value) {
  // Uses the setter of AxisSettings inside change instead of writing the one member, so whatever
  // else the setter adjusts belongs to the same change. The flags for the maximum and the minimum
  // do likewise.
  slot_.change([&](AxisSettings& s) { s.setAutomatic(Value); });
}
bool AxisObject::automaticMaximum() { return slot_.read(&AxisSettings::automaticMaximum); }
void AxisObject::setAutomaticMaximum(bool Value) {
  slot_.change([&](AxisSettings& s) { s.setAutomaticMaximum(Value); });
}
bool AxisObject::automaticMinimum() { return slot_.read(&AxisSettings::automaticMinimum); }
void AxisObject::setAutomaticMinimum(bool Value) {
  slot_.change([&](AxisSettings& s) { s.setAutomaticMinimum(Value); });
}
double AxisObject::increment() { return slot_.read(&AxisSettings::increment); }
void AxisObject::setIncrement(double Value) { slot_.write(&AxisSettings::increment, Value); }
bool AxisObject::inverted() { return slot_.read(&AxisSettings::inverted); }
void AxisObject::setInverted(bool Value) { slot_.write(&AxisSettings::inverted, Value); }
double AxisObject::maximum() { return slot_.read(&AxisSettings::maximum); }
void AxisObject::setMaximum(double Value) { slot_.write(&AxisSettings::maximum, Value); }
double AxisObject::minimum() { return slot_.read(&AxisSettings::minimum); }
void AxisObject::setMinimum(double Value) { slot_.write(&AxisSettings::minimum, Value); }
LONG AxisObject::minorTickCount() { return slot_.read(&AxisSettings::minorTickCount); }
void AxisObject::setMinorTickCount(LONG Value) {
  // 0 and kMostMinorTickCount are both accepted. A value outside raises the error before the slot
  // is touched, so the old count stays.
  if (Value < 0 || Value > kMostMinorTickCount) vb::raise(vb::kInvalidCall);
  slot_.write(&AxisSettings::minorTickCount, Value);
}
LONG AxisObject::minorTickLength() { return slot_.read(&AxisSettings::minorTickLength); }
void AxisObject::setMinorTickLength(LONG Value) { slot_.write(&AxisSettings::minorTickLength, Value); }
bool AxisObject::tickOnLabelsOnly() { return slot_.read(&AxisSettings::tickOnLabelsOnly); }
void AxisObject::setTickOnLabelsOnly(bool Value) { slot_.write(&AxisSettings::tickOnLabelsOnly, Value); }
LONG AxisObject::titleSize() { return slot_.read(&AxisSettings::titleSize); }
void AxisObject::setTitleSize(LONG Value) { slot_.write(&AxisSettings::titleSize, Value); }
bool AxisObject::visible() { return slot_.read(&AxisSettings::visible); }
void AxisObject::setVisible(bool Value) { slot_.write(&AxisSettings::visible, Value); }
bool AxisObject::gridCentered() { return slot_.read(&AxisSettings::gridCentered); }
void AxisObject::setGridCentered(bool Value) { slot_.write(&AxisSettings::gridCentered, Value); }
double AxisObject::positionPercent() { return slot_.read(&AxisSettings::positionPercent); }
void AxisObject::setPositionPercent(double Value) { slot_.write(&AxisSettings::positionPercent, Value); }
double AxisObject::startPosition() { return slot_.read(&AxisSettings::startPosition); }
void AxisObject::setStartPosition(double Value) { slot_.write(&AxisSettings::startPosition, Value); }
double AxisObject::endPosition() { return slot_.read(&AxisSettings::endPosition); }
void AxisObject::setEndPosition(double Value) { slot_.write(&AxisSettings::endPosition, Value); }
// The pen object is made on each read but refers to the pen inside this axis's settings, so
// setting a property on it changes the chart. The other parts below work the same way.
com::ComPtr<IPen> AxisObject::axisPen() { return com::make<PenObject>(part(&AxisSettings::axisPen)); }
com::ComPtr<IPen> AxisObject::gridPen() { return com::make<PenObject>(part(&AxisSettings::gridPen)); }
com::ComPtr<IAxisLabels> AxisObject::labels() { return com::make<AxisLabelsObject>(part(&AxisSettings::labels)); }
com::ComPtr<IPen> AxisObject::ticks() { return com::make<PenObject>(part(&AxisSettings::ticks)); }
com::ComPtr<IAxisTitle> AxisObject::title() { return com::make<AxisTitleObject>(part(&AxisSettings::title)); }
com::ComPtr<IPen> AxisObject::minorGrid() { return com::make<PenObject>(part(&AxisSettings::minorGrid)); }
LONG AxisObject::tickLength() { return slot_.read(&AxisSettings::tickLength); }
void AxisObject::setTickLength(LONG Value) { slot_.write(&AxisSettings::tickLength, Value); }
LONG AxisObject::iStartPos() { return pixel(axis_.iStartPos()); }
LONG AxisObject::iEndPos() { return pixel(axis_.iEndPos()); }
LONG AxisObject::position() { return pixel(axis_.position()); }
// The result is rounded to a whole pixel, whereas calcPosPoint returns its value unrounded, so
// converting there and back can miss the starting value by up to half a pixel's worth.
LONG AxisObject::calcPosValue(double Value) { return pixel(axis_.calcPosValue(Value)); }
double AxisObject::calcPosPoint(LONG Pixel) { return axis_.calcPosPoint(Pixel); }
// Both limits go to the axis in one call, not through two separate slot writes.
void AxisObject::setMinMax(double Minimum, double Maximum) { axis_.setMinMax(Minimum, Maximum); }

com::ComPtr<IAxis> AxesObject::left() { return com::make<AxisObject>(chart_, chart_->leftAxis()); }
com::ComPtr<IAxis> AxesObject::bottom() { return com::make<AxisObject>(chart_, chart_->bottomAxis()); }

// A script can keep a series object after the series has left the chart, so each access comes
// through here first. indexOf answers seriesCount() for a series it does not find: with 3 series,
// 0 to 2 are hits and 3 means removed.
Series& SeriesObject::series() const {
  if (chart_->indexOf(*series_) == chart_->seriesCount()) com::fail("The series was removed from the chart");
  return *series_;
}

// Turns a caller's index into a checked one. With 3 points, 0 to 2 pass, while -1 and 3 fail with
// DISP_E_BADINDEX. An index of 0 or more also goes through series(), so a removed series is
// reported before a bad index.
std::size_t SeriesObject::point(LONG index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= series().count()) com::fail(DISP_E_BADINDEX);
  return static_cast<std::size_t>(index);
}

// Made anew for each call and not stored, so that every style property also gets the check for a
// removed series.
Slot<SeriesStyle> SeriesObject::style() const { return slotOf(chart_, series().style); }

// A series without an extent gives the values of a default Extent, so the four minimum and maximum
// properties return numbers instead of failing.
const Extent SeriesObject::extent() const { return series().extent().value_or(Extent{}); }

com::Bstr SeriesObject::name() { return style().read(&SeriesStyle::name); }
void SeriesObject::setName(std::string_view Value) { style().write(&SeriesStyle::name, Value); }
com::Bstr SeriesObject::title() { return style().read(&SeriesStyle::title); }
void SeriesObject::setTitle(std::string_view Value) { style().write(&SeriesStyle::title, Value); }
bool SeriesObject::active() { return style().read(&SeriesStyle::active); }
void SeriesObject::setActive(bool Value) { style().write(&SeriesStyle::active, Value); }
LONG SeriesObject::color() { return style().read(&SeriesStyle::colour); }
void SeriesObject::setColor(const VARIANT& Value) { style().write(&SeriesStyle::colour, colourOf(Value)); }
com::ComPtr<IPen> SeriesObject::pen() {
  // The lambda has to state Pen& as its return type; otherwise it would return a copy, and changes
  // to the pen would not reach the series.
  return com::make<PenObject>(style().inner<Pen>([](SeriesStyle& s) -> Pen& { return s.pen; }));
}
bool SeriesObject::showInLegend() { return style().read(&SeriesStyle::showInLegend); }
void SeriesObject::setShowInLegend(bool Value) { style().write(&SeriesStyle::showInLegend, Value); }
LONG SeriesObject::count() { return static_cast<LONG>(series().count()); }
double SeriesObject::xValue(LONG Index) { return series().x(point(Index)); }
void SeriesObject::setXValue(LONG Index, double Value) { series().setX(point(Index), Value); }
double SeriesObject::yValue(LONG Index) { return series().y(point(Index)); }
void SeriesObject::setYValue(LONG Index, double Value) { series().setY(point(Index), Value); }
LONG SeriesObject::pointColor(LONG Index) { return series().pointColour(point(Index)); }
void SeriesObject::setPointColor(LONG Index, const VARIANT& Value) {
  // The index is checked by point before the series is changed, as in the other calls that take a
  // point's index.
  series().setPointColour(point(Index), colourOf(Value));
}
LONG SeriesObject::addXY(double X, double Y, std::string_view Label, LONG Color) {
  return static_cast<LONG>(series().addXY(X, Y, std::string(Label), Color));
}
void SeriesObject::clear() { series().clear(); }
// The underscore is there because delete is a C++ keyword; export_ has it for the same reason.
void SeriesObject::delete_(LONG Index) { series().remove(point(Index)); }
LONG SeriesObject::calcXPos(double Value) { return pixel(series().calcXPos(Value)); }
LONG SeriesObject::calcYPos(double Value) { return pixel(series().calcYPos(Value)); }
double SeriesObject::xScreenToValue(LONG Pixel) { return series().xScreenToValue(Pixel); }
double SeriesObject::yScreenToValue(LONG Pixel) { return series().yScreenToValue(Pixel); }
LONG SeriesObject::clicked(LONG X, LONG Y) {
  const auto index = series().clicked({static_cast<double>(X), static_cast<double>(Y)});
  // 0 is a valid point, so -1 stands for no point hit.
  return index ? static_cast<LONG>(*index) : -1;
}
LONG SeriesObject::zOrder() { return series().zOrder(); }
LONG SeriesObject::xOrder() { return style().read(&SeriesStyle::xOrder); }
void SeriesObject::setXOrder(LONG Value) { style().write(&SeriesStyle::xOrder, Value); }
LONG SeriesObject::pointerStyle() { return style().read(&SeriesStyle::pointerStyle); }
void SeriesObject::setPointerStyle(LONG Value) { style().write(&SeriesStyle::pointerStyle, Value); }
LONG SeriesObject::pointerSize() { return style().read(&SeriesStyle::pointerSize); }
void SeriesObject::setPointerSize(LONG Value) { style().write(&SeriesStyle::pointerSize, Value); }
double SeriesObject::minXValue() { return extent().minX; }
double SeriesObject::maxXValue() { return extent().maxX; }
double SeriesObject::minYValue() { return extent().minY; }
double SeriesObject::maxYValue() { return extent().maxY; }

com::ComPtr<IAxes> ChartObject::axis() { return com::make<AxesObject>(chart_); }
// The header and the footer share one object type; only the slot tells which of the two is
// changed.
com::ComPtr<ITitles> ChartObject::header() { return com::make<TitlesObject>(slotOf(chart_, chart_->header)); }
com::ComPtr<ITitles> ChartObject::footer() { return com::make<TitlesObject>(slotOf(chart_, chart_->footer)); }
com::ComPtr<ILegend> ChartObject::legend() { return com::make<LegendObject>(slotOf(chart_, chart_->legend)); }
com::ComPtr<IPanel> ChartObject::panel() { return com::make<PanelObject>(slotOf(chart_, chart_->panel)); }
com::ComPtr<IAspect> ChartObject::aspect() { return com::make<AspectObject>(slotOf(chart_, chart_->aspect)); }
bool ChartObject::clipPoints() { return interaction().read(&Interaction::clipPoints); }
void ChartObject::setClipPoints(bool Value) { interaction().write(&Interaction::clipPoints, Value); }
bool ChartObject::enabled() { return interaction().read(&Interaction::enabled); }
void ChartObject::setEnabled(bool Value) { interaction().write(&Interaction::enabled, Value); }
bool ChartObject::visible() { return interaction().read(&Interaction::visible); }
void ChartObject::setVisible(bool Value) { interaction().write(&Interaction::visible, Value); }
// This switch belongs to the chart itself and not to the interaction settings that hold its
// neighbours.
bool ChartObject::autoRepaint() { return chart_->autoRepaint(); }
void ChartObject::setAutoRepaint(bool Value) { chart_->setAutoRepaint(Value); }
void ChartObject::repaint() { chart_->repaint(); }
LONG ChartObject::addSeries(ESeriesClass SeriesClass) {
  chart_->addSeries(static_cast<chart::SeriesClass>(SeriesClass));
  // The index of the last series after adding: with two series already there, the caller gets 2,
  // which can be passed straight to series or removeSeries.
  return static_cast<LONG>(chart_->seriesCount() - 1);
}
// The range check for removeSeries and series: with 2 series, 0 and 1 pass, and -1 or 2 fails with
// DISP_E_BADINDEX.
std::size_t ChartObject::seriesIndex(LONG index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= chart_->seriesCount()) com::fail(DISP_E_BADINDEX);
  return static_cast<std::size_t>(index);
}

void ChartObject::removeSeries(LONG Index) { chart_->removeSeries(seriesIndex(Index)); }
void ChartObject::removeAllSeries() { chart_->removeAllSeries(); }
LONG ChartObject::seriesCount() { return static_cast<LONG>(chart_->seriesCount()); }
com::ComPtr<ISeries> ChartObject::series(LONG Index) {
  // The index is used only to find the series. The object then refers to the series itself, so it
  // stays with it when the removal of another one shifts the indexes.
  return com::make<SeriesObject>(chart_, chart_->series(seriesIndex(Index)));
}
LONG ChartObject::freeSeriesColor(bool CheckBackground) { return chart_->freeSeriesColour(CheckBackground); }
bool ChartObject::zoomed() { return chart_->zoomed(); }
void ChartObject::zoomRect(LONG Left, LONG Top, LONG Right, LONG Bottom) {
  chart_->zoomRect(RectF{static_cast<double>(Left), static_cast<double>(Top), static_cast<double>(Right),
                         static_cast<double>(Bottom)});
}
void ChartObject::undoZoom() { chart_->undoZoom(); }
bool ChartObject::zoomEnabled() { return interaction().read(&Interaction::zoomEnabled); }
void ChartObject::setZoomEnabled(bool Value) { interaction().write(&Interaction::zoomEnabled, Value); }
bool ChartObject::zoomAnimated() { return interaction().read(&Interaction::zoomAnimated); }
void ChartObject::setZoomAnimated(bool Value) { interaction().write(&Interaction::zoomAnimated, Value); }
EPanningMode ChartObject::panning() { return static_cast<EPanningMode>(interaction().read(&Interaction::panning)); }
void ChartObject::setPanning(EPanningMode Value) { interaction().write(&Interaction::panning, Value); }
LONG ChartObject::cursor() { return interaction().read(&Interaction::cursor); }
void ChartObject::setCursor(LONG Value) { interaction().write(&Interaction::cursor, Value); }
LONG ChartObject::mouseX() { return pixel(chart_->mousePosition().x); }
LONG ChartObject::mouseY() { return pixel(chart_->mousePosition().y); }
com::ComPtr<IExport> ChartObject::export_() { return com::make<ExportObject>(chart_); }

namespace {

// Export fails until the layer that draws the chart on a painter is loaded.
void writePicture(Chart& chart, std::string_view file, PictureKind kind, LONG width, LONG height) {
  // The size is checked before the writer is looked up, so a bad size gives the same error whether
  // or not the program can draw pictures.
  if (width <= 0 || height <= 0) com::fail("The picture needs a width and a height of 1 pixel or more");
  // Looked up at each export and not remembered, so a writer that becomes available later is
  // found.
  const PictureWriter writer = pictureWriter();
  if (!writer) com::fail("This program cannot draw charts into pictures");
  // A false result from the writer becomes an error that names the file, so a failed export does
  // not pass unnoticed by a script.
  if (!writer(chart, std::string(file), kind, width, height))
    com::fail("The picture cannot be written to " + std::string(file));
}

// The size of a chart never drawn.
constexpr LONG kUnshownWidth = 640;
constexpr LONG kUnshownHeight = 480;

}  // namespace

void ExportObject::saveToPNG(std::string_view FileName, LONG Width, LONG Height) {
  writePicture(*chart_, FileName, PictureKind::Png, Width, Height);
}

void ExportObject::saveToMetafileEnh(std::string_view FileName) {
  const RectF& shown = chart_->bounds();
  // The cast below cuts off fractions, so a side under 1 would become 0 and be refused by
  // writePicture. Bounds of 320.9 by 200.2 give 320 by 200, while 0.5 by 300 counts as never drawn
  // and gives 640 by 480.
  const bool drawn = shown.width() >= 1 && shown.height() >= 1;
  writePicture(*chart_, FileName, PictureKind::SvgOnWhite, drawn ? static_cast<LONG>(shown.width()) : kUnshownWidth,
               drawn ? static_cast<LONG>(shown.height()) : kUnshownHeight);
}

namespace {

// The local static is built at the first call and shared by all later ones, so the load-time
// reference below and the export macro at the end use the same module.
com::ServerModule& serverModule() {
  static com::ServerModule module(
      {"TeeChart", LIBID_TeeChart, 1, 0},
      {{CLSID_TChart, "TeeChart.TChart", TeeChart_coclasses[0].helpString, com::plainCreator<ChartObject>()}});
  return module;
}

// Created with the library, so that creation by ProgID finds the class once it is loaded.
[[maybe_unused]] const com::ServerModule& loaded = serverModule();

}  // namespace

}  // namespace chart::automation

namespace chart {

com::ComPtr<ITChart> chartAutomation(std::shared_ptr<Chart> chart) {
  // Makes a new object on each call. Two objects of one chart are therefore different pointers;
  // compare the results of chartOf to learn whether they share a chart.
  return com::make<automation::ChartObject>(std::move(chart));
}

std::shared_ptr<Chart> chartOf(IUnknown* value) {
  auto* object = com::implementationOf<automation::ChartObject>(value);
  return object ? object->model() : nullptr;
}

std::shared_ptr<Chart> chartIn(const VARIANT& value) {
  // A VARIANT may refer to another one, so references are followed until a value of another type
  // is reached.
  const VARIANT* held = &value;
  while (held->vt == (VT_BYREF | VT_VARIANT)) held = held->pvarVal;
  // Only VT_DISPATCH, direct or by reference, yields an object; every other type leaves null here.
  IUnknown* object = held->vt == (VT_BYREF | VT_DISPATCH) ? *held->ppdispVal
                     : held->vt == VT_DISPATCH            ? held->pdispVal
                                                          : nullptr;
  // Null alone does not say why there is no object, so the type decides. Nothing and Empty mean no
  // chart, while the number 5 also left null above but falls through to the type mismatch.
  if (!object && (held->vt == VT_EMPTY || held->vt == VT_DISPATCH || held->vt == (VT_BYREF | VT_DISPATCH)))
    return nullptr;
  auto chart = chartOf(object);
  // Also reached by an object that is not one of this process's charts, for which chartOf gives
  // null.
  if (!chart) vb::raise(vb::kTypeMismatch);
  return chart;
}

com::Variant chartObjectOf(const std::shared_ptr<Chart>& chart) {
  // The cast selects the object form of Variant, so the caller gets Nothing, an object value
  // without an object, and not Empty. chartIn turns it back into a null chart.
  if (!chart) return com::Variant(static_cast<IDispatch*>(nullptr));
  return com::Variant(static_cast<IDispatch*>(chartAutomation(chart).get()));
}

}  // namespace chart

// serverModule is in an unnamed namespace and can be named only in this source file, so the macro
// has to stand here, with the full name because it is outside the namespaces.
TARNEX_SERVER_EXPORTS(chart::automation::serverModule)
