#pragma once
// The spectrum plot panel: one spectrum and further series drawn over its drawing area, a
// scroll bar below, a cursor marker with a read-out of the point under the mouse and a
// selection rectangle. TSpecWndX adds the energy axis strip below and the count axis strip
// on the left.
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "PlotAxes.h"
#include "PlotData.h"

class QMenu;
class QPainter;
class QScrollBar;

namespace spectrel::fitwindow {

class TSpecWnd : public QWidget {
 public:
  using MouseHandler = std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;

  explicit TSpecWnd(QWidget* parent = nullptr);
  ~TSpecWnd() override;

  // False when a spectrum is loaded already.
  bool LoadSpectrum(const std::string& name, std::uint32_t npts, std::vector<std::string> header,
                    std::span<const std::int32_t> values, double windowWidth, double lowBe);
  const PlotModel& Model() const { return *model_; }
  bool IsLoaded() const { return model_ != nullptr; }

  const PlotView& View() const { return model_->View(); }
  void SetView(const PlotView& view);
  std::uint32_t AddDataSeries(const std::string& name, bool visible, std::uint32_t colour,
                              std::span<const std::int32_t> values, std::uint32_t firstIndex);
  void SetSeriesValues(std::uint32_t column, std::span<const std::int32_t> values);
  void SetSeriesVisible(std::uint32_t column, bool visible);

  // Mapping between the grid and drawing-area pixels.
  PlotMapping Mapping() const;
  QPoint PointToPixel(std::int32_t index, std::int32_t value) const;
  // The index and value under a pixel.
  std::pair<std::int32_t, std::int32_t> PixelToPoint(QPoint pixel) const;
  double BeOfPixel(int x) const;
  int PixelOfBe(double be) const;
  std::int32_t ValueAtBe(std::uint32_t column, double be) const { return model_->ValueAtBe(column, be); }
  std::int32_t ValueOfPixelRow(int y) const;

  QWidget* DrawingArea() const { return area_; }
  QScrollBar* ScrollBar() const { return scrollBar_; }
  void SetCursorEnabled(bool enabled);
  bool IsCursorEnabled() const { return cursorEnabled_; }
  void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }
  // Repaints every part now, not when events are next processed.
  void RepaintNow();
  void Invalidate();

  MouseHandler OnPlotMouseDown;
  std::function<void(const QRect& rectangle)> OnSelectionRectangle;
  std::function<void()> OnDblClick;
  std::function<void()> OnAreaResized;

 protected:
  // The drawing area's picture; TSpecWndX adds its frame and ticks.
  virtual void PaintPlot(QPainter& painter);
  virtual void PaintStrips() {}
  QWidget* AreaParent() const { return body_; }

 private:
  class DrawingAreaWidget;
  friend class DrawingAreaWidget;

  void PlotMouseDown(QMouseEvent* event);
  void PlotMouseMove(QMouseEvent* event);
  void PlotMouseUp(QMouseEvent* event);
  void PaintOverlays(QPainter& painter);
  void MoveCursorTo(std::int32_t index);
  QRect CursorLine() const;
  QRect ReadOutBox() const;
  void UpdateScrollBar();

  std::unique_ptr<PlotModel> model_;
  QWidget* body_;
  QWidget* area_;
  QScrollBar* scrollBar_;
  QMenu* popupMenu_ = nullptr;
  bool cursorEnabled_ = false;
  std::optional<std::int32_t> cursorIndex_;
  std::optional<std::int32_t> readOutIndex_;
  bool selecting_ = false;
  QPoint selectionStart_;
  std::optional<QPoint> selectionEnd_;
};

class TSpecWndX : public TSpecWnd {
 public:
  TSpecWndX(QWidget* parent, std::vector<std::string> header, std::span<const std::int32_t> values, std::uint32_t npts,
            double windowWidth, double lowBe, const std::string& name);

  QWidget* BottomStrip() const { return bottom_; }
  QWidget* LeftStrip() const { return left_; }

 protected:
  void PaintPlot(QPainter& painter) override;
  void PaintStrips() override;

 private:
  class Strip;

  void PaintEnergyAxis(QPainter& painter);
  void PaintCountAxis(QPainter& painter);
  std::vector<EnergyTick> Ticks(const QFontMetrics& metrics) const;

  QWidget* bottom_;
  QWidget* left_;
};

}  // namespace spectrel::fitwindow
