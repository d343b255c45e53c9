/*
 * Draws one element region's spectra over the cycles as offset curves and keeps them in step with
 * the selected cycle and element. ShowDepth and dpTrack store the selection and call Repaint,
 * which picks a drawing method by the view setting. With rebuild_ set, that method empties the
 * chart, collects the matching datasets into links_ and creates the curves; otherwise it recolours
 * or refills the curves already there. Whatever alters the offsets, the order or the set of curves
 * must therefore set rebuild_ before Repaint. Hooks on this chart and on the spectrum chart supply
 * the marks and the pointer readout.
 */
#include "DepthViewForm.h"

#include <QResizeEvent>
#include <algorithm>

#include "Access.h"
#include "CountLabels.h"
#include "DepthGroups.h"
#include "View3DForm.h"
#include "ViewCtlObject.h"
#include "chart/Outputs.h"
#include "ui/DialogService.h"
#include "ui/Forms.h"
#include "ui/NoCase.h"
#include "ui/SlotGuard.h"
#include "ui/Twips.h"
#include "vb/Format.h"

namespace viewer {
namespace {

constexpr const char* kName = "frmDepthView";
constexpr long kRed = 255;
constexpr long kBlack = 0;
constexpr long kGreen = 65280;

// Turns a std::exception from the step into a message box under the given title, so the caller
// carries on with whatever the step had stored by then. Exceptions of other types pass through.
template <class Step>
void reported(const char* title, Step&& step) {
  try {
    step();
  } catch (const std::exception& error) {
    // Clears the thread's COM error object, so that a later failure cannot pick up this one's
    // description.
    SetErrorInfo(0, nullptr);
    ui::msgBox(error.what(), ui::vbExclamation, title);
  }
}

void setUpChart(chart::Chart& chart) {
  // Inverted, the axis has its larger energies on the left.
  chart.bottomAxis().settings.change([](chart::AxisSettings& axis) { axis.inverted = true; });
  chart.legend.change([](chart::Legend& legend) { legend.visible = false; });
  chart.header.change([](chart::Titles& titles) { titles.visible = false; });
  chart.backWall.change([](chart::Wall& wall) {
    wall.colour = chart::clWhite;
    wall.transparent = true;
  });
  chart.aspect.change([](chart::Aspect& aspect) {
    aspect.elevation = 360;
    aspect.rotation = 360;
    aspect.perspective = 0;
    aspect.orthogonal = false;
  });
}

void addTools(ui::Band& band,
              std::initializer_list<std::tuple<const char*, ui::ToolKind, const char*, const char*>> tools) {
  for (const auto& [name, kind, caption, tip] : tools) band.addTool(name, kind, caption)->setTip(tip);
}

}  // namespace

// The widget, toolbar and status bar are children of the form and die with it, while the chart is
// held by a shared pointer and can live longer. Tool and text signals go through runGuarded before
// they reach the handlers.
DepthViewForm::DepthViewForm()
    : ui::Form(kName),
      chart_(std::make_shared<chart::Chart>()),
      widget_(new chart::ChartWidget(chart_, this)),
      toolbar_(new ui::ToolBands(this)),
      status_(new ui::StatusPanels(this)) {
  setWindowTitle("Depth Profile Viewer");
  widget_->setObjectName("DepthView");
  toolbar_->setObjectName("ActiveBar1");
  setUpChart(*chart_);
  constexpr auto kButton = ui::ToolKind::Button;
  // The code sets every check mark: a click leaves it as it is.
  constexpr auto kCheck = ui::ToolKind::Button;
  ui::Band& band = *toolbar_->addBand("mnuGBand", "Graphic Band");
  addTools(band, {{"mnuEdit", kButton, "Edit", ""},
                  {"MnuCopy", kButton, "Copy", ""},
                  {"MnuPrint", kButton, "Print", ""},
                  {"mnuDN", ui::ToolKind::Label, "Spectrum Separation Pcnt:", ""},
                  {"mnuSpecSep", ui::ToolKind::Text, "Spec Separation Pcnt", ""},
                  {"mnuStagger", kCheck, "Separate", ""},
                  {"mnuOrient", kCheck, "Cycle 1 in front", "Toggle spectrum order from 1 in front to 1 in back"},
                  {"mnuViewHolder", kButton, "View", "Change the view of this form"}});
  ui::Band& views = *toolbar_->addBand("mnuView", "View", ui::BandType::Popup);
  addTools(views,
           {{"mnuALL", kCheck, "All", ""},
            {"mnuCurCycle", kCheck, "Current Cycle Only", "Show only the current cycle from the element set"},
            {"mnuFCL", kCheck, "First, Current, Last", "Show the first, current and last spectrum of this element"}});
  band.tool("mnuViewHolder")->setSubBand(&views);
  toolbar_->recalcLayout();
  for (int i = 0; i < 3; ++i) status_->addPanel();
  connect(toolbar_, &ui::ToolBands::click, this,
          [this](ui::Tool* tool) { ui::runGuarded([&] { toolClicked(*tool); }); });
  connect(toolbar_, &ui::ToolBands::textChange, this,
          [this](ui::Tool* tool) { ui::runGuarded([&] { separationChanged(*tool); }); });
  // The handles of this hook and the next are kept because both capture the form and must be
  // removed in the destructor.
  afterDraw_ = chart_->afterDraw.add([this](chart::ChartCanvas& canvas) { drawMarks(canvas); });
  mouseMove_ = chart_->mouseMoveEvent.add([this](int, int x, int) { ui::runGuarded([&] { pointerAt(x); }); });
  // This handler captures nothing of the form, so it needs no handle and may stay on a chart that
  // outlives the window.
  chart_->axisLabel.add([](int axis, int series, int, std::string& text) {
    if (axis == 0 && series == -1) abbreviateCount(text);
  });
  resize(8355, 4725);
}

DepthViewForm::~DepthViewForm() {
  // The chart may outlive the window in a client's hands.
  chart_->afterDraw.remove(afterDraw_);
  chart_->mouseMoveEvent.remove(mouseMove_);
  // The spectrum chart is shared as well, and its hook also captures this form.
  if (gsControl_) gsControl_->afterDraw.remove(gsAfterDraw_);
}

DepthViewForm* DepthViewForm::loaded() { return dynamic_cast<DepthViewForm*>(ui::forms().find(kName)); }

// Registers the factory under the form's name before asking for the form, so the first call can
// create it. The reference cast throws std::bad_cast if the name belongs to another type of form,
// where loaded() answers null.
DepthViewForm& DepthViewForm::load() {
  ui::forms().define(kName, [] { return new DepthViewForm; });
  return dynamic_cast<DepthViewForm&>(ui::forms().load(kName));
}

DepthViewForm& DepthViewForm::open(QWidget* owner) {
  DepthViewForm& form = load();
  form.show(false, owner);
  return form;
}

// The settings are read before the tools are set from them; no curve is drawn until ShowDepth,
// dpTrack or a tool calls Repaint.
void DepthViewForm::formLoad() {
  settings_ = loadPlotwise();
  showSettings();
}

void DepthViewForm::formUnload() { host_.reset(); }

// The control is held as a link and looked up at each use, so callers test the result for null
// instead of keeping the pointer.
ViewCtlObject* DepthViewForm::host() const { return viewerOf(host_); }
void DepthViewForm::setHost(ViewCtlObject* control) { host_ = control ? control->link() : ViewerLink(); }
void DepthViewForm::setViewerCtl(ViewCtlObject* control) { viewerCtl_ = control ? control->link() : ViewerLink(); }

// Replaces the line table used by the pointer readout. The second dimension runs over the rows; of
// the columns, 0 gives the name and 4 and 5 the low and high ends of the energy range. Anything
// but an array leaves the table empty.
void DepthViewForm::setScofield(const VARIANT& rows) {
  scofield_.clear();
  const com::Variant value(rows);
  if (!value.isArray()) return;
  const com::SafeArray table(value.parray);
  skipFailure([&] {
    for (LONG row = table.lbound(2); row <= table.ubound(2); ++row) {
      const auto cell = [&](LONG column) { return table.variantAt(column, row); };
      Scofield line{cell(0).changedTo(VT_BSTR).toString(), cell(4).toDouble(), cell(5).toDouble()};
      scofield_.push_back(std::move(line));
    }
  });
  // The wrapper was built on the variant's own array, so it has to let go of it here; otherwise
  // both would release the same array.
  const_cast<com::SafeArray&>(table).Detach();
}

// The hook is taken off the old chart before the pointer moves on, since its handle belongs to
// that chart. Null is accepted and just ends the following.
void DepthViewForm::setGSControl(std::shared_ptr<chart::Chart> chart) {
  if (gsControl_) gsControl_->afterDraw.remove(gsAfterDraw_);
  gsControl_ = std::move(chart);
  if (gsControl_) gsAfterDraw_ = gsControl_->afterDraw.add([this](chart::ChartCanvas&) { followMarkedArea(); });
}

// Runs after each draw of the spectrum chart: copies the ends of the marked area from the mode
// object, then repaints this chart so that drawMarks shows them at their new place.
void DepthViewForm::followMarkedArea() {
  skipFailure([&] {
    if (!lauchObj_) return;
    const com::Variant link = com::getProperty(lauchObj_.get(), "MarkLink");
    if (IUnknown* object = objectIn(&link)) {
      const com::ComPtr<IDispatch> marked = com::ComPtr<IUnknown>(object).query<IDispatch>();
      DataX = com::getProperty(marked.get(), "DataX").toDouble();
      DataDX = com::getProperty(marked.get(), "DataDX").toDouble();
    }
  });
  chart_->repaint();
}

// Stores a new selection and draws it from scratch. Without a scan list it stops after emptying
// links_, so the previous element, group and cycle stay stored.
void DepthViewForm::ShowDepth(bool scanListExists, const std::string& element, long grpid, int cycle) {
  links_.clear();
  if (!scanListExists) return;
  scanList_ = true;
  element_ = element;
  grpid_ = grpid;
  cycle_ = cycle;
  rebuild_ = true;
  Repaint();
}

// A view outside 0 to 2 draws nothing and leaves rebuild_ as it was.
void DepthViewForm::Repaint() {
  switch (settings_.view) {
    case 0: processSingle(); break;
    case 1: processFCL(); break;
    case 2: processAll(); break;
    default: break;
  }
}

// Follows the control to another cycle. A new cycle of the same element takes the cheap path,
// recolouring or refilling; a new element, compared without regard to case, needs other datasets
// and so a rebuild.
void DepthViewForm::dpTrack(int cycle, const std::string& element) {
  status_->setPanelText(1, QString::fromStdString("Cycle:" + std::to_string(cycle) + " of Element:" + element));
  cycle_ = cycle;
  if (!ui::equalNoCase(element, element_)) {
    element_ = element;
    rebuild_ = true;
  }
  Repaint();
}

// Gathers the datasets whose name and group match the selection and that have a composition group,
// in the order the document yields them. That order is what drawOrder treats as first to last. No
// link has a series until a curve is created for it.
void DepthViewForm::collectElementSpectra() {
  links_.clear();
  ViewCtlObject* control = host();
  if (!control) return;
  // The failure guard sits inside the loop, around one dataset at a time, so an unreadable one
  // does not end the search.
  for (const auto& dataset : datasetsOf(control->cdoc().get()))
    skipFailure([&] {
      const std::string name = nameOf(dataset.get());
      if (!ui::equalNoCase(name, element_) || groupIdOf(dataset.get()) != grpid_) return;
      if (!hasCompositionGroup(dataset.get())) return;
      links_.push_back({name, dataset, cycleOf(dataset.get()), std::nullopt});
    });
}

// Gives the links' drawing order as first index, last index and step: five links give 0, 4, 1 when
// orient is 1, and 4, 0, -1 otherwise. links_ must not be empty, because n - 1 would wrap around.
DepthViewForm::Order DepthViewForm::drawOrder() const {
  const std::size_t n = links_.size();
  return settings_.orient == 1 ? Order{0, n - 1, 1} : Order{n - 1, 0, -1};
}

// Finds the highest count among all linked spectra, from which the spacing of the stack is
// derived. After a reported failure it returns the highest count seen so far, at least 0.
double DepthViewForm::getMaxY(const Order& order) {
  double largest = 0;
  reported("GetMaxY()", [&] {
    // The order may run downwards, so its ends are sorted before counting up.
    const std::size_t low = std::min(order.first, order.last), high = std::max(order.first, order.last);
    for (std::size_t p = low; p <= high; ++p) {
      ISpectrumDataset* spec = links_[p].spec.get();
      for (LONG i = 0, npts = get(spec, &ISpectrumDataset::get_Npts); i < npts; ++i) {
        LONG count = 0;
        COM_CHECK(spec->get_TDPoint(i, &count));
        largest = std::max(largest, static_cast<double>(count));
      }
    }
  });
  return largest;
}

// Adds the spectrum's points in reverse: with 200 points, series index 0 holds point 199 and index
// 199 holds point 0. pointerAt relies on this when it converts a point index back to a series
// index, so the two must change together.
void DepthViewForm::fillLine(chart::Series& series, ISpectrumDataset* spec, double offset, long colour) {
  series.style.change([&](chart::SeriesStyle& style) { style.colour = colour; });
  const LONG npts = get(spec, &ISpectrumDataset::get_Npts);
  for (LONG v = 0; v < npts; ++v) {
    const LONG i = npts - 1 - v;
    double x = 0;
    LONG count = 0;
    COM_CHECK(spec->TBEofIndex(i, &x));
    COM_CHECK(spec->get_TDPoint(i, &count));
    series.addXY(x, count + offset, "", colour);
  }
}

// Adds one curve and notes its series index in the link before filling it. Failures are reported
// here, so the caller goes on to the remaining curves.
void DepthViewForm::createDPLine(Link& link, double offset, long colour) {
  reported("CreateDPLine()", [&] {
    chart::Series& series = chart_->addSeries(chart::scFastLine);
    link.series = chart_->indexOf(series);
    fillLine(series, link.spec.get(), offset, colour);
  });
}

// Falls back to the first link when no link has the current cycle, so the result is null just when
// links_ is empty. The pointer leads into the vector and does not survive a new collection.
DepthViewForm::Link* DepthViewForm::currentLink() {
  for (Link& link : links_)
    if (link.cycle == cycle_) return &link;
  return links_.empty() ? nullptr : &links_.front();
}

bool DepthViewForm::buildable() const {
  ViewCtlObject* control = host();
  return grpid_ != 0 && scanList_ && control && !datasetsOf(control->cdoc().get()).empty();
}

// The chart and the links are emptied together, because the links hold indices of the removed
// series. This happens before the check, so a selection that cannot be built leaves an empty chart
// instead of old curves.
void DepthViewForm::rebuildWith(const std::function<void()>& draw) {
  chart_->removeAllSeries();
  links_.clear();
  if (buildable())
    skipFailure([&] {
      collectElementSpectra();
      draw();
    });
}

void DepthViewForm::processAll() {
  if (rebuild_) {
    rebuildWith([&] {
      if (links_.empty()) return;
      const Order order = drawOrder();
      // The spacing is a fraction of the highest count: with a maximum of 2000 and a separation of
      // 0.05 it is 100, and three staggered curves are drawn at offsets 200, 100 and 0.
      const double step = getMaxY(order) * settings_.separation;
      long k = static_cast<long>(links_.size()) - 1;
      // The exit test sits at the end of the body because p is unsigned: counting down, a test for
      // p >= 0 would always hold. Adding the step of -1 wraps to the intended decrement.
      for (std::size_t p = order.first;; p += order.step) {
        Link& link = links_[p];
        createDPLine(link, settings_.stagger ? k * step : 0, link.cycle == cycle_ ? kRed : kBlack);
        --k;
        if (p == order.last) break;
      }
    });
  } else {
    // The curves stay as they are when just the cycle changes, so recolouring is enough. The index
    // is checked against the chart, which others can reach through sharedChart.
    for (const Link& link : links_)
      if (link.series && *link.series < chart_->seriesCount())
        chart_->series(*link.series).style.change([&](chart::SeriesStyle& style) {
          style.colour = link.cycle == cycle_ ? kRed : kBlack;
        });
  }
  rebuild_ = false;
}

// Creates three curves in a fixed order, which makes the current cycle series 1 for the later
// refill. The spacing comes from all linked spectra, not just these three; with six links the
// staggered offsets are 5, 4 and 3 steps.
void DepthViewForm::processFCL() {
  if (rebuild_) {
    rebuildWith([&] {
      if (links_.empty()) return;
      const Order order = drawOrder();
      const double step = getMaxY(order) * settings_.separation;
      const long k = static_cast<long>(links_.size()) - 1;
      const auto offset = [&](long m) { return settings_.stagger ? m * step : 0; };
      fclOffset_ = offset(k - 1);
      createDPLine(links_[order.first], offset(k), kBlack);
      createDPLine(*currentLink(), fclOffset_, kRed);
      createDPLine(links_[order.last], offset(k - 2), kGreen);
    });
  } else if (!links_.empty() && chart_->seriesCount() >= 2) {
    skipFailure([&] {
      const Order order = drawOrder();
      // The links between the two ends lose their series, so that a cycle shown earlier no longer
      // claims the curve about to be refilled.
      for (std::size_t p = 0; p < links_.size(); ++p)
        if (p != order.first && p != order.last) links_[p].series.reset();
      Link& current = *currentLink();
      current.series = 1;
      chart::Series& red = chart_->series(1);
      red.clear();
      fillLine(red, current.spec.get(), fclOffset_, kRed);
    });
  }
  rebuild_ = false;
}

// Shows one curve without offset, so separation and stagger have no effect here. A change of cycle
// refills series 0 instead of creating a new curve.
void DepthViewForm::processSingle() {
  if (rebuild_) {
    rebuildWith([&] {
      if (Link* current = currentLink()) createDPLine(*current, 0, kBlack);
    });
  } else if (!links_.empty() && chart_->seriesCount() >= 1) {
    skipFailure([&] {
      Link& current = *currentLink();
      for (Link& link : links_) link.series.reset();
      current.series = 0;
      chart::Series& line = chart_->series(0);
      line.clear();
      fillLine(line, current.spec.get(), 0, kBlack);
    });
  }
  rebuild_ = false;
}

// Draws a vertical line at each end of the marked area after the chart has drawn itself. Each line
// runs from this chart's axis minimum up to the value of the spectrum chart's left-axis maximum.
// Without a viewer control, its current spectrum or the spectrum chart there are no marks.
void DepthViewForm::drawMarks(chart::ChartCanvas& canvas) {
  std::vector<std::pair<double, long>> marks;
  ViewCtlObject* control = viewerOf(viewerCtl_);
  reported("SetMeasurementMarkers()", [&] {
    if (!control || !control->cSpectrum() || !gsControl_) return;
    const long top = std::lround(gsControl_->leftAxis().maximum());
    marks = {{DataX, top}, {DataDX, top}};
  });
  if (marks.empty() || chart_->seriesCount() == 0) return;
  // Positions are converted through the first series, hence the test above for at least one curve.
  const chart::Series& first = chart_->series(0);
  const double bottom = chart_->leftAxis().calcPosValue(chart_->leftAxis().minimum());
  canvas.clipToAxes();
  canvas.setPen(chart::Pen{chart::clBlack, 1});
  for (const auto& [energy, top] : marks) {
    const double x = first.calcXPos(energy);
    canvas.line(x, bottom, x, first.calcYPos(static_cast<double>(top)));
  }
  canvas.unclip();
}

// Shows the energy and counts of the current cycle's curve under the pointer, and the names of the
// lines whose range, ends included, holds that energy.
void DepthViewForm::pointerAt(int x) {
  skipFailure([&] {
    Link* link = currentLink();
    if (!link || !link->series || *link->series >= chart_->seriesCount()) return;
    const chart::Series& series = chart_->series(*link->series);
    ISpectrumDataset* spec = link->spec.get();
    LONG i = 0;
    COM_CHECK(spec->IndexofBE(series.xScreenToValue(x), &i));
    // Converts the point index to the reversed order of fillLine: with 200 points, point 30 is
    // series index 169. An index equal to the number of points gives -1, for which there is no
    // value to read.
    const LONG d = get(spec, &ISpectrumDataset::get_Npts) - i - 1;
    if (d == -1) return;
    double energy = 0;
    COM_CHECK(spec->BEofIndex(i, &energy));
    const double counts = series.y(static_cast<std::size_t>(d));
    status_->setPanelText(
        2, QString::fromStdString(vb::Format(energy, "####.##") + " , Counts: " + shortestNumber(counts)));
    std::string lines;
    for (const Scofield& line : scofield_)
      if (line.low <= energy && energy <= line.high) lines += line.name + "  ";
    status_->setPanelText(3, QString::fromStdString(lines));
  });
  chart_->repaint();
}

// Each setting that changes the drawing is stored, followed by a full rebuild and a save. The
// tools are plain buttons, so their check marks are set here or in showSettings.
void DepthViewForm::toolClicked(ui::Tool& tool) {
  const std::string name = tool.name().toStdString();
  const auto is = [&](const char* other) { return ui::equalNoCase(name, other); };
  if (is("mnuEdit")) {
    show3DForm(chart_, this);
  } else if (is("MnuCopy")) {
    chart::copyChart(*chart_, widget_->size(), {.background = chart::clWhite});
  } else if (is("MnuPrint")) {
    chart::previewChart(*chart_, "Vorn Previewer", widget_->size());
  } else if (is("mnuStagger")) {
    tool.setChecked(!tool.isChecked());
    settings_.stagger = tool.isChecked();
    rebuild_ = true;
    Repaint();
    saveSettings();
  } else if (is("mnuOrient")) {
    // The check mark stands for orient 0, the opposite of the stored value: a click on the checked
    // tool gives orient 1 and clears the mark.
    settings_.orient = tool.isChecked() ? 1 : 0;
    tool.setChecked(settings_.orient == 0);
    tool.setCaption(settings_.orient ? "Cycle 1 in Back" : "Cycle 1 in Front");
    rebuild_ = true;
    Repaint();
    saveSettings();
  } else if (is("mnuCurCycle") || is("mnuFCL") || is("mnuALL")) {
    settings_.view = is("mnuCurCycle") ? 0 : is("mnuFCL") ? 1 : 2;
    showSettings();
    saveSettings();
    rebuild_ = true;
    Repaint();
  }
}

void DepthViewForm::separationChanged(ui::Tool& tool) {
  // Setting the text from code can raise this signal again, so inChange_ makes nested calls return
  // at once.
  if (inChange_ || !ui::equalNoCase(tool.name().toStdString(), "mnuSpecSep")) return;
  inChange_ = true;
  // The destructor resets the flag on each way out, including the early return and an exception
  // from the redraw.
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{inChange_};
  const std::string text = tool.text().trimmed().toStdString();
  char* end = nullptr;
  const double value = text.empty() ? -1 : std::strtod(text.c_str(), &end);
  // An empty text is caught first, while end is still null. The end test rejects trailing
  // characters, as in 0.1x, and the negated range test also rejects NaN, which strtod accepts.
  if (text.empty() || *end != '\0' || !(value >= 0 && value <= kMostSeparation)) {
    ui::msgBox("You have entered an invalid value for this field.  The valid ranges are 0 to .99.");
    tool.setText(QString::fromStdString(shortestNumber(0.05)));
    return;
  }
  settings_.separation = value;
  rebuild_ = true;
  Repaint();
  saveSettings();
}

void DepthViewForm::showSettings() {
  ui::Band& views = *toolbar_->band("mnuView");
  const char* pressed[] = {"mnuCurCycle", "mnuFCL", "mnuALL"};
  for (int v = 0; v < 3; ++v) views.tool(pressed[v])->setChecked(v == settings_.view);
  ui::Band& band = *toolbar_->band("mnuGBand");
  // The flag keeps separationChanged from taking this text for a user's entry, which would redraw
  // and save the settings again.
  inChange_ = true;
  band.tool("mnuSpecSep")->setText(QString::fromStdString(shortestNumber(settings_.separation)));
  inChange_ = false;
  band.tool("mnuOrient")->setCaption(settings_.orient != 0 ? "Cycle 1 in Back" : "Cycle 1 in front");
  band.tool("mnuOrient")->setChecked(settings_.orient == 0);
  band.tool("mnuStagger")->setChecked(settings_.stagger);
}

// A failed save is reported and goes no further; the new settings stay in force for this window.
void DepthViewForm::saveSettings() {
  try {
    savePlotwise(settings_);
  } catch (const std::exception& error) {
    ui::msgBox(std::string("The depth-profile settings could not be saved: ") + error.what(), ui::vbExclamation);
  }
}

void DepthViewForm::resizeEvent(QResizeEvent* event) {
  ui::Form::resizeEvent(event);
  // The toolbar gets its geometry first, because its height gives the top of the chart.
  toolbar_->setGeometry(0, 0, QWidget::width(), toolbar_->sizeHint().height());
  const int top = toolbar_->height();
  status_->setGeometry(0, QWidget::height() - status_->sizeHint().height(), QWidget::width(),
                       status_->sizeHint().height());
  widget_->move(0, top);
  // In a window of 1000 or less in either direction, measured by the form's own width and height,
  // the chart keeps its previous size.
  if (width() > 1000 && height() > 1000)
    widget_->resize(QWidget::width(),
                    QWidget::height() - status_->height() - toolbar_->band("mnuGBand")->pixelHeight());
}

}  // namespace viewer
