#pragma once
// "Depth Profile Viewer": the spectra of one element region across the cycles of a depth
// profile, stacked as a waterfall in its own chart, the current cycle in red; the ends of
// the marked area drawn across the stack.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlotwiseSettings.h"
#include "ViewerLink.h"
#include "chart/Chart.h"
#include "chart/ChartWidget.h"
#include "com/Com.h"
#include "interfaces/Spectrel.h"
#include "ui/Form.h"
#include "ui/StatusPanels.h"
#include "ui/ToolBands.h"

namespace viewer {

class ViewCtlObject;

class DepthViewForm : public ui::Form {
 public:
  DepthViewForm();
  ~DepthViewForm() override;

  // The loaded window, or null; the window loaded and shown modeless over the owner.
  static DepthViewForm* loaded();
  static DepthViewForm& open(QWidget* owner);
  static DepthViewForm& load();

  // GHost: the control whose document is shown and whose DPTrack this window follows.
  ViewCtlObject* host() const;
  void setHost(ViewCtlObject* control);
  // GScofield: the Scofield rows, columns by the first index.
  void setScofield(const VARIANT& rows);
  // Set by the area mode: the spectrum chart, the mode object (its MarkLink gives the
  // marked area's ends) and the control whose current spectrum bounds the marks.
  void setGSControl(std::shared_ptr<chart::Chart> chart);
  void setLauchObj(IDispatch* mode) { lauchObj_ = mode; }
  void setViewerCtl(ViewCtlObject* control);
  double DataX = 0;
  double DataDX = 0;

  // The scan-item list's presence, the element, the group and the current cycle.
  void ShowDepth(bool scanListExists, const std::string& element, long grpid, int cycle);
  void Repaint();
  void dpTrack(int cycle, const std::string& element);

  chart::Chart& chart() { return *chart_; }
  const std::shared_ptr<chart::Chart>& sharedChart() const { return chart_; }
  ui::ToolBands& toolbar() { return *toolbar_; }
  ui::StatusPanels& status() { return *status_; }
  const PlotwiseSettings& settings() const { return settings_; }
  // The cycle each drawn curve stands for, by series index.
  struct Link {
    std::string elname;
    com::ComPtr<ISpectrumDataset> spec;
    long cycle = 0;
    std::optional<std::size_t> series;
  };
  const std::vector<Link>& links() const { return links_; }
  // The pointer's readout at a pixel of the chart.
  void pointerAt(int x);

 protected:
  void formLoad() override;
  void formUnload() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Scofield {
    std::string name;
    double low = 0;
    double high = 0;
  };
  struct Order {
    std::size_t first, last;
    int step;
  };

  void collectElementSpectra();
  Order drawOrder() const;
  double getMaxY(const Order& order);
  void createDPLine(Link& link, double offset, long colour);
  void fillLine(chart::Series& series, ISpectrumDataset* spec, double offset, long colour);
  Link* currentLink();
  bool buildable() const;
  // Draws the links anew: `draw` runs once they are collected.
  void rebuildWith(const std::function<void()>& draw);
  void processAll();
  void processFCL();
  void processSingle();
  void drawMarks(chart::ChartCanvas& canvas);
  void followMarkedArea();
  void toolClicked(ui::Tool& tool);
  void separationChanged(ui::Tool& tool);
  void showSettings();
  void saveSettings();

  std::shared_ptr<chart::Chart> chart_;
  chart::ChartWidget* widget_;
  ui::ToolBands* toolbar_;
  ui::StatusPanels* status_;
  ViewerLink host_;
  ViewerLink viewerCtl_;
  std::vector<Scofield> scofield_;
  std::shared_ptr<chart::Chart> gsControl_;
  int gsAfterDraw_ = 0;
  int afterDraw_ = 0;
  int mouseMove_ = 0;
  com::ComPtr<IDispatch> lauchObj_;

  std::vector<Link> links_;
  bool scanList_ = false;
  std::string element_;
  long grpid_ = 0;
  int cycle_ = 0;
  PlotwiseSettings settings_;
  bool rebuild_ = false;
  bool inChange_ = false;
  // The current curve's offset of the first, current and last view, kept by a refill.
  double fclOffset_ = 0;
};

}  // namespace viewer
