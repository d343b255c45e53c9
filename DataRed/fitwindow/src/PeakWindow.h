#pragma once
// The box that stands for one peak over the plot: dragged from inside, sized from its frame.
// Every move or size it proposes passes OnWindowPosChanging before it is applied. It paints
// only its frame, so the plot shows beneath.
#include <QWidget>
#include <functional>
#include <optional>

class QRubberBand;

namespace PKFIT {
class Peak;
}

namespace spectrel::fitwindow {

class PeakWindow : public QWidget {
 public:
  static constexpr int kFrame = 4;
  // The least width and height, enough to grab the box inside its frame.
  static constexpr int kLeast = 2 + 2 * kFrame;

  explicit PeakWindow(QWidget* parent);

  // Proposes new bounds in the parent's coordinates; applied as OnWindowPosChanging leaves them.
  void SetBounds(QRect bounds);

  PKFIT::Peak* peak = nullptr;
  std::function<void(PeakWindow& box, QRect& proposed)> OnWindowPosChanging;
  std::function<void(PeakWindow& box)> OnMove;
  std::function<void(PeakWindow& box)> OnResize;
  // A right click asks for the box's pop-up menu at a screen point.
  std::function<void(PeakWindow& box, QPoint screen)> PopupMenu;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // The edges a point of the box lies on: left, top, right, bottom bits.
  int EdgesAt(QPoint point) const;
  QRect Limited(QRect bounds) const;

  QRubberBand* dragFrame_;
  bool dragging_ = false;
  int edges_ = 0;
  QPoint startMouse_;
  QRect startRect_;
  QRect currentRect_;
};

}  // namespace spectrel::fitwindow
