/*
 * Runs an interactive peak fit on one plot as a small state machine: SpectrumShown, EditPeaks,
 * DisplayPeaks and Fitting. InstallPlot must come first, then SetFitRegion, which copies the
 * chosen counts into the peak list. From then on each peak exists in the list, as a box over the
 * plot and as a table row, with a curve column added when it is first displayed. Mouse changes to
 * a box flow into the peak and on to its row, while code that places boxes from peaks raises
 * updatingBoxes_ to stop that flow running backwards. A fit borrows the list from the window and
 * hands it back before the results are shown.
 */
#include "SpChild.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "spectrelcore/ConsistencyCheck.h"
#include "ui/HintRouter.h"
#include "ui/SlotGuard.h"
#include "spectrelcore/FitManager.h"

namespace spectrel::fitwindow {
namespace {

constexpr std::uint32_t kMaroon = 0x800000;
constexpr std::uint32_t kYellow = 0xFFFF00;

// Packs the palette's highlight colour into the 0xRRGGBB form the plot series use: red 0, green
// 120, blue 215 gives 0x0078D7.
std::uint32_t activeCaptionColour() {
  const QColor colour = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
  return static_cast<std::uint32_t>(colour.red() << 16 | colour.green() << 8 | colour.blue());
}

// Pads to two digits but does not cut longer numbers: 3 gives "Pk03" and 120 gives "Pk120". The
// longest 32-bit value needs 14 bytes with its terminator, so the buffer cannot truncate it.
std::string numberedName(std::int32_t number) {
  char name[24];
  std::snprintf(name, sizeof name, "Pk%02d", number);
  return name;
}

}  // namespace

// BuildForm has to run first because it creates the table widget and HintBox, which the later
// steps and the hint handler use.
TFormSpectrumChild::TFormSpectrumChild() : ModalForm(nullptr, "FormSpectrumChild", "", 641, 507) {
  BuildForm();
  BuildTable();
  BuildMenus();
  hints_ = std::make_unique<ui::HintRouter>();
  hints_->setHandler([this](const QString& hint) { HintBox->setText(hint); });
}

// The body runs before the members and the Qt children are destroyed, so the peaks that the boxes
// point to still exist here. The hint handler goes while HintBox is still there to write to. A
// deleted box removes itself from its parent widget, so Qt does not delete it a second time.
TFormSpectrumChild::~TFormSpectrumChild() {
  delete keys_;
  hints_.reset();
  for (auto& [peak, view] : views_) delete view.box;
}

void TFormSpectrumChild::BuildForm() {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // The order in which the panes are created fixes their splitter index: 0 plot, 1 help page, 2
  // peak table. The setSizes calls elsewhere rely on this order.
  splitter_ = new QSplitter(Qt::Vertical, this);
  QSplitter* splitter = splitter_;
  splitter->setObjectName("Splitter1");
  splitter->setHandleWidth(3);
  splitter->setChildrenCollapsible(false);
  auto* plotHolder = new QWidget(splitter);
  plotHolder->setObjectName("PlotHolder");
  auto* plotLayout = new QVBoxLayout(plotHolder);
  plotLayout->setContentsMargins(0, 0, 0, 0);

  PageControl1 = new QTabWidget(splitter);
  PageControl1->setObjectName("PageControl1");
  PageControl1->tabBar()->hide();
  auto* page = new QWidget;
  page->setObjectName("TabSheetEditPk");
  auto* title = new QLabel("Peak Fit -- Edit Peaks", page);
  QFont bold = title->font();
  bold.setBold(true);
  bold.setPixelSize(13);
  title->setFont(bold);
  auto* memo = new QPlainTextEdit(page);
  memo->setObjectName("Memo2");
  memo->setPlainText(
      "Clicking in the  spectrum will add a peak represented by a sizing box. Right clicking the mouse in a box \n"
      "pops up a context menu. Impose constraints for fitting using the peak list grid. Asymmetry and Gaussian\n"
      "percents are editable as text.");
  memo->setFrameShape(QFrame::NoFrame);
  memo->setEnabled(false);
  auto* helpCancel = new QPushButton("Cancel", page);
  helpCancel->setObjectName("ButtonEditPanelCancel");
  connect(helpCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addWidget(title);
  pageLayout->addWidget(memo, 1);
  pageLayout->addWidget(helpCancel, 0, Qt::AlignRight);
  PageControl1->addTab(page, "");
  PageControl1->hide();

  PanelPkTable = new QWidget(splitter);
  PanelPkTable->setObjectName("PanelPkTable");
  StringGridPkTable = new QTableWidget(PanelPkTable);
  RBEditMode = new QRadioButton("Edit Peaks", PanelPkTable);
  RBEditMode->setObjectName("RBEditMode");
  RBEditMode->setChecked(true);
  RBDisplayMode = new QRadioButton("Display Peaks", PanelPkTable);
  RBDisplayMode->setObjectName("RBDisplayMode");
  ButtonFit = new QPushButton("Begin &Fit", PanelPkTable);
  ButtonFit->setObjectName("ButtonFit");
  BtnSaveFit = new QPushButton("&Save", PanelPkTable);
  BtnSaveFit->setObjectName("BtnSaveFit");
  ButtonCancelTable = new QPushButton("Cancel", PanelPkTable);
  ButtonCancelTable->setObjectName("ButtonCancelTable");
  HintBox = new QLabel("Hints go here", PanelPkTable);
  HintBox->setObjectName("HintBox");
  HintBox->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  HintBox->setMinimumSize(40, 17);
  // Both buttons share one handler, which looks at what is checked. It listens to clicked, which
  // setChecked does not emit, so the mode methods can set the buttons without calling themselves
  // again.
  for (QRadioButton* mode : {RBEditMode, RBDisplayMode})
    connect(mode, &QRadioButton::clicked, this, ui::guarded([this] { RBEditModeClick(); }));
  connect(ButtonFit, &QPushButton::clicked, this, ui::guarded([this] { ButtonFitClick(); }));
  connect(BtnSaveFit, &QPushButton::clicked, this, [this] { done(mrOK); });
  connect(ButtonCancelTable, &QPushButton::clicked, this, [this] { done(mrCancel); });
  auto* controls = new QHBoxLayout;
  for (QWidget* control :
       std::initializer_list<QWidget*>{RBEditMode, RBDisplayMode, ButtonFit, BtnSaveFit, ButtonCancelTable})
    controls->addWidget(control);
  controls->addWidget(HintBox, 1);
  auto* panelLayout = new QVBoxLayout(PanelPkTable);
  panelLayout->setContentsMargins(2, 2, 2, 2);
  panelLayout->addWidget(StringGridPkTable, 1);
  panelLayout->addLayout(controls);
  PanelPkTable->hide();

  // With stretch on the plot pane alone, extra window height goes to the plot while the lower pane
  // keeps its size.
  splitter->setStretchFactor(0, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);
}

// Tests isHidden rather than isVisible, so the answer is also right before the window itself is on
// screen. With the 3 pixel handle the help page takes 113 and the table 203; with neither shown
// the result is 0.
int TFormSpectrumChild::BottomHeight() const {
  const int below = !PageControl1->isHidden() ? kHelpHeight : (!PanelPkTable->isHidden() ? kTableHeight : 0);
  return below > 0 ? splitter_->handleWidth() + below : 0;
}

void TFormSpectrumChild::ShowBottom(QWidget* shown, QWidget* hidden, int shownHeight) {
  // Must be measured before the panes are switched, since BottomHeight depends on which one is
  // showing. A window 507 high with the help page open has a 394 high plot and becomes 394 + 3 +
  // 200 = 597 for the table. Calling again with the table open gives 597 once more, so repeated
  // calls do not make the window grow.
  const int plotHeight = height() - BottomHeight();
  hidden->hide();
  shown->show();
  resize(width(), plotHeight + splitter_->handleWidth() + shownHeight);
  splitter_->setSizes({plotHeight, shown == PageControl1 ? shownHeight : 0, shown == PanelPkTable ? shownHeight : 0});
}

void TFormSpectrumChild::BuildMenus() {
  PopupPkWnd = new QMenu(this);
  PopupPkWnd->setObjectName("PopupPkWnd");
  PkTablePopup = new QMenu(this);
  PkTablePopup->setObjectName("PkTablePopup");
  // Items of the box menu act on the box that opened it.
  auto* name = PopupPkWnd->addAction("Name Peak...");
  name->setObjectName("TMINamePk");
  auto* remove = PopupPkWnd->addAction("Delete Peak");
  remove->setObjectName("TMIDeletePk");
  // Turns a handler that takes a box into a menu slot. popupBox_ is a QPointer and reads as null
  // once its box is deleted, in which case the menu item does nothing.
  const auto onBox = [this](void (TFormSpectrumChild::*handler)(PeakWindow&)) {
    return ui::guarded([this, handler] {
      if (popupBox_) (this->*handler)(*popupBox_);
    });
  };
  connect(name, &QAction::triggered, this, onBox(&TFormSpectrumChild::TMINamePkClick));
  connect(remove, &QAction::triggered, this, onBox(&TFormSpectrumChild::TMIDeletePkClick));

  auto* deleteRow = PkTablePopup->addAction("Delete row");
  deleteRow->setObjectName("DeleteRow1");
  connect(deleteRow, &QAction::triggered, this, ui::guarded([this] { DeleteRow1Click(); }));
  auto* deleteAll = PkTablePopup->addAction("Delete all peaks");
  deleteAll->setObjectName("Deleteallpeaks1");
  connect(deleteAll, &QAction::triggered, this, ui::guarded([this] { Deleteallpeaks1Click(); }));
  struct Shortcuts {
    const char* title;
    PKFIT::ParamType type;
    int tag;
  };
  // The float and fix items use the type, whereas the constrain item stores the tag in its action
  // and casts it back to a ParamType. The tag in a row therefore has to equal the numeric value of
  // that row's type.
  for (const Shortcuts& s :
       {Shortcuts{"Position shortcuts", PKFIT::ptMean, 1}, Shortcuts{"Width shortcuts", PKFIT::ptWidth, 3},
        Shortcuts{"Height shortcuts", PKFIT::ptHeight, 2}, Shortcuts{"Gaussian shortcuts", PKFIT::ptGauss, 4},
        Shortcuts{"Asymmetry shortcuts", PKFIT::ptAsymm, 5}}) {
    QMenu* sub = PkTablePopup->addMenu(s.title);
    const PKFIT::ParamType type = s.type;
    connect(sub->addAction("Float all"), &QAction::triggered, this, ui::guarded([this, type] { FloatAll(type); }));
    connect(sub->addAction("Fix all"), &QAction::triggered, this, ui::guarded([this, type] { FixAll(type); }));
    QAction* constrain = sub->addAction("Constrain all ...");
    constrain->setData(s.tag);
    connect(constrain, &QAction::triggered, this, ui::guarded([this, constrain] {
              const int tag = constrain->data().toInt();
              if (tag >= 1 && tag <= 5) ConstrainAll(static_cast<PKFIT::ParamType>(tag));
            }));
  }
  // Runs just before the menu appears, so its items can be prepared for the point stored in
  // tableClickPoint_.
  connect(PkTablePopup, &QMenu::aboutToShow, this, ui::guarded([this] { PkTablePopupPopup(tableClickPoint_); }));
}

// Takes ownership of the plot: adding it to the layout makes it a child of the holder, and a later
// call deletes it. The holder is looked up by object name, so that name must match the one set in
// BuildForm.
void TFormSpectrumChild::InstallPlot(TSpecWndX* plot) {
  delete plot_;
  plot_ = plot;
  findChild<QWidget*>("PlotHolder")->layout()->addWidget(plot_);
  // Boxes are placed in pixels and must follow a new plot size. Outside EditPeaks they need no
  // update here, because ShowEditMode places them afresh before showing them.
  plot_->OnAreaResized = [this] {
    if (state_ == State::EditPeaks) RelayoutPlot();
  };
  state_ = State::SpectrumShown;
  plot_->Invalidate();
}

// Works once per installed plot, since it leaves SpectrumShown and refuses any other state. Both
// ends are included: first 10 and last 14 give five counts.
bool TFormSpectrumChild::SetFitRegion(std::int32_t first, std::int32_t last, std::span<const std::int32_t> background) {
  if (!plot_ || state_ != State::SpectrumShown) return false;
  plot_->SetCursorEnabled(false);
  plot_->ScrollBar()->setEnabled(false);
  plot_->ScrollBar()->hide();
  PageControl1->setCurrentIndex(0);
  PageControl1->show();
  splitter_->setSizes({height() - kHelpHeight - splitter_->handleWidth(), kHelpHeight, 0});

  const CDataFile& data = plot_->Model().Data();
  std::vector<std::int32_t> counts;
  for (std::int32_t i = first; i <= last; ++i) counts.push_back(data.Value(i, 0));
  const double x0 = data.GetBEofIndex(first);
  // The energy step is the difference between the first two grid points of the region, so first +
  // 1 must be a valid position on the grid even for a short range.
  list_ = std::make_unique<TPeakList>(counts, x0, last - first + 1, data.GetBEofIndex(first + 1) - x0, first, 0);
  list_->SetHolder(this);
  // An empty background keeps the one the list already has, which is then what gets drawn.
  if (!background.empty()) list_->SetBackground(background);
  fitFirst_ = first;
  // The column number is kept because new peaks and box positions read the background back from
  // the plot, not from the list.
  backgroundColumn_ = plot_->AddDataSeries("Background", true, kMaroon, list_->Background(), first);

  plot_->OnSelectionRectangle = nullptr;
  // The first click gets its own handler because it also has to swap the help page for the table;
  // ShowPeakTable then installs the ordinary one.
  plot_->OnPlotMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
    SpecWndFirstMouseDown(b, s, x, y);
  };
  plot_->SetPopupMenu(PkTablePopup);
  state_ = State::EditPeaks;
  plot_->Invalidate();
  return true;
}

void TFormSpectrumChild::ShowPeakTable() {
  ShowBottom(PanelPkTable, PageControl1, kTableHeight);
  PanelPkTable->setEnabled(true);
  plot_->OnPlotMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
    SpecWndMouseDown(b, s, x, y);
  };
  RelayoutPlot();
}

// SetBounds can trigger the box callbacks, which would write pixel-rounded values back into the
// peaks. The former flag value is restored instead of false, so a call nested in another update
// does not switch the callbacks on too early.
void TFormSpectrumChild::RelayoutPlot() {
  const bool updating = std::exchange(updatingBoxes_, true);
  for (auto& [peak, view] : views_) view.box->SetBounds(PeakBoxRect(*peak));
  updatingBoxes_ = updating;
}

// Any button opens the table, but a peak is added for the left one alone. Opening the table
// changes the plot's height, which does not matter to the click because its y is not used.
void TFormSpectrumChild::SpecWndFirstMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  ShowPeakTable();
  SpecWndMouseDown(button, shift, x, y);
}

void TFormSpectrumChild::SpecWndMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int) {
  SPECTREL_CHECK(list_ != nullptr);
  LeaveEditor();
  if (button != Qt::LeftButton) return;
  const double be = plot_->BeOfPixel(x);
  std::int32_t c = plot_->ValueAtBe(0, be);
  const std::int32_t b = plot_->ValueAtBe(backgroundColumn_, be);
  // A new peak needs a positive height. With a count of 500 over a background of 420 it is 80;
  // with a count of 400 the count is taken as 430, giving a height of 10.
  if (c <= b) c = b + 10;
  auto peak = std::make_unique<PKFIT::Peak>(be, kNewPeakWidth, c - b, kNewPeakGaussPercent, kNewPeakAsymmetryPercent,
                                            list_->X0(), list_->Step(), list_->Count(), "");
  // Gaussian share and asymmetry start fixed, so a fit leaves them alone until the user floats
  // them.
  peak->FixParam(PKFIT::ptGauss);
  peak->FixParam(PKFIT::ptAsymm);
  AddPeakBox(std::move(peak));
}

void TFormSpectrumChild::AddPeakBox(std::unique_ptr<PKFIT::Peak> peak) {
  SPECTREL_CHECK(list_ != nullptr);
  SPECTREL_CHECK(peak != nullptr);
  if (PageControl1->isVisible() || !PanelPkTable->isVisible()) ShowPeakTable();
  // The reference stays valid after the move below, because only the ownership of the peak passes
  // to the list, not its address. The box and the key in views_ depend on that address.
  PKFIT::Peak& added = *peak;
  auto* box = new PeakWindow(plot_->DrawingArea());
  box->peak = &added;
  box->PopupMenu = [this](PeakWindow& opened, QPoint screen) {
    popupBox_ = &opened;
    PopupPkWnd->popup(screen);
  };
  views_[&added] = {box, 0};
  list_->AddPeak(std::move(peak));
  if (added.Name().empty()) added.SetName(numberedName(added.ID()));
  // The row count is one past the last row, so this appends a row for the peak.
  UpdatePeakRow(added, StringGridPkTable->rowCount());
  // The first callback corrects a proposed position before the box takes it; the other two carry
  // the finished change into the peak. They stay silent while the code itself places boxes.
  box->OnWindowPosChanging = [this](PeakWindow& b, QRect& proposed) {
    if (!updatingBoxes_) ConstrainPeakBox(b, proposed);
  };
  box->OnMove = [this](PeakWindow& b) {
    if (!updatingBoxes_) PeakBoxChanged(b, false);
  };
  box->OnResize = [this](PeakWindow& b) {
    if (!updatingBoxes_) PeakBoxChanged(b, true);
  };
  PlaceBox(*box, added);
}

// A peak's centre or flank may lie beyond the grid, where no count could be looked up, so the
// energy is brought back to the nearest end.
double TFormSpectrumChild::ClampedBe(double be) const {
  const CDataFile& data = plot_->Model().Data();
  return std::clamp(be, data.LowBe(), data.GetBEofIndex(data.NumberPoints() - 1));
}

// Energy falls from left to right on the plot, so the higher energy gives the left edge: a mean of
// 285.0 with a full width of 1.2 spans 285.6 to 284.4. The box stands on the background at the
// mean and reaches up to background plus height.
QRect TFormSpectrumChild::PeakBoxRect(const PKFIT::Peak& peak) const {
  const double mean = peak.Value(PKFIT::ptMean);
  const double half = peak.Fwhm() / 2.0;
  const std::int32_t b = plot_->ValueAtBe(backgroundColumn_, ClampedBe(mean));
  const int left = plot_->PixelOfBe(ClampedBe(mean + half));
  const int right = plot_->PixelOfBe(ClampedBe(mean - half));
  const PlotMapping map = plot_->Mapping();
  const int bottom = map.YOfValue(b);
  // A low peak's box still stands tall enough to be grabbed.
  const int top = std::min(map.YOfValue(static_cast<std::int64_t>(std::trunc(peak.Value(PKFIT::ptHeight) + b))),
                           bottom - PeakWindow::kLeast);
  return QRect(left, top, right - left, bottom - top);
}

void TFormSpectrumChild::PlaceBox(PeakWindow& box, const PKFIT::Peak& peak) {
  const bool updating = std::exchange(updatingBoxes_, true);
  try {
    box.SetBounds(PeakBoxRect(peak));
    box.show();
    box.setToolTip(QString::fromStdString(peak.Name()));
  } catch (...) {
    updatingBoxes_ = updating;
    throw;
  }
  updatingBoxes_ = updating;
}

PeakWindow* TFormSpectrumChild::BoxOf(const PKFIT::Peak* peak) const {
  const auto found = views_.find(peak);
  return found == views_.end() ? nullptr : found->second.box;
}

// Keeps the middle of the box's lower edge on the background curve and inside the fit range. With
// fitFirst_ 100 and 50 points the last index is 149, so a box dragged to 160 is put back at 149.
void TFormSpectrumChild::ConstrainPeakBox(PeakWindow&, QRect& proposed) {
  SPECTREL_CHECK(list_ != nullptr);
  const int centre = proposed.left() + proposed.width() / 2;
  const int bottom = proposed.top() + proposed.height();
  std::int32_t i = plot_->PixelToPoint(QPoint(centre, bottom)).first;
  const std::int32_t last = fitFirst_ + list_->Count() - 1;
  const bool moved = i < fitFirst_ || i > last;
  i = std::clamp(i, fitFirst_, last);
  const QPoint onBackground = plot_->PointToPixel(i, plot_->Model().Data().Value(i, backgroundColumn_));
  // The sideways position is corrected only when the index was out of range; otherwise the box
  // would jump from grid point to grid point while dragged. The height above the background is set
  // in both cases, and the size stays as proposed.
  if (moved) proposed.moveLeft(onBackground.x() - proposed.width() / 2);
  proposed.moveTop(onBackground.y() - proposed.height());
}

void TFormSpectrumChild::PeakBoxChanged(PeakWindow& box, bool resized) {
  // An open cell editor is closed before the peak changes, so that the row is rewritten with no
  // edit pending.
  LeaveEditor();
  SPECTREL_CHECK(box.peak != nullptr);
  BoxToPeak(box, *box.peak, resized);
  const int row = RowOfPeak(box.peak);
  SPECTREL_CHECK(row > 0);
  if (row > 0) UpdatePeakRow(*box.peak, row);
}

// A moved box moves the peak's centre only; its width and height change when it is sized.
void TFormSpectrumChild::BoxToPeak(const PeakWindow& box, PKFIT::Peak& peak, bool resized) {
  const QRect bounds = box.geometry();
  const double e1 = plot_->BeOfPixel(bounds.left());
  // Adds the width instead of calling QRect::right(), which is one less: left 100 and width 40
  // give 139 there but 140 here. PeakBoxRect uses the same edges, so the two conversions match.
  const double e2 = plot_->BeOfPixel(bounds.left() + bounds.width());
  const double top = plot_->ValueOfPixelRow(bounds.top());
  const double bottom = plot_->ValueOfPixelRow(bounds.top() + bounds.height());
  // Equal values are skipped, and a value the constraints refuse is dropped without a message, so
  // a drag goes on and the remaining parameters are still written.
  const auto write = [&peak](PKFIT::ParamType type, double value) {
    if (peak.Value(type) == value) return;
    try {
      peak.Param(type)->SetValue(value);
    } catch (const PKFIT::EConstraintError&) {}
  };
  // Edges at 285.6 and 284.4 give a centre of 285.0 and, when sized, a width of 1.2. For the
  // height the background cancels out, since both rows include it.
  write(PKFIT::ptMean, (e1 + e2) * 0.5);
  if (!resized) return;
  write(PKFIT::ptWidth, e1 - e2);
  write(PKFIT::ptHeight, top - bottom);
}

void TFormSpectrumChild::ShowPeakSum(const std::vector<std::int32_t>& sum) {
  // Column 0 is the spectrum and can never be an added series, so 0 serves as the mark for no sum
  // column yet. Later calls overwrite the same column instead of adding another.
  if (peakSumColumn_ == 0)
    peakSumColumn_ = plot_->AddDataSeries("Peak Sum", true, kYellow, sum, fitFirst_);
  else
    plot_->SetSeriesValues(peakSumColumn_, sum);
  plot_->SetSeriesVisible(peakSumColumn_, true);
}

void TFormSpectrumChild::RBEditModeClick() {
  if (RBEditMode->isChecked())
    ShowEditMode();
  else
    ShowDisplayMode();
}

// Replaces the boxes with curves, both for the user's switch and before and after a fit. It
// expects each peak in the list to have come through AddPeakBox, because it uses the box without
// testing it.
void TFormSpectrumChild::ShowDisplayMode() {
  if (inDisplayMode_) return;
  inDisplayMode_ = true;
  const std::vector<std::int32_t> background = list_->Background();
  ShowPeakSum(list_->Envelope());
  for (std::size_t p = 0; p < list_->PeakCount(); ++p) {
    PKFIT::Peak& peak = *list_->PeakAt(p);
    PeakView& view = views_[&peak];
    view.box->hide();
    std::vector<std::int32_t> curve(background);
    const std::vector<double>& profile = peak.Profile();
    // Each curve is the background plus the peak's profile, cut to whole counts: 420 and 79.9 give
    // 499. The profile must be at least as long as the background.
    for (std::size_t i = 0; i < curve.size(); ++i) curve[i] += static_cast<std::int32_t>(profile[i]);
    if (view.column == 0)
      view.column = plot_->AddDataSeries(peak.Name(), true, activeCaptionColour(), curve, fitFirst_);
    else
      plot_->SetSeriesValues(view.column, curve);
    plot_->SetSeriesVisible(view.column, true);
    UpdatePeakRow(peak, RowOfPeak(&peak));
  }
  PanelPkTable->setEnabled(true);
  StringGridPkTable->setEnabled(false);
  state_ = State::DisplayPeaks;
  // An empty handler makes clicks on the plot do nothing while the curves are shown.
  plot_->OnPlotMouseDown = [](Qt::MouseButton, Qt::KeyboardModifiers, int, int) {};
  RBDisplayMode->setChecked(true);
  plot_->Invalidate();
  inDisplayMode_ = false;
}

void TFormSpectrumChild::ShowEditMode() {
  // Before a display or a fit there is nothing to switch back, so other states are left as they
  // are.
  if (state_ != State::DisplayPeaks && state_ != State::Fitting) return;
  if (peakSumColumn_ != 0) plot_->SetSeriesVisible(peakSumColumn_, false);
  list_->SetConstraintsActive(false);
  const bool updating = std::exchange(updatingBoxes_, true);
  for (auto& [peak, view] : views_) {
    if (view.column != 0) plot_->SetSeriesVisible(view.column, false);
    // A fit may have changed the peak while its box was hidden, so the box is placed again before
    // it is shown.
    view.box->SetBounds(PeakBoxRect(*peak));
    view.box->show();
  }
  updatingBoxes_ = updating;
  StringGridPkTable->setEnabled(true);
  state_ = State::EditPeaks;
  plot_->OnPlotMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
    SpecWndMouseDown(b, s, x, y);
  };
  RBEditMode->setChecked(true);
  plot_->Invalidate();
}

void TFormSpectrumChild::ShowFitMode() {
  ShowPeakSum(list_->Envelope());
  for (auto& [peak, view] : views_)
    if (view.column != 0) plot_->SetSeriesVisible(view.column, false);
  StringGridPkTable->setEnabled(false);
  state_ = State::Fitting;
  plot_->OnPlotMouseDown = [](Qt::MouseButton, Qt::KeyboardModifiers, int, int) {};
  // Neither mode applies during a fit. Qt does not let the checked button of an exclusive group be
  // unchecked, so exclusivity is lifted for a moment.
  for (QRadioButton* mode : {RBEditMode, RBDisplayMode}) {
    mode->setAutoExclusive(false);
    mode->setChecked(false);
    mode->setAutoExclusive(true);
  }
  plot_->Invalidate();
}

// Needs the sum column that ShowFitMode has made sure of; with column 0 it would write over the
// spectrum. It paints at once because the fit is still running inside the click handler and a
// queued repaint would have to wait.
void TFormSpectrumChild::FitProgress(TPeakList& list) {
  plot_->SetSeriesValues(peakSumColumn_, list.Envelope());
  plot_->RepaintNow();
}

void TFormSpectrumChild::ButtonFitClick() {
  if (const std::string refusal = BackgroundRefusal(*list_); !refusal.empty()) {
    HintBox->setText(QString::fromStdString(refusal));
    ui::msgBox(refusal, ui::vbOKOnly | ui::vbExclamation, "Peak Fit");
    return;
  }
  ShowDisplayMode();
  FitManager manager;
  // The window gives up its hold on the list so that the manager can attach to it. If that fails,
  // the window stays in display mode.
  if (!list_->ClearHolder(this)) {
    ui::msgBox("Fit Manager unable to initialize", ui::vbOKOnly, "Fit Manager");
    return;
  }
  ShowFitMode();
  list_->SetConstraintsActive(true);
  // Shared by the refused start and the normal end. The manager lets go before the window takes
  // the list back, and constraints are switched off again as they are during editing.
  const auto holdAgain = [this, &manager] {
    manager.Detach();
    list_->SetConstraintsActive(false);
    list_->SetHolder(this);
  };
  if (!manager.Attach(list_.get())) {
    ui::msgBox("No free parameters to fit", ui::vbOKOnly | ui::vbCritical);
    holdAgain();
    ShowEditMode();
    return;
  }
  manager.OnProgress = [this](FitManager&, TPeakList& list, bool& stop) {
    FitProgress(list);
    stop = false;
  };
  // The negative start value marks a fit without a result. After an exception no chi square is
  // shown and the evaluation count stays 0, but the code below still takes the list back and
  // leaves Fitting.
  double chi = -1.0;
  fitEvaluations_ = 0;
  try {
    const FitResult result = manager.Fit();
    chi = result.residual;
    fitEvaluations_ = result.evaluations;
  } catch (const std::exception& error) {
    ui::msgBox("Error during fitting operation: " + std::string(error.what()), ui::vbOKOnly | ui::vbCritical);
  }
  holdAgain();
  ShowDisplayMode();
  if (chi > 0) HintBox->setText(QString::fromStdString(Printed("Chi square was %.2lf", chi)));
}

// Cancelling changes nothing. An accepted name goes to the peak, the box's tooltip and the table
// row, which each show it separately.
void TFormSpectrumChild::TMINamePkClick(PeakWindow& box) {
  PKFIT::Peak& peak = *box.peak;
  TDlgPeakName dialog(this, peak.Name(), peak.Value(PKFIT::ptMean));
  if (dialog.ShowModal() != mrOK) return;
  peak.SetName(dialog.Edit1->text().toStdString());
  box.setToolTip(dialog.Edit1->text());
  const int row = RowOfPeak(&peak);
  SPECTREL_CHECK(row > 0);
  if (row > 0) UpdatePeakRow(peak, row);
}

void TFormSpectrumChild::TMIDeletePkClick(PeakWindow& box) {
  // The pointer is taken from the box first, so the removal does not depend on the box still being
  // there. If the confirmation is declined, peak, box and row stay.
  PKFIT::Peak* peak = box.peak;
  if (!ConfirmDeleteWithDependents(*peak)) return;
  RemovePeakFromWindow(peak);
}

}  // namespace spectrel::fitwindow
