#pragma once
// The chart interaction that the view modes share: hovering over labels, the ends and the nib
// of the mode's mark; dragging them; pressing on the curve for a new mark or inside a measured
// range to select its peak; a label's pop-up and properties; the arrow keys with the tracker and
// marking from the keyboard. What differs between the modes is data (Style) and a few hooks.
#include <QPointer>
#include <functional>
#include <memory>

#include "ViewerLink.h"
#include "com/Com.h"
#include "interfaces/VornViewer.h"

namespace chart {
class Chart;
}

namespace viewer {

class ElementListForm;

class ChartInteraction {
 public:
  struct Style {
    // Ends, nib, presses on the curve and in measured ranges (the zoom mode only has labels).
    bool marks = true;
    // A right press on a label opens its properties; otherwise a right press is the
    // rightPressed hook's, wherever it is.
    bool labelProperties = true;
    // A left press may start a drag, a mark or a selection.
    bool leftPresses = true;
    // Clicks on a series show the viewer's chart pop-up menu or start a new mark.
    bool seriesClicks = true;
    // The first Shift+arrow on an identified mark steps the tracker to higher energy, whichever
    // arrow it was.
    bool firstStepToHigherEnergy = true;
    // Every key ends with a repaint; otherwise only the keys that act repaint.
    bool repaintEveryKey = true;
    // A selected peak's element lines are marked on the chart.
    bool elementLineMarks = true;
  };

  struct Hooks {
    // A press inside a measured range selects that peak.
    std::function<void(IPeak*)> peakPressed;
    // A press off the curve and outside every measured range.
    std::function<void()> nothingPressed;
    // A left release on a peak's label, after the mark took the peak's range.
    std::function<void(IPeak*)> labelReleased;
    // A right press where labels have no properties (the spectrum tools' pop-up menu).
    std::function<void(int x, int y)> rightPressed;
    // The tool kit takes a move, press or release before the mode does.
    std::function<bool(int x, int y, double energy, double counts)> takeMove;
    std::function<bool(int button)> takePress;
    std::function<bool(int button)> takeRelease;
  };

  ChartInteraction(Style style, Hooks hooks);
  ~ChartInteraction();
  ChartInteraction(const ChartInteraction&) = delete;
  ChartInteraction& operator=(const ChartInteraction&) = delete;

  // Follows the chart's pointer events while it is set; null lets go.
  void setChart(IDispatch* chart);
  const std::shared_ptr<chart::Chart>& chart() const { return chart_; }
  void setViewer(_ViewCtl* viewer);
  com::ComPtr<_ViewCtl> viewer() const;
  void setDocument(IEDoc* doc) { doc_ = doc; }
  const com::ComPtr<IEDoc>& document() const { return doc_; }
  // The mode object the element list reads the mark from.
  void setLauncher(IDispatch* mode) { launcher_ = mode; }

  // The mark, made on first use on the viewer's chart and current spectrum.
  com::ComPtr<_Dlink> markLink();
  bool hasMarkLink() const { return link_ != nullptr; }
  void resetMarkLink();
  void dropMarkLink() { link_ = nullptr; }

  // Selecting a measured area or fitted peak: the mark takes its range and the element list,
  // shown when it is not, the peak.
  void selectPeak(IPeak* peak);
  // The element list, shown when it is not, identifies the peak: its lines, its label's
  // caption and its group's background.
  void showPeakInList(IPeak* peak);
  // The element list, when loaded, holds no peak.
  void resetElementList();

  // Keys with their shift state (1 Shift, 2 Ctrl, 4 Alt).
  void keyDown(SHORT keycode, SHORT shift);
  void keyUp(SHORT keycode, SHORT shift);

  // The chart's pointer events, in pixels of the chart.
  void mouseMove(int x, int y);
  void mouseDown(int button, int x, int y);
  void mouseUp(int button, int x, int y);
  void seriesClicked(int button);

  // What the pointer is over and whether a drag is under way.
  bool overAnnotation() const { return overAnnotation_; }
  bool overEnd() const { return overEnd_; }
  bool overNib() const { return overNib_; }
  bool dragging() const { return dragging_; }

 private:
  void hover(int x, int y);
  void drag(int x, int y, double energy, double counts);
  // Moves the end or the nib being dragged to a point of the chart.
  void dragMarkTo(double energy, double counts, bool shown = true);
  void pressOnData(int y, double energy, double counts);
  void startMark(bool byPress);
  void labelRelease();
  void keyboardMark(bool left);
  void stepTracker(bool left);
  void moveSelectedEnd();
  void showRange(ICompositionGroup* group, ISpectrumDataset* drawn);
  void showChartMenu();
  com::ComPtr<ISpectrumDataset> currentSpectrum() const;
  com::ComPtr<IDispatch> tracker() const;
  void setZoom(bool on);
  void setScroll(int mode);
  void setCursor(int cursor);
  void repaint();
  // The list, loaded; null when it is not.
  ElementListForm* elementList() const;

  Style style_;
  Hooks hooks_;
  std::shared_ptr<chart::Chart> chart_;
  com::ComPtr<IDispatch> chartObject_;
  int listeners_[4] = {};
  ViewerLink viewer_;
  com::ComPtr<IEDoc> doc_;
  IDispatch* launcher_ = nullptr;
  com::ComPtr<_Dlink> link_;
  com::ComPtr<IDispatch> hotObject_;
  SHORT hotPart_ = 0;
  bool overAnnotation_ = false;
  bool overEnd_ = false;
  bool overNib_ = false;
  bool dragging_ = false;
  // A left press started the drag of the mark's end, nib or a new mark.
  bool pressedOnMark_ = false;
  int pressX_ = 0, pressY_ = 0;
  bool nibDrag_ = false;
};

}  // namespace viewer
