/*
 * Edits a private copy of a mapper's velocities and log curvature, so the mapper changes only when
 * apply() writes the copy back. load() fills the copy and the controls; from then on accepted
 * boxes and the slider write to the copy, and the preview draws its log curve. Enter, leaving a
 * box and OK all check a text through EditBoxExit(), and OK closes the dialog only when all three
 * boxes pass.
 */
#include "helmrigwindow/SetupDlgForm.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "ui/DialogService.h"

namespace helmrig {
namespace {

// Gives up to six significant digits without trailing zeros, so 5.5 reads "5.5" and not
// "5.500000".
std::string formatG(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

bool isEnter(const QKeyEvent& key) {
  return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.text() == "\r" || key.text() == "\n";
}

}  // namespace

// The whole text must be one number: "2,5" stops at the comma and is refused. "inf" and "nan" do
// parse, hence the separate check for a finite value. Zero and negative numbers pass here and are
// left to the mapper's setters.
double VelocityText(const std::string& text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    throw std::runtime_error("'" + text + "' is not a valid floating point value");
  return value;
}

// Draws velocity over the upper half of the axis, from AxisCentre at the left to AxisMax at the
// right, scaled so that the velocity at AxisMax touches the top. It leaves `copy` in log mode, so
// pass one whose mode does not matter. An empty area or a top velocity that is not positive, NaN
// included, draws nothing.
void PaintLogCurve(QPainter& painter, TVelModeMapperBase& copy, int w, int h) {
  copy.set_Mode(MapLog);
  const auto& d = copy.data();
  const double vmax = copy.VelocityOf(d.AxisMax);
  if (w <= 0 || !(vmax > 0)) return;
  QPoint pen(0, h);
  for (int x = 0; x <= w; x += 2) {
    // Worked out in 64 bits, so that the axis span times x does not overflow. With w = 399 the
    // steps of two end at x = 398, one short of AxisMax.
    const std::int32_t p = static_cast<std::int32_t>(std::int64_t{d.AxisMax - d.AxisCentre} * x / w + d.AxisCentre);
    // Pixel rows grow downwards, so the ratio is inverted: velocity 0 lands on row h, the top
    // velocity on row 0.
    const QPoint next(x, static_cast<int>((1 - copy.VelocityOf(p) / vmax) * h));
    painter.drawLine(pen, next);
    pen = next;
  }
}

LogPreview::LogPreview(TVelModeMapperBase& copy, QWidget* parent) : QWidget(parent), copy_(copy) {
  setObjectName("PaintBox1");
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::ToolTipBase);
}

void LogPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::ToolTipText));
  PaintLogCurve(painter, copy_, width() - 1, height() - 1);
}

TSetupDlgForm::TSetupDlgForm(QWidget* owner)
    : ui::ModalForm(owner, "SetupDlgForm", "Joystick Map Setup"),
      EditSlowParam(new QLineEdit(this)),
      EditFastParam(new QLineEdit(this)),
      EditLogParam(new QLineEdit(this)),
      barLamda(new QSlider(Qt::Horizontal, this)),
      PaintBox1(new LogPreview(copy_, this)),
      OKBtn(new QPushButton("OK", this)),
      CancelBtn(new QPushButton("Cancel", this)) {
  EditSlowParam->setObjectName("EditSlowParam");
  EditFastParam->setObjectName("EditFastParam");
  EditLogParam->setObjectName("EditLogParam");
  // Sends the boxes' key and focus events through eventFilter(), where Enter and leaving a box are
  // caught.
  for (QLineEdit* box : {EditSlowParam, EditFastParam, EditLogParam}) box->installEventFilter(this);
  barLamda->setObjectName("barLamda");
  barLamda->setRange(0, 50);
  barLamda->setPageStep(5);
  barLamda->setTickInterval(5);
  barLamda->setTickPosition(QSlider::TicksAbove);
  // Set before the connection below, so this first position does not reach the copy.
  barLamda->setValue(5);
  connect(barLamda, &QSlider::valueChanged, this, &TSetupDlgForm::barLamdaChange);
  PaintBox1->setMinimumSize(200, 100);
  // Clicking a button leaves the focus in its box, so that Cancel never checks one.
  OKBtn->setObjectName("OKBtn");
  OKBtn->setFocusPolicy(Qt::TabFocus);
  // Push buttons in a QDialog are auto-default unless told otherwise; with that off for both,
  // Enter does not click either of them.
  OKBtn->setDefault(false);
  OKBtn->setAutoDefault(false);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setFocusPolicy(Qt::TabFocus);
  CancelBtn->setAutoDefault(false);
  connect(OKBtn, &QPushButton::clicked, this, &TSetupDlgForm::okClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TSetupDlgForm::reject);

  auto* velocities = new QLabel("Maximum motor velocities", this);
  velocities->setToolTip("revolutions per second");
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel("Mode", this), 0, 0);
  layout->addWidget(velocities, 0, 1);
  layout->addWidget(new QLabel("Slow", this), 1, 0);
  layout->addWidget(EditSlowParam, 1, 1);
  layout->addWidget(new QLabel("Fast", this), 2, 0);
  layout->addWidget(EditFastParam, 2, 1);
  layout->addWidget(new QLabel("Log", this), 3, 0);
  layout->addWidget(EditLogParam, 3, 1);
  layout->addWidget(new QLabel("Curvature in Log Mode", this), 4, 0, 1, 2);
  layout->addWidget(barLamda, 5, 0, 1, 2);
  layout->addWidget(PaintBox1, 0, 2, 6, 1);
  layout->addWidget(OKBtn, 6, 1);
  layout->addWidget(CancelBtn, 6, 2, Qt::AlignLeft);
  layout->setColumnStretch(2, 1);
}

void TSetupDlgForm::load(const TVelModeMapper& mapper) {
  copy_ = static_cast<const TVelModeMapperBase&>(mapper);
  const auto& d = copy_.data();
  EditLogParam->setText(QString::fromStdString(formatG(d.VMaxLog)));
  EditSlowParam->setText(QString::fromStdString(formatG(d.VMaxSlow)));
  EditFastParam->setText(QString::fromStdString(formatG(d.VMaxFast)));
  // Placing the bar is no change: the curvature stays as loaded until the bar is moved.
  const QSignalBlocker quiet(barLamda);
  const int span = barLamda->maximum() - barLamda->minimum();
  // The cast cuts off the fraction: 0.0003 gives 0.00029 / 0.00099 * 50 = 14.6, so position 14.
  // Read back, 14 would mean 0.0002872, which is why the signal is blocked.
  barLamda->setValue(static_cast<int>((d.Lamda - kLamdaMin) * (1 / kLamdaSpan) * span + barLamda->minimum()));
  PaintBox1->update();
}

// Mode is left out on purpose of the transfer, because painting the preview has switched the copy
// to log mode. Call this only after OK, when the boxes' texts have reached the copy.
void TSetupDlgForm::apply(TVelModeMapper& mapper) const {
  const auto& d = copy_.data();
  mapper.SetVMaxSlow(d.VMaxSlow);
  mapper.SetVMaxFast(d.VMaxFast);
  mapper.SetVMaxLog(d.VMaxLog);
  mapper.SetLamda(d.Lamda);
}

void TSetupDlgForm::barLamdaChange(int position) {
  // A double, so that the division below keeps its fraction: position 25 of 50 gives 0.5 * 0.00099
  // + 0.00001 = 0.000505.
  const double span = barLamda->maximum() - barLamda->minimum();
  copy_.set_Lamda((position - barLamda->minimum()) / span * kLamdaSpan + kLamdaMin);
  PaintBox1->update();
}

// Takes the box's text into the copy and returns false if it was refused. The message box and
// setFocus() can move the focus and so bring eventFilter() back here; checking_ makes such a
// nested call return at once, without a second message.
bool TSetupDlgForm::EditBoxExit(QLineEdit* box) {
  if (checking_) return true;
  checking_ = true;
  bool taken = true;
  try {
    const double value = VelocityText(box->text().toStdString());
    // The setters throw on a velocity of 0 or less, which ends in the same message as an
    // unreadable text.
    if (box == EditLogParam) copy_.set_VMaxLog(value);
    if (box == EditSlowParam) copy_.set_VMaxSlow(value);
    if (box == EditFastParam) copy_.set_VMaxFast(value);
    PaintBox1->update();
  } catch (const std::exception& e) {
    ui::msgBox(e.what(), ui::vbOKOnly | ui::vbCritical);
    box->selectAll();
    box->setFocus();
    taken = false;
  }
  checking_ = false;
  return taken;
}

bool TSetupDlgForm::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QLineEdit*>(watched);
  if (!box) return false;
  if (event->type() == QEvent::KeyPress && isEnter(*static_cast<QKeyEvent*>(event))) {
    EditBoxExit(box);
    // Swallowed whether or not the text was accepted, so the dialog does not see Enter.
    return true;
  }
  if (event->type() == QEvent::FocusOut) {
    // Leaving the dialog's window (a box, another program) is not leaving the box.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Closing the dialog also takes the focus from the box; the visibility test keeps that from
    // raising a message about a text being abandoned.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible()) EditBoxExit(box);
  }
  return false;
}

// A click on OK does not move the focus, so the box being edited has not been checked yet; all
// three are checked here, stopping at the first one refused.
void TSetupDlgForm::okClick() {
  for (QLineEdit* box : {EditSlowParam, EditFastParam, EditLogParam})
    if (!EditBoxExit(box)) return;
  done(ui::mrOK);
}

}  // namespace helmrig
