#pragma once
// A cursor on a spectrum chart: at every drawing it marks the point of the viewer's current
// spectrum under the pointer (or the point stepped to with Right and Left) with a short
// vertical line and reports that point's energy and counts through Track.
#include <memory>

#include "chart/Listeners.h"
#include "com/ComPtr.h"
#include "interfaces/Spectrel.h"

namespace chart {
class Chart;
class ChartCanvas;
}  // namespace chart

namespace vorncore {
class ViewerControlPort;
}

namespace vorninstrument {

class Tracker {
 public:
  Tracker(std::shared_ptr<chart::Chart> GSControl, vorncore::ViewerControlPort& trackedViewer);
  ~Tracker();
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;

  // The tracked point's energy after shifts and its counts; unchanged without a drawn spectrum.
  void GetPos(double& x, double& y) const;
  // One point towards lower energy, reported at once; the chart shows it at its next drawing.
  void Right();
  // One point towards higher energy; the next drawing shows and reports it.
  void Left();

  long hidx() const { return hidx_; }

  // Energy of the unshifted point nearest the tracked one, counts, and always true (eV).
  chart::Listeners<double, double, bool> Track;

 private:
  struct Drawn;
  std::unique_ptr<Drawn> drawnSpectrum() const;
  void afterDraw(chart::ChartCanvas& canvas);
  void report(const Drawn& drawn);

  std::shared_ptr<chart::Chart> chart_;
  vorncore::ViewerControlPort& viewer_;
  int listener_ = 0;
  long hidx_ = 0;
  bool steppingMode_ = false;
};

}  // namespace vorninstrument
