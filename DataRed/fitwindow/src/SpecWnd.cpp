/*
 * Draws a spectrum with its further series in a child widget and turns mouse events there into a
 * cursor marker, a read-out and a selection rectangle. The model's view decides what is shown:
 * pixel positions are worked out from it and the area's current size when they are needed. Mouse
 * and paint events reach the plot through the child, and a change of cursor, read-out or selection
 * marks the rectangle it touches for a later repaint. Methods that use the model need LoadSpectrum
 * first; the paint and mouse-move paths check for it.
 */
#include "SpecWnd.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "ui/SlotGuard.h"

namespace spectrel::fitwindow {
namespace {

// Takes the colour as 0xRRGGBB: 0x800000 gives red 128, green 0 and blue 0.
QColor colourOf(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The rectangle with both points as corners.
QRect Between(QPoint a, QPoint b) {
  // A drag may run in either direction, so the corners are sorted first. Both points belong to the
  // result: (10, 20) and (4, 30) give left 4, top 20, width 7, height 11.
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// Pixels a drag must span both across and down before it counts as a selection; shorter ones are
// dropped on release.
constexpr int kMinSelection = 9;
const char kReadOutSample[] = "8888.88";

}  // namespace

class TSpecWnd::DrawingAreaWidget : public QWidget {
 public:
  DrawingAreaWidget(TSpecWnd& plot, QWidget* parent) : QWidget(parent), plot_(plot) {
    // Without tracking, moves would arrive only while a button is held, and the cursor and
    // read-out have to follow a free mouse.
    setMouseTracking(true);
    // Tells Qt that paintEvent covers every pixel, so Qt does not clear the widget beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName("DrawingArea");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Has to come before the loaded check: with the opaque attribute set nothing else clears the
    // area of an empty plot.
    painter.fillRect(rect(), palette().window());
    if (!plot_.IsLoaded()) return;
    ui::runGuarded([&] {
      plot_.PaintPlot(painter);
      plot_.PaintOverlays(painter);
    });
  }
  void mousePressEvent(QMouseEvent* event) override {
    ui::runGuarded([&] { plot_.PlotMouseDown(event); });
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    ui::runGuarded([&] { plot_.PlotMouseMove(event); });
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    ui::runGuarded([&] { plot_.PlotMouseUp(event); });
  }
  void mouseDoubleClickEvent(QMouseEvent*) override {
    // Calling an empty std::function throws, so the optional callbacks are tested first.
    if (plot_.OnDblClick) ui::runGuarded(plot_.OnDblClick);
  }
  void resizeEvent(QResizeEvent*) override {
    if (plot_.OnAreaResized) ui::runGuarded(plot_.OnAreaResized);
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (plot_.popupMenu_) plot_.popupMenu_->popup(event->globalPos());
  }

 private:
  TSpecWnd& plot_;
};

// body_ is declared before area_ and so exists when it becomes the parent of the drawing area. The
// area only stores the reference to the plot, which is still under construction here.
TSpecWnd::TSpecWnd(QWidget* parent)
    : QWidget(parent),
      body_(new QWidget(this)),
      area_(new DrawingAreaWidget(*this, body_)),
      scrollBar_(new QScrollBar(Qt::Horizontal, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(body_, 1);
  layout->addWidget(scrollBar_);
  auto* grid = new QGridLayout(body_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  // The area takes column 1 of row 0, which leaves column 0 and row 1 free for the axis strips of
  // TSpecWndX. The stretch factors give it the spare space.
  grid->addWidget(area_, 0, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(0, 1);
  connect(scrollBar_, &QScrollBar::valueChanged, this, ui::guarded([this](int position) {
            if (!model_ || position == model_->View().first) return;
            model_->ScrollTo(position);
            Invalidate();
          }));
}

TSpecWnd::~TSpecWnd() = default;

bool TSpecWnd::LoadSpectrum(const std::string& name, std::uint32_t npts, std::vector<std::string> header,
                            std::span<const std::int32_t> values, double windowWidth, double lowBe) {
  if (model_) return false;
  model_ = std::make_unique<PlotModel>(name, npts, std::move(header), values, windowWidth, lowBe);
  UpdateScrollBar();
  return true;
}

void TSpecWnd::SetView(const PlotView& view) {
  // A copy, not a reference, because the model's own view is overwritten before the old one may be
  // needed again.
  const PlotView previous = model_->View();
  try {
    model_->SetView(view);
    RepaintNow();
    UpdateScrollBar();
  } catch (const std::exception&) {
    // If a step throws, the old view, picture and scroll bar come back and the exception ends
    // here. A caller learns that the view was refused by comparing View() with what it asked for.
    model_->SetView(previous);
    RepaintNow();
    UpdateScrollBar();
  }
}

void TSpecWnd::UpdateScrollBar() {
  const ScrollRange range = model_->Scroll();
  // The setters below would otherwise emit valueChanged halfway through. With the bar at 120 and a
  // new maximum of 50, setRange would move it to 50 and the connected handler would scroll the
  // model there.
  const QSignalBlocker blocker(scrollBar_);
  scrollBar_->setRange(0, range.maximum);
  scrollBar_->setSingleStep(range.smallChange);
  scrollBar_->setPageStep(range.largeChange);
  scrollBar_->setValue(range.position);
}

std::uint32_t TSpecWnd::AddDataSeries(const std::string& name, bool visible, std::uint32_t colour,
                                      std::span<const std::int32_t> values, std::uint32_t firstIndex) {
  const std::uint32_t column = model_->AddDataSeries(name, visible, colour, values, {}, firstIndex);
  if (visible) area_->update();
  return column;
}

// Changes the model without scheduling a repaint, as does SetSeriesVisible. Callers can make
// several changes and then call Invalidate or RepaintNow once.
void TSpecWnd::SetSeriesValues(std::uint32_t column, std::span<const std::int32_t> values) {
  model_->SetSeriesValues(column, values);
}

void TSpecWnd::SetSeriesVisible(std::uint32_t column, bool visible) { model_->SetSeriesVisible(column, visible); }

// Uses the size of the area at the time of the call, so take a new mapping after a resize.
PlotMapping TSpecWnd::Mapping() const { return PlotMapping(model_->View(), area_->width(), area_->height()); }

QPoint TSpecWnd::PointToPixel(std::int32_t index, std::int32_t value) const {
  const PlotMapping map = Mapping();
  return {map.XOfIndex(index), map.YOfValue(value)};
}

std::pair<std::int32_t, std::int32_t> TSpecWnd::PixelToPoint(QPoint pixel) const {
  const PlotMapping map = Mapping();
  return {map.IndexOfX(pixel.x()), map.ValueOfY(pixel.y())};
}

double TSpecWnd::BeOfPixel(int x) const { return model_->Data().GetBEofIndex(Mapping().RealIndexOfX(x)); }

int TSpecWnd::PixelOfBe(double be) const { return Mapping().XOfRealIndex(model_->Data().GetIndexofBE(be)); }

std::int32_t TSpecWnd::ValueOfPixelRow(int y) const { return Mapping().ValueOfY(y); }

void TSpecWnd::SetCursorEnabled(bool enabled) {
  // The old marker is marked for repainting while cursorIndex_ still holds its place, since
  // CursorLine dereferences it. Enabling also forgets the position, and the marker returns with
  // the next mouse move.
  if (cursorIndex_) area_->update(CursorLine());
  cursorEnabled_ = enabled;
  cursorIndex_.reset();
}

void TSpecWnd::Invalidate() {
  update();
  area_->update();
  PaintStrips();
}

void TSpecWnd::RepaintNow() {
  Invalidate();
  area_->repaint();
}

void TSpecWnd::PaintPlot(QPainter& painter) {
  const PlotMapping map = Mapping();
  const PlotView& view = model_->View();
  for (const TColProperties& series : model_->Series()) {
    if (series.column != 0 && !series.visible) continue;
    // Column 0 is the spectrum itself: it is drawn over the whole view whatever its visible flag
    // says. Further series may cover part of the grid, so their range comes from the model and can
    // be empty, with from above to.
    const auto [from, to] = series.column == 0 ? std::make_pair(view.first, view.last) : model_->VisiblePoints(series);
    if (from > to) continue;
    QPolygon line;
    for (std::int32_t i = from; i <= to; ++i)
      line << QPoint(map.XOfIndex(i), map.YOfValue(model_->Data().Value(i, series.column)));
    painter.setPen(colourOf(series.colour));
    painter.drawPolyline(line);
  }
}

QRect TSpecWnd::CursorLine() const {
  // Needs cursorIndex_ to be set. The marker is one pixel wide and 31 high around the spectrum's
  // point: a point on row 100 gives rows 85 to 115. Painting and invalidating share this
  // rectangle, so no trace stays behind.
  const QPoint at = PointToPixel(*cursorIndex_, model_->Data().Value(*cursorIndex_, 0));
  return QRect(at.x(), at.y() - 15, 1, 31);
}

QRect TSpecWnd::ReadOutBox() const {
  const QFontMetrics metrics(area_->font());
  const int width = metrics.horizontalAdvance(kReadOutSample);
  const int line = metrics.height() + 2;
  // Sits in the top right corner, one pixel in from the edges. In an area 400 wide with a sample
  // 50 wide it covers columns 349 to 398 and leaves column 399 to the frame of TSpecWndX.
  return QRect(area_->width() - 1 - width, 1, width, 2 * line);
}

void TSpecWnd::PaintOverlays(QPainter& painter) {
  if (cursorEnabled_ && cursorIndex_) {
    const QRect line = CursorLine();
    painter.setPen(Qt::green);
    painter.drawLine(line.topLeft(), line.bottomLeft());
  }
  if (selecting_ && selectionEnd_) {
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(Between(selectionStart_, *selectionEnd_));
  }
  if (readOutIndex_) {
    const QRect box = ReadOutBox();
    const int half = box.height() / 2;
    const QRect energyLine(box.left(), box.top(), box.width(), half);
    const QRect countLine(box.left(), box.top() + half, box.width(), half);
    painter.fillRect(box, palette().window());
    painter.setPen(palette().windowText().color());
    const CDataFile& data = model_->Data();
    painter.drawText(energyLine, Qt::TextDontClip,
                     QString::fromStdString(Printed("%.2lf", data.GetBEofIndex(*readOutIndex_))));
    painter.drawText(countLine, Qt::TextDontClip,
                     QString::fromStdString(Printed("%lg", data.Value(*readOutIndex_, 0))));
  }
}

void TSpecWnd::MoveCursorTo(std::int32_t index) {
  // An empty cursorIndex_ compares unequal to every index, so the first move after a reset gets
  // through.
  if (!cursorEnabled_ || cursorIndex_ == index) return;
  // Both places need repainting, the old one before the index changes and the new one after it.
  if (cursorIndex_) area_->update(CursorLine());
  cursorIndex_ = index;
  area_->update(CursorLine());
}

void TSpecWnd::PlotMouseDown(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // An installed handler receives every button and replaces the built-in selection entirely, so no
  // drag starts here.
  if (OnPlotMouseDown) return OnPlotMouseDown(event->button(), event->modifiers(), at.x(), at.y());
  if (event->button() != Qt::LeftButton) return;
  // Hides the marker for the length of the drag; PlotMouseUp turns it on again.
  SetCursorEnabled(false);
  selecting_ = true;
  selectionStart_ = at;
  selectionEnd_.reset();
}

void TSpecWnd::PlotMouseMove(QMouseEvent* event) {
  if (!model_) return;
  const QPoint at = event->position().toPoint();
  if (selecting_) {
    // Marks the old rectangle before the end point moves, then the new one. The extra pixel on
    // each side is needed because drawRect paints its right and bottom lines just outside the
    // QRect.
    if (selectionEnd_) area_->update(Between(selectionStart_, *selectionEnd_).adjusted(-1, -1, 1, 1));
    selectionEnd_ = at;
    area_->update(Between(selectionStart_, *selectionEnd_).adjusted(-1, -1, 1, 1));
  }
  // While a button is held, moves arrive from outside the area too. Clamping x = -30 to 0, and
  // then the index to the view, keeps the data lookups within the points shown.
  const QPoint inside(std::clamp(at.x(), 0, area_->width() - 1), std::clamp(at.y(), 0, area_->height() - 1));
  const std::int32_t index = std::clamp(PixelToPoint(inside).first, model_->View().first, model_->View().last);
  MoveCursorTo(index);
  if (readOutIndex_ != index) {
    readOutIndex_ = index;
    area_->update(ReadOutBox());
  }
}

void TSpecWnd::PlotMouseUp(QMouseEvent*) {
  if (!selecting_) return;
  // Cleared before the callback runs, so a repaint started from there no longer draws the
  // rectangle.
  selecting_ = false;
  if (selectionEnd_) {
    const QRect rectangle = Between(selectionStart_, *selectionEnd_);
    const QPoint span = *selectionEnd_ - selectionStart_;
    // A drag from (50, 40) to (59, 20) spans 9 and 20 and is reported; ending at x = 58 it spans 8
    // and is not. A click without a move has no end point and never gets here.
    if (std::abs(span.x()) >= kMinSelection && std::abs(span.y()) >= kMinSelection && OnSelectionRectangle)
      OnSelectionRectangle(rectangle);
    area_->update(rectangle.adjusted(-1, -1, 1, 1));
  }
  selectionEnd_.reset();
  cursorEnabled_ = true;
}

// One axis strip, painted by its plot.
class TSpecWndX::Strip : public QWidget {
 public:
  Strip(QWidget* parent, std::function<void(QPainter&)> paint) : QWidget(parent), paint_(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    ui::runGuarded([&] { paint_(painter); });
  }

 private:
  std::function<void(QPainter&)> paint_;
};

TSpecWndX::TSpecWndX(QWidget* parent, std::vector<std::string> header, std::span<const std::int32_t> values,
                     std::uint32_t npts, double windowWidth, double lowBe, const std::string& name)
    : TSpecWnd(parent),
      bottom_(new Strip(AreaParent(), [this](QPainter& p) { PaintEnergyAxis(p); })),
      left_(new Strip(AreaParent(), [this](QPainter& p) { PaintCountAxis(p); })) {
  const QFontMetrics metrics(font());
  bottom_->setObjectName("BottomStrip");
  // Room for two lines of text, the tick labels above and the title below.
  bottom_->setFixedHeight(2 * metrics.height() + 4);
  left_->setObjectName("LeftStrip");
  left_->setFixedWidth(metrics.height() + metrics.horizontalAdvance("-123") + 8);
  // The cast holds because the base constructor gave body_ a QGridLayout.
  auto* grid = static_cast<QGridLayout*>(AreaParent()->layout());
  grid->addWidget(left_, 0, 0);
  // Spans both columns, so a label at the left end of the axis can reach under the count strip.
  grid->addWidget(bottom_, 1, 0, 1, 2);
  SetCursorEnabled(true);
  LoadSpectrum(name, npts, std::move(header), values, windowWidth, lowBe);
}

void TSpecWndX::PaintStrips() {
  bottom_->update();
  left_->update();
}

std::vector<EnergyTick> TSpecWndX::Ticks(const QFontMetrics& metrics) const {
  const PlotView& view = View();
  const double e1 = Model().Data().GetBEofIndex(view.first);
  const double e2 = Model().Data().GetBEofIndex(view.last);
  const char* format = EnergyLabelFormat(e1, e2);
  // Measures a four-digit energy as the sample label. An area 600 wide with labels 50 wide passes
  // 12 to EnergyTicks; the lower bounds avoid a division by zero and a count below two.
  const int labelWidth = std::max(1, metrics.horizontalAdvance(QString::fromStdString(Printed(format, 1200.123))));
  return EnergyTicks(e1, e2, DrawingArea()->width(), std::max(2, DrawingArea()->width() / labelWidth));
}

void TSpecWndX::PaintPlot(QPainter& painter) {
  TSpecWnd::PaintPlot(painter);
  const int w = DrawingArea()->width();
  const int h = DrawingArea()->height();
  painter.setPen(palette().windowText().color());
  painter.drawRect(0, 0, w - 1, h - 1);
  for (const EnergyTick& tick : Ticks(painter.fontMetrics())) painter.drawLine(tick.x, h, tick.x, h - 5);
}

void TSpecWndX::PaintEnergyAxis(QPainter& painter) {
  if (!IsLoaded()) return;
  const QFontMetrics metrics = painter.fontMetrics();
  const int stripWidth = bottom_->width();
  // Ticks are in drawing-area pixels, but this strip also runs under the count strip, so x has to
  // be shifted by the difference in width.
  const int offset = stripWidth - DrawingArea()->width();
  const PlotView& view = View();
  const char* format =
      EnergyLabelFormat(Model().Data().GetBEofIndex(view.first), Model().Data().GetBEofIndex(view.last));
  for (const EnergyTick& tick : Ticks(metrics)) {
    const QString label = QString::fromStdString(Printed(format, tick.energy));
    const int width = metrics.horizontalAdvance(label);
    // Centres the label on its tick without passing the right edge. With strip 640, area 600 and
    // label 30, a tick at 300 starts its label at 325, while one at 595 is held at 610 instead of
    // 620.
    const int left = std::min(tick.x + offset - width / 2, stripWidth - width);
    painter.drawText(QPoint(left, 1 + metrics.ascent()), label);
  }
  const QString title = "Binding Energy (eV)";
  const int titleLeft = (stripWidth - offset - metrics.horizontalAdvance(title)) / 2 + offset;
  painter.drawText(QPoint(titleLeft, bottom_->height() - metrics.height() - 1 + metrics.ascent()), title);
}

void TSpecWndX::PaintCountAxis(QPainter& painter) {
  if (!IsLoaded()) return;
  const QFontMetrics metrics = painter.fontMetrics();
  const PlotView& view = View();
  const int h = metrics.height();
  for (const CountTick& tick : CountTicks(view.bottom, view.top, left_->height(), h)) {
    const QString label = QString::fromStdString(tick.label);
    // drawText takes the baseline, so adding the ascent makes tick.row the top of the label.
    // Labels are right-aligned two pixels from the plot.
    painter.drawText(QPoint(left_->width() - 2 - metrics.horizontalAdvance(label), tick.row + metrics.ascent()), label);
  }
  const QString unit = CountUnitOf(view.top).name;
  painter.save();
  // Rotated by -90 degrees the text runs upwards, so it starts below the middle by half its
  // length: with a height of 400 and a text of 60 it runs from 230 up to 170.
  painter.translate(0, (left_->height() + metrics.horizontalAdvance(unit)) / 2);
  painter.rotate(-90);
  painter.drawText(QPoint(0, metrics.ascent()), unit);
  painter.restore();
}

}  // namespace spectrel::fitwindow
