/*
 * Builds the setup form and manages it from creation to closing. A control panel stands on the
 * left and tabbed pages on the right; one chart is shared by three of the pages and moves into the
 * splitter of the page being shown. Panel width, chart height and table height are kept in
 * members, loaded at creation, applied at the first show, updated by splitter drags and saved on
 * closing. An attached controller feeds the panel through an event sink, and closing waits until
 * running procedures have ended.
 */
#include "ControlForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "ConfigurationSheet.h"
#include "ControlPanel.h"
#include "SetupMessages.h"
#include "V1Sheet.h"
#include "WindowLayout.h"
#include "chart/ChartWidget.h"
#include "sheet/qt/SheetView.h"
#include "ui/DialogService.h"
#include "ui/FailedCheck.h"
#include "ui/PageControl.h"
#include "ui/SlotGuard.h"

namespace setup {
namespace {

constexpr chart::Colour kRed = 0x0000FF;

template <class W>
W* named(W* widget, const char* name) {
  // The names are used for lookup as well: FitAcqTimeSheet finds its sheet by name.
  widget->setObjectName(name);
  return widget;
}

QPlainTextEdit* memo(const char* name, const QStringList& lines, bool readOnly) {
  auto* memo = named(new QPlainTextEdit, name);
  // Joined without a separator, so a piece that ends between two words must carry its own trailing
  // blank.
  memo->setPlainText(lines.join(""));
  memo->setReadOnly(readOnly);
  return memo;
}

QPushButton* button(const char* name, const char* caption, const char* hint = nullptr) {
  auto* button = named(new QPushButton(caption), name);
  if (hint) button->setToolTip(hint);
  return button;
}

sheet::SheetView* sheetView(sheet::Book& book, const char* name) {
  auto* view = named(new sheet::SheetView(book), name);
  view->setFocusPolicy(Qt::StrongFocus);
  return view;
}

}  // namespace

// The order matters: the pages must exist before the V1 manager is given the form, and FormCreate
// comes last because it fills the configuration sheet and uses the Commit button.
TSpControllerForm::TSpControllerForm()
    : ModalForm(nullptr, "SpControllerForm", "Tarnex Spectrometer Setup"), sink_(com::make<DetectorEventSink>()) {
  resize(808, 614);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter1_ = named(new QSplitter(Qt::Horizontal), "Splitter1");
  panelControl_ = named(new QWidget, "PanelControl");
  auto* panelLayout = new QVBoxLayout(panelControl_);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  DesignControlPanel(panel_);
  panelView_ = sheetView(panel_, "SheetControlPanel");
  panelLayout->addWidget(panelView_);
  splitter1_->addWidget(panelControl_);
  pages_ = named(new ui::PageControl, "PageControl1");
  splitter1_->addWidget(pages_);
  splitter1_->setStretchFactor(1, 1);
  // Remembers the width after a drag, for the next layout and for saving.
  connect(splitter1_, &QSplitter::splitterMoved, this, [this] { controlPanelWidth_ = panelControl_->width(); });
  layout->addWidget(splitter1_, 1);
  layout->addWidget(named(new QStatusBar, "StatusBar1"));
  buildPages();
  v1Manager_ = std::make_unique<V1CurveManager>(*this);

  timer1_.setInterval(250);
  timer1_.setEnabled(false);
  InitControlPanel(panel_);
  installIdleHandlers();
  // The Start actions are held as replaceable functions, and the buttons look them up at each
  // click, so a procedure can swap what its button does.
  dacStartClick_ = [this] { BtnDACStartClick(); };
  dtWdStartClick_ = [this] { BtnDtWdStartClick(); };
  FormCreate();
}

TSpControllerForm::~TSpControllerForm() {
  // The manager stores the test set-up from the page, which goes with the form.
  v1Manager_.reset();
  // Guarded because an exception that left a destructor would end the program.
  if (spState == ST_ACCUMULATING) ui::runGuarded([this] { StopPanelAccumulation(); });
  sink_->disconnect();
}

// Tabs must be added in the order of the Page values, because tab indices are compared with those
// values and index chartSplitters_ directly.
void TSpControllerForm::buildPages() {
  chart1_ = named(new chart::ChartWidget, "Chart1");
  auto& chart = chart1_->chart();
  chart.header.change([](chart::Titles& t) {
    t.text = {"Data"};
    t.alignment = chart::taRightJustify;
  });
  // Puts larger values on the left, the usual direction for a binding energy axis.
  chart.bottomAxis().settings.change([](chart::AxisSettings& a) { a.inverted = true; });
  chart.aspect.change([](chart::Aspect& a) { a.view3D = false; });
  chart.legend.change([](chart::Legend& l) { l.visible = false; });
  chart.addSeries(chart::scFastLine).style.change([](chart::SeriesStyle& s) {
    s.name = "Series1";
    s.colour = kRed;
    s.showInLegend = false;
    // Keeps the points ordered by x, whatever order they arrive in.
    s.xOrder = chart::loAscending;
  });
  chart.mouseMoveEvent.add([this](int shift, int x, int y) { ui::runGuarded([&] { Chart1MouseMove(shift, x, y); }); });

  auto* acquisition = named(new QSplitter(Qt::Vertical), "Splitter2");
  designDataSheet();
  auto* dataSheet = sheetView(dataBook_, "DataSheet");
  dataSheet->setToolTip("Double click right button to open editor");
  acquisition->addWidget(dataSheet);
  // Recorded so that the chart can be moved here; pages without such a splitter leave their entry
  // null.
  chartSplitters_[PageAcquisition] = acquisition;
  // The splitter is itself the tab page, and since a widget has one object name, the page's name
  // replaces "Splitter2".
  pages_->addTab(named(acquisition, "TabSheetAcquisition"), "Acquisition");
  acquisition->setObjectName("TabSheetAcquisition");
  buildConfigurationPage();

  auto* detectorWidth = named(new QWidget, "DetectorWidthContent");
  auto* dw = new QVBoxLayout(detectorWidth);
  btnDtWdStart_ = button("BtnDtWdStart", "Start");
  connect(btnDtWdStart_, &QPushButton::clicked, this, ui::guarded([this] {
            // The handler may replace itself while it runs.
            if (const auto click = dtWdStartClick_) click();
          }));
  dw->addWidget(btnDtWdStart_);
  dw->addWidget(memo(
      "Memo2", {"Please install a clean Au sample, turn on Xray gun to 600 spot, push ", "start button when ready."},
      true));
  dw->addWidget(named(new QLabel("Secs unscanned mode:"), "Label1"));
  dw->addWidget(named(new QLabel("Scans for pe adjustment"), "Label2"));
  designAcqTimeSheet();
  auto* acqTime = sheetView(acqTimeBook_, "SheetAcqTime");
  // A provisional size; FitAcqTimeSheet sets the fixed one when the form is shown.
  acqTime->resize(345, 124);
  dw->addWidget(acqTime);
  memoDetCalib_ = memo("MemoDetCalib", {}, true);
  memoDetCalib_->setMinimumHeight(213);
  dw->addWidget(memoDetCalib_);
  buildCalibrationPage(PageDetectorWidth, "Splitter3", "Panel1", detectorWidth);

  auto* dac = named(new QWidget, "DACContent");
  auto* dacLayout = new QVBoxLayout(dac);
  btnDACStart_ = button("BtnDACStart", "Start");
  connect(btnDACStart_, &QPushButton::clicked, this, ui::guarded([this] {
            if (const auto click = dacStartClick_) click();
          }));
  dacLayout->addWidget(btnDACStart_);
  dacLayout->addWidget(memo("Memo3",
                            {"Please install a clean Cu sample, turn on Xray gun to 600 spot, push ",
                             "start button when ready. This module changes the DAC calibration ",
                             "constant to set the (Cu2p3/2 - Cu2s) energy difference to 810.08 eV."},
                            true));
  memoDac_ = memo("MemoDAC", {}, true);
  memoDac_->setMinimumHeight(249);
  dacLayout->addWidget(memoDac_);
  buildCalibrationPage(PageDAC, "Splitter4", "Panel3", dac);
  buildV1Page();

  // The Configuration and V1 pages have no entry here, hence the null test in the loop.
  for (QSplitter* splitter : chartSplitters_)
    if (splitter)
      connect(splitter, &QSplitter::splitterMoved, this, [this] {
        // A hidden chart's height says nothing about the operator's choice, so it must not replace
        // the remembered one.
        if (chart1_->isVisible()) chartHeight_ = chart1_->height();
      });
  // The chart starts on the acquisition page at position 0, above the data sheet; applyLayout
  // relies on that position.
  acquisition->insertWidget(0, chart1_);
  // With stretch 0 the chart keeps its height when the form grows, and the part below takes the
  // extra room.
  acquisition->setStretchFactor(0, 0);
  acquisition->setStretchFactor(1, 1);
  // Connected after the tabs are in place, because adding the first tab changes the current index
  // and would run the handler too early.
  connect(pages_, &QTabWidget::currentChanged, this,
          [this](int index) { ui::runGuarded([&] { PageControl1Change(index); }); });
}

// Row 1 holds the counters' headings and row 3 those of the data columns. The data start at row 4,
// and the two-decimal format covers 48 rows of column 1, down to row 51.
void TSpControllerForm::designDataSheet() {
  const char* counters[] = {"CountRate", "ReadID", "Scans", "Secs/read", "Secs"};
  for (int col = 1; col <= 5; ++col) dataBook_.setTextRC(1, col, counters[col - 1]);
  const char* columns[] = {"BindingEnergy", "Filtered Counts", "New Counts"};
  for (int col = 1; col <= 3; ++col) dataBook_.setTextRC(3, col, columns[col - 1]);
  sheet::FormatChange twoDecimals;
  twoDecimals.numberFormat = "0.00";
  dataBook_.applyFormat(sheet::Range{4, 1, 51, 1}, twoDecimals);
}

void TSpControllerForm::buildConfigurationPage() {
  auto* page = named(new QWidget, "TabSheetConfig");
  auto* layout = new QVBoxLayout(page);
  auto* panel2 = named(new QWidget, "Panel2");
  panel2->setFixedHeight(100);
  auto* top = new QHBoxLayout(panel2);
  top->addWidget(memo("Memo1",
                      {"Registry entries controlling configuration are displayed below. You ", "may edit them but ",
                       "changes will not become permanent until the commit button has ", "been pressed."},
                      true));
  auto* refresh = button("BtnCfgRefresh", "Refresh", "Re-read registry and display");
  connect(refresh, &QPushButton::clicked, this, ui::guarded([this] { BtnCfgRefreshClick(); }));
  auto* commit = button("BtnCfgCommit", "Commit", "Commit changes made to configuration to the registry");
  // Stays disabled until an edit ends; FillConfigurationSheet disables it again.
  commit->setEnabled(false);
  connect(commit, &QPushButton::clicked, this, ui::guarded([this] { BtnCfgCommitClick(); }));
  commitButton_ = commit;
  top->addWidget(refresh);
  top->addWidget(commit);
  layout->addWidget(panel2);
  DesignConfigurationSheet(configBook_);
  // The text and the cancel flag are left alone, so an edit is noted but never refused here.
  configBook_.events().endEdit = [this](std::string&, bool&) { SheetCfgEndEdit(); };
  layout->addWidget(sheetView(configBook_, "SheetCfg"), 1);
  pages_->addTab(page, "Configuration");
}

// Makes a page whose content can share its splitter with the chart. The content is the sole part
// until PageControl1Change inserts the chart above it. Any page other than PageDAC gets the
// DetectorWidth caption and name.
void TSpControllerForm::buildCalibrationPage(Page page, const char* splitterName, const char* panelName,
                                             QWidget* content) {
  auto* splitter = named(new QSplitter(Qt::Vertical), splitterName);
  content->setObjectName(panelName);
  splitter->addWidget(content);
  chartSplitters_[page] = splitter;
  pages_->addTab(splitter, page == PageDAC ? "DAC" : "DetectorWidth");
  // Replaces splitterName, which served only until the splitter became the tab page.
  splitter->setObjectName(page == PageDAC ? "TabSheetDAC" : "TabSheetDW");
}

// This page has a chart of its own and its splitter is not put in chartSplitters_, so the shared
// chart never moves here.
void TSpControllerForm::buildV1Page() {
  v1Splitter_ = named(new QSplitter(Qt::Vertical), "TabSheetV1");
  auto* panelV1 = named(new QWidget, "PanelV1");
  auto* row = new QHBoxLayout(panelV1);
  auto* panel4 = named(new QWidget, "Panel4");
  panel4->setFixedWidth(74);
  auto* column = new QVBoxLayout(panel4);
  auto* countRate = countRate_ = named(new QLabel("CountRate"), "CountRate");
  countRate->setAlignment(Qt::AlignCenter);
  column->addWidget(countRate);
  auto* bar = barV1CountRate_ = named(new QProgressBar, "BarV1CountRate");
  bar->setOrientation(Qt::Vertical);
  // The bar accepts values from 0 to 1000, so rates must be scaled to that range before they are
  // shown.
  bar->setRange(0, 1000);
  bar->setTextVisible(false);
  column->addWidget(bar, 1);
  row->addWidget(panel4);
  auto* chartV1 = chartV1_ = named(new chart::ChartWidget, "ChartV1");
  chartV1->chart().legend.change([](chart::Legend& l) { l.visible = false; });
  chartV1->chart().aspect.change([](chart::Aspect& a) { a.view3D = false; });
  chartV1->chart().addSeries(chart::scPoint).style.change([](chart::SeriesStyle& s) {
    s.name = "Series2";
    s.title = "SeriesIntensity";
    s.colour = kRed;
    s.pointerStyle = chart::prCircle;
    s.pointerSize = 2;
  });
  row->addWidget(chartV1, 1);
  memoV1_ = memo("MemoV1", {}, true);
  row->addWidget(memoV1_);
  v1Splitter_->addWidget(panelV1);
  DesignV1Sheet(v1ParamsBook_);
  v1SheetView_ = sheetView(v1ParamsBook_, "SheetV1Params");
  v1Splitter_->addWidget(v1SheetView_);
  // The upper panel takes the extra height and the parameter table keeps its own, the reverse of
  // the chart pages.
  v1Splitter_->setStretchFactor(0, 1);
  v1Splitter_->setStretchFactor(1, 0);
  connect(v1Splitter_, &QSplitter::splitterMoved, this, [this] { v1TableHeight_ = SheetV1Params().height(); });
  pages_->addTab(v1Splitter_, "V1 Curves");
}

// Depends on buildV1Page adding the panel first and the table second.
QWidget& TSpControllerForm::SheetV1Params() { return *v1Splitter_->widget(1); }

// Inserting the chart into a splitter makes that splitter its parent, so the parent tells the
// page. Falls back to the acquisition page when no splitter matches.
TSpControllerForm::Page TSpControllerForm::ChartPage() const {
  for (int page = 0; page < 5; ++page)
    if (chartSplitters_[page] && chart1_->parentWidget() == chartSplitters_[page]) return static_cast<Page>(page);
  return PageAcquisition;
}

void TSpControllerForm::FormCreate() {
  // Protection is what makes the locked and unlocked cells of DesignConfigurationSheet take
  // effect.
  configBook_.setSheetProtected(true);
  FillConfigurationSheet();
  const WindowLayout layout = LoadWindowLayout();
  // Parts of the layout that were not stored keep their defaults, such as the 808 by 614 size from
  // the constructor. The splitter sizes are just noted here, since real widget sizes are known
  // only once the form is shown.
  if (layout.form) setGeometry(layout.form->left, layout.form->top, layout.form->width, layout.form->height);
  if (layout.controlPanelWidth) controlPanelWidth_ = *layout.controlPanelWidth;
  if (layout.acquisitionChartHeight) chartHeight_ = *layout.acquisitionChartHeight;
  if (layout.v1ParamsTableHeight) v1TableHeight_ = *layout.v1ParamsTableHeight;
  pages_->setCurrentIndex(PageAcquisition);
}

void TSpControllerForm::showEvent(QShowEvent* event) {
  ModalForm::showEvent(event);
  FitAcqTimeSheet();
  // The remembered sizes are applied once, so showing the form again does not undo later drags.
  if (layoutApplied_) return;
  layoutApplied_ = true;
  applyLayout();
}

// Sizes SheetAcqTime to show exactly its cells from A1 to C3.
void TSpControllerForm::FitAcqTimeSheet() {
  auto* sheet = findChild<sheet::SheetView*>("SheetAcqTime");
  const QRect cells = sheet->rangeRect(sheet::Range{1, 1, 3, 3});
  const QPoint origin = sheet->cellArea()->mapTo(sheet, QPoint(0, 0));
  // QRect::right() is left + width - 1, so one of the two added pixels completes the width and the
  // other is spare. An origin at 40 and a right edge at 299 give 341.
  sheet->setFixedSize(origin.x() + cells.right() + 2, origin.y() + cells.bottom() + 2);
}

// Sizes the splitters' parts as remembered.
void TSpControllerForm::applyLayout() {
  // Beside the panel's width the pages keep every tab whole: the form grows for them.
  const int needed = controlPanelWidth_ + splitter1_->handleWidth() + pages_->tabBar()->sizeHint().width();
  // With a panel of 300, a handle of 5 and tabs of 420, 725 is needed; a splitter 700 wide makes
  // the form grow by 25.
  if (needed > splitter1_->width()) resize(QWidget::width() + needed - splitter1_->width(), QWidget::height());
  const int width = std::max(splitter1_->width(), controlPanelWidth_ + 1);
  splitter1_->setSizes({controlPanelWidth_, width - controlPanelWidth_ - splitter1_->handleWidth()});
  // Sizes just the splitter that holds the chart now; the others are sized when the chart moves
  // into them.
  for (QSplitter* splitter : chartSplitters_)
    if (splitter && splitter->indexOf(chart1_) == 0) {
      const int height = std::max(splitter->height(), chartHeight_ + 1);
      splitter->setSizes({chartHeight_, height - chartHeight_ - splitter->handleWidth()});
    }
  const int height = std::max(v1Splitter_->height(), v1TableHeight_ + 1);
  // The table is the second part here, so the remembered height goes last.
  v1Splitter_->setSizes({height - v1TableHeight_ - v1Splitter_->handleWidth(), v1TableHeight_});
}

// Detaches from the current controller before anything else, so a null argument serves as a plain
// disconnect. A controller whose driver is not connected is refused with a message, which also
// leaves the form detached.
void TSpControllerForm::SetController(ISpectrometerController* controller) {
  if (spectrometer_) {
    sink_->disconnect();
    spectrometer_ = nullptr;
  }
  if (!controller) return;
  VARIANT_BOOL connected = VARIANT_FALSE;
  HRCHECK(controller->get_IsDriverConnected(&connected));
  if (!connected) {
    ui::msgBox("Spectrometer driver not started", ui::vbOKOnly | ui::vbCritical, kSetupTitle);
    return;
  }
  spectrometer_ = controller;
  sink_->connect(controller);
  // The state shown is the instrument's own: nothing is sent back.
  const auto valueChanged = std::exchange(panel_.events().objValueChanged, nullptr);
  ShowAccessoryState(panel_, *controller);
  panel_.events().objValueChanged = valueChanged;
  v1Manager_->LoadTestParameters();
}

void TSpControllerForm::PageControl1Change(int index) {
  // Setting the index back below raises this signal again, and the flag makes that nested call
  // return at once.
  if (changingBack_) return;
  // previousPage_ is not yet updated here, so after a refusal it still names the V1 page and the
  // next attempt is checked too.
  if (previousPage_ == PageV1Curves && index != PageV1Curves && v1Manager_->IsTestRunning) {
    ui::msgBox("Abort V1 test before switching", ui::vbOKOnly | ui::vbExclamation, kSetupTitle);
    changingBack_ = true;
    pages_->setCurrentIndex(PageV1Curves);
    changingBack_ = false;
    return;
  }
  previousPage_ = index;
  if (index == PageDetectorWidth || index == PageAcquisition || index == PageDAC) {
    // Inserting the chart also takes it out of the splitter it was in. The Configuration and V1
    // pages do not claim it, so it stays where it was last shown.
    chartSplitters_[index]->insertWidget(0, chart1_);
    chartSplitters_[index]->setStretchFactor(0, 0);
    chartSplitters_[index]->setStretchFactor(1, 1);
    const int height = std::max(chartSplitters_[index]->height(), chartHeight_ + 1);
    // With a height of 600, a chart of 200 and a handle of 5, the lower part gets 395.
    chartSplitters_[index]->setSizes({chartHeight_, height - chartHeight_ - chartSplitters_[index]->handleWidth()});
  }
  // The V1 page uses the full width, so the control panel is hidden there.
  panelControl_->setVisible(index != PageV1Curves);
}

void TSpControllerForm::SaveWindowLayout() {
  // Saves the remembered sizes instead of asking the widgets, which may be hidden or on another
  // page at this point.
  setup::SaveWindowLayout({x(), y(), width(), height()}, controlPanelWidth_, chartHeight_, v1TableHeight_);
}

// When the last running procedure ends, a close that done() held back is carried out. The request
// is cleared before done() is called, and the count is already 0, so that call goes through and is
// not repeated.
TSpControllerForm::RunningProcedure::~RunningProcedure() {
  if (--form_.proceduresRunning_ == 0)
    if (const auto result = std::exchange(form_.pendingClose_, std::nullopt)) form_.done(*result);
}

void TSpControllerForm::done(int result) {
  // Closing now would pull the form from under a procedure still on the stack. The result is kept,
  // a later request replacing an earlier one, and the last RunningProcedure to end closes the
  // form.
  if (proceduresRunning_ > 0) {
    pendingClose_ = result;
    return;
  }
  // No accumulation of the panel outlives the form.
  if (spState == ST_ACCUMULATING) ui::runGuarded([this] { StopPanelAccumulation(); });
  // Saved before the base class closes the form, while its position and size are still those on
  // screen.
  SaveWindowLayout();
  ModalForm::done(result);
}

}  // namespace setup
