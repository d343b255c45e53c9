#pragma once
// The add ("AS") and subtract ("SS") modes: the tool-mode outline with a primary spectrum
// (red, unchanged) and a secondary (green) that the operator aligns onto it by the markers.
// Every spectrum's display settings are kept when the mode starts and given back when it ends.
#include <memory>

#include "SettingsSnapshots.h"
#include "SingleSpectrumModes.h"

namespace viewer {

class TwoSpectraMode : public ToolMode {
 public:
  explicit TwoSpectraMode(const ToolModeKind& kind);

 protected:
  bool prepareKit(ToolKit& kit, SHORT shoFrm) override;
  void beforeLeaving() override;

 private:
  // Kept by the mode, so that entering it again while it is current keeps the first ones.
  std::shared_ptr<SettingsSnapshots> snapshots_ = std::make_shared<SettingsSnapshots>();
};

// Private to the library: reached only through the dispatcher.
class AddSpecMode : public TwoSpectraMode {
 public:
  AddSpecMode();
};

class SubSpecMode : public com::Object<_SubSpecModeImpl<SubSpecMode>, com::SupportsErrorInfo<_SubSpecMode>>,
                    public TwoSpectraMode {
 public:
  SubSpecMode();
  bool setSubSpec(SHORT* ShoFrm, VARIANT_BOOL* Newsetup) { return enter(*ShoFrm, *Newsetup != VARIANT_FALSE); }
  void unSetSubSpec() { leave(); }
};

}  // namespace viewer
