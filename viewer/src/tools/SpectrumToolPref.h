#pragma once
// The stored preferences of one spectrum tool: how its result is named and shown and, for
// satellite subtraction and smoothing, the tool's own settings. Kept as text values under
// HKEY_LOCAL_MACHINE "SOFTWARE\Corvane\Tarnex\AnalyPrefs\<tool>"; a missing or empty value is
// written back with its default when read.
#include <string>
#include <vector>

#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/VornViewer.h"

namespace viewer {

class SpectrumToolPref
    : public com::Object<_SpectrumToolPrefImpl<SpectrumToolPref>, com::SupportsErrorInfo<_SpectrumToolPref>> {
 public:
  TARNEX_DECL__SPECTRUMTOOLPREF

  // The plain members for the library's own callers.
  bool upload(const std::string& toolId);
  bool update(const std::string& toolId);

 private:
  SHORT oldName_ = 0;
  SHORT oldNameS_ = 0;
  SHORT removeSec_ = 0;
  SHORT removePri_ = 0;
  std::string regionName_;
  double tranNear_ = 0;
  double tranFar_ = 0;
  SHORT useCapturePram_ = 0;
  SHORT filterOn_ = 0;
  SHORT smoothMode_ = 0;
  LONG nbrPoints_ = 0;
};

}  // namespace viewer
