/*
 * Records the engine's calls on the window as text, in order, for tests to compare. Some calls
 * also change the field that a getter answers from, so they affect what the engine is told later.
 * Setters written in the header, such as BigDisplay, change only their field and leave no line.
 */
#include "vornruntesting/RecordingRunWindow.h"

#include <algorithm>

namespace vornrun::testing {

void RecordingRunWindow::setStatusText(int panel, const std::string& text) {
  status[panel] = text;
  calls.push_back("status " + std::to_string(panel) + " " + text);
}
void RecordingRunWindow::stateEngine(const std::string& action, const std::vector<com::Variant>& values) {
  std::string call = "stateEngine " + action;
  for (const auto& value : values) call += " " + value.toString();
  calls.push_back(call);
}
void RecordingRunWindow::setToolChecked(const std::string& tool, bool checked) {
  calls.push_back("setToolChecked " + tool + (checked ? " True" : " False"));
}
void RecordingRunWindow::fillList() { calls.push_back("fillList"); }
// Appendchk answers this index from now on, and RunStart::Run skips its overwrite checks when it
// is 0.
void RecordingRunWindow::selectAppendchk(short index) {
  appendchk = index;
  calls.push_back("Appendchk " + std::to_string(index));
}
// gridPosition gives this row afterwards, so a row shown by handOver is the one read at the next
// start.
void RecordingRunWindow::showGridRow(long position) {
  gridRow = position;
  calls.push_back("showGridRow " + std::to_string(position));
}
void RecordingRunWindow::ScriptTab(short tab) { calls.push_back("ScriptTab " + std::to_string(tab)); }
void RecordingRunWindow::PauseBtnValue(bool pressed) {
  pauseBtn = pressed;
  calls.push_back(std::string("PauseBtn ") + (pressed ? "True" : "False"));
}
void RecordingRunWindow::ScannedTimer(bool enabled) {
  calls.push_back(std::string("ScannedTimer ") + (enabled ? "True" : "False"));
}
void RecordingRunWindow::UnScannedtimer(bool enabled) {
  calls.push_back(std::string("UnScannedtimer ") + (enabled ? "True" : "False"));
}
void RecordingRunWindow::motorsButtonColour(long colour) {
  calls.push_back("motorsButtonColour " + std::to_string(colour));
}

int RecordingRunWindow::count(const std::string& call) const {
  // Only whole lines match: "status 1" does not count "status 1 Idle".
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

}  // namespace vornrun::testing
