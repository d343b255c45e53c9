#pragma once
// What the tools of the analysis window's bar do: the dispatcher of their clicks, by name
// without regard to case, and the filling of the most-recent entries when a band opens.
#include <string>

#include "ui/ToolBands.h"

namespace analysis {

class frmPlotwise;

class MenuCommands {
 public:
  explicit MenuCommands(frmPlotwise& window) : window_(window) {}

  void ActiveBar1_BandOpen(ui::Band& band);
  // A name that no tool operation has does nothing.
  void ActiveBar1_ToolClick(ui::Tool& tool);

 private:
  void newDocument();
  void openProject();
  void exportDocument();
  void requestCompaction();
  void openMostRecent(const ui::Tool& tool);
  void arrange(ui::Tool& tool, const std::string& arrangement);
  void saveInPlace();
  void saveAs();
  void print();
  void saveAnalysis(bool asNew);
  void about();
  void editCrossSections();

  frmPlotwise& window_;
};

}  // namespace analysis
