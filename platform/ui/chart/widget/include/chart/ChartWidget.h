#pragma once
// Shows a chart in a window: the series layer is kept in two pixmaps, cut at the live series
// (the one whose points change), and drawn again only when anything else changed; the live
// series is drawn between them and the after-draw listeners over them on every repaint. Changes
// that need the layers again sooner after their last drawing than that drawing took are drawn
// when that time has passed (on the kernel clock): a stream of changes costs at most as much
// drawing as it takes itself, whatever the number of series, and its last change shows. Repaint
// is never put off. It takes the focus, and its keys work as its mouse does: the arrows move the
// pointer a pixel (the tracker follows it), + and - zoom about the middle, Escape undoes the zoom.
#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "chart/Chart.h"

namespace ui {
class Timer;
}

namespace chart {

class ChartWidget : public QWidget {
 public:
  explicit ChartWidget(QWidget* parent = nullptr);
  explicit ChartWidget(std::shared_ptr<Chart> chart, QWidget* parent = nullptr);
  ~ChartWidget() override;

  Chart& chart() { return *chart_; }
  const std::shared_ptr<Chart>& sharedChart() const { return chart_; }
  // Times the series layer was drawn, for tests of the cache.
  int layerDraws() const { return layerDraws_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void repaintChanges();
  void drawLayers(qreal ratio);

  std::shared_ptr<Chart> chart_;
  QPixmap below_;
  QPixmap above_;
  int layerDraws_ = 0;
  std::uint64_t layersDueAt_ = 0;
  std::unique_ptr<ui::Timer> pacer_;
};

// Visual Basic's button and shift numbers of a Qt mouse event.
int buttonNumber(Qt::MouseButton button);
int shiftNumber(Qt::KeyboardModifiers modifiers);

}  // namespace chart
