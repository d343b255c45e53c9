#pragma once
// What the core asks of the main window: its caption, the pointer, and the tools of its bands.
#include <string>
#include <vector>

#include "com/Variant.h"

namespace vorncore {

struct Tool {
  long id = 0;
  std::string name;
  std::string caption;
  bool firstEntry = false;  // marks the first entry of a list of tools
};

class MainWindowPort {
 public:
  virtual ~MainWindowPort() = default;

  virtual void setCaption(const std::string& caption) = 0;
  virtual void setBusyPointer(bool busy) = 0;

  virtual int toolCount(const std::string& band) const = 0;
  virtual void removeTool(const std::string& band, const std::string& name) = 0;
  virtual void addTool(const std::string& band, const Tool& tool) = 0;
  virtual void setToolChecked(const std::string& tool, bool checked) = 0;

  // A panel of the status bar, counted from 1.
  virtual void setStatusText(int panel, const std::string& text) = 0;
  // The state engine: an action and up to four values.
  virtual void stateEngine(const std::string& action, const std::vector<com::Variant>& values = {}) = 0;
  // Rebuilds the project tree from the current project database.
  virtual void fillList() = 0;
  // Shows the Experiment view unless `saved` reads "false", and selects the recipe node.
  virtual void setTreeProject(const std::string& saved, const std::string& category, const std::string& recipe) = 0;
  virtual void showMotionControlPanel(bool show) = 0;
};

}  // namespace vorncore
