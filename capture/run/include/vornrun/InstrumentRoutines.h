#pragma once
// The main window's routines that put the instrument into the state a script row asks for:
// binding the controller, the X-ray spot, the aperture, the flood gun, the ion gun, a timed
// etch, and the dispatch of one row option by its caption.
#include <string>
#include <vector>

#include "com/Variant.h"
#include "ui/Timer.h"
#include "vornrun/RunContext.h"

namespace vornrun {

class InstrumentRoutines {
 public:
  explicit InstrumentRoutines(RunContext& run);

  // Binds the controller and its seven sub-objects.
  void InitSpectrometer();
  // Hands one option of row `line` to its setter by caption; `captions` and `values` are the
  // row's arrays, from index 1.
  void DoFunc(long line, const std::string& caption, const std::string& value, const std::vector<std::string>& captions,
              const std::vector<std::string>& values);
  void SetXray(long line, const std::string& rayvalue);
  void SetAperture(long line, const std::string& apetureValue);
  void setFloodGun(long line, const com::Variant& GunState);
  void setIONGun(const com::Variant& GunState);
  // Etches for `etchtime` (a time text or a time value), turning the R axis when asked.
  void doEtch(const com::Variant& etchtime, bool rotate, short ccyle);

  // Counts the remaining etch milliseconds of its Tag down by its interval.
  ui::Timer EtchTimer;
  void EtchTimer_Timer();

 private:
  RunContext& run_;
};

// The words that turn an etch's rotation on.
bool isRotationOn(const std::string& word);

}  // namespace vornrun
