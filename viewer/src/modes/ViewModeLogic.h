#pragma once
// The mode dispatcher: owns one object of each view mode, switches between them by mode code,
// keeps the toolbar's mode tools in step and forwards keys and the current peak to the mode
// that is current.
#include <array>
#include <string>

#include "ViewMode.h"
#include "ViewerLink.h"
#include "com/ClassInfo.h"
#include "com/Implement.h"
#include "interfaces/ActiveBar.h"

namespace viewer {

// The modes in the dispatcher's order: "Z", "A", "P", "AS", "SS", "SB", "ST", "IS", "DS", "S".
using ViewModeSet = std::array<ViewModePtr, 10>;
// The library's modes.
ViewModeSet makeViewModes();

class ViewModeLogic
    : public com::Object<_ViewModeLogicImpl<ViewModeLogic>, com::SupportsErrorInfo<_ViewModeLogic>,
                         com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::ViewModeLogic>> {
 public:
  TARNEX_DECL__VIEWMODELOGIC

  explicit ViewModeLogic(ViewModeSet modes);

  const std::string& mode() const { return mmode_; }
  // The mode object of a code, or null for a code that names none.
  ViewMode* modeObject(const std::string& code) const;
  // Switches to the mode of the code, which "DO" may rewrite to the code re-entered.
  void switchTo(std::string& code);

 private:
  struct Entry;
  static const Entry* entryOf(const std::string& code);
  ViewMode& modeOf(const Entry& entry) const;
  // The current mode, or null when the current code names none.
  const Entry* current() const;
  // The mode a switch leaves or enters: not the one no code enters.
  static const Entry* switchable(const std::string& code);
  void leave(const Entry& entry);
  void enter(const Entry& entry, SHORT shoFrm);
  void checkTool(const char* band, const char* tool, bool checked);
  bool toolChecked(const char* band, const char* tool);
  com::ComPtr<IEDoc> viewerDocument();
  void setGShoIt(bool value);

  ViewModeSet modes_;
  std::string mmode_;
  com::ComPtr<IDispatch> chartObj_;
  com::ComPtr<IActiveBar> activeBar_;
  com::ComPtr<IEDoc> cdoc_;
  ViewerLink viewobj_;
  com::ComPtr<IDispatch> popDualMode_;
};

}  // namespace viewer
