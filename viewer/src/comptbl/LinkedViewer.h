#pragma once
// The viewer control the composition table follows, reached by member name so that any
// viewer of the library serves. Without a viewer the readers answer nothing and the
// commands do nothing.
#include <optional>
#include <string>
#include <vector>

#include "com/Com.h"
#include "interfaces/Spectrel.h"

namespace viewer::comptbl {

// One line of the viewer's cross-section table.
struct ScofieldLine {
  std::string label;
  double crossSection = 0;
  double lowBe = 0;
  double highBe = 0;
};

class LinkedViewer {
 public:
  IDispatch* control() const { return viewer_.get(); }
  void set(IDispatch* viewer) { viewer_ = viewer; }
  explicit operator bool() const { return viewer_ != nullptr; }

  com::ComPtr<IEDoc> document() const;
  com::ComPtr<ISpectrumDataset> currentSpectrum() const;
  SHORT cycle() const;
  // Its cross-section table, rows from 0.
  std::vector<ScofieldLine> scofield() const;

  void setBeShift(double shift);
  void setCurrentPeak(IPeak* peak);
  void resetElementList();
  void areaRemoved(IPeak* area);
  void compRemoved(ICompositionGroup* group);
  void repaintChart();

 private:
  com::ComPtr<IDispatch> viewer_;
};

// The first line whose label equals the text without regard to case.
std::optional<std::size_t> findLine(const std::vector<ScofieldLine>& lines, const std::string& label);

}  // namespace viewer::comptbl
