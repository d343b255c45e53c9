/*
 * Turns each code received into the next mode and the matching check marks on the toolbar.
 * setViewMode unchecks the tool of the old mode, settles the new one and checks its tool. The
 * table links codes to tools, and a code outside it checks nothing.
 */
#include "ViewModes.h"

#include <array>

#include "ui/ToolBands.h"

namespace viewer {
namespace {

struct ModeTool {
  const char* code;
  const char* band;
  const char* tool;
};

constexpr std::array<ModeTool, 9> kModeTools{{{"Z", "mnuGBand", "mnuZoom"},
                                              {"A", "mnuGBand", "mnuArea"},
                                              {"P", "mnuGBand", "mnuPeak"},
                                              {"AS", "mnuTools", "mnuAdd"},
                                              {"SS", "mnuTools", "mnuSubtract"},
                                              {"ST", "mnuTools", "mnuSubSat"},
                                              {"IS", "mnuTools", "mnuIntegrate"},
                                              {"DS", "mnuTools", "mnuDifferentiate"},
                                              {"S", "mnuTools", "mnuSmooth"}}};

const ModeTool* toolOf(const std::string& code) {
  for (const ModeTool& entry : kModeTools)
    if (code == entry.code) return &entry;
  return nullptr;
}

}  // namespace

// A missing toolbar, band or tool is passed over, so the mode changes even with nothing to show
// it.
void ViewModes::checkTool(const char* band, const char* tool, bool checked) {
  if (!bar_) return;
  if (ui::Band* found = bar_->band(band))
    if (ui::Tool* item = found->tool(tool)) item->setChecked(checked);
}

void ViewModes::check(const std::string& code, bool checked) {
  if (const ModeTool* entry = toolOf(code)) checkTool(entry->band, entry->tool, checked);
}

void ViewModes::setViewMode(const std::string& code, bool& showSetUp) {
  received_.push_back(code);
  const std::string previous = mode_;
  if (code != previous) check(previous, false);
  if (code == "DO") {
    checkTool("mnuTools", "mnuDoit", true);
    checkTool("mnuTools", "mnuShoSetUp", false);
    showSetUp = false;
    const ModeTool* tool = toolOf(previous);
    // "DO" keeps a tool mode that was on: after "IS" the mode stays "IS", and its tool, unchecked
    // above, is checked again below. After "Z", "NO" or no mode it becomes "DO".
    mode_ = tool && previous != "Z" ? previous : "DO";
    check(mode_, true);
  } else if (code == "SU") {
    checkTool("mnuTools", "mnuShoSetUp", true);
    checkTool("mnuTools", "mnuDoit", false);
    showSetUp = true;
    // "NO" has no entry in the table, so a "DO" that follows does not return to the tool used
    // before "SU".
    mode_ = "NO";
  } else {
    // An unknown code leaves the mode empty.
    mode_ = toolOf(code) ? code : "";
    check(mode_, true);
  }
}

}  // namespace viewer
