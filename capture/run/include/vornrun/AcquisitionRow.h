#pragma once
// What the acquisition rows share: reading and checking a row's options, the correction flags
// and X-ray configuration of the registry, the spectrum header, and the start of a new spectrum.
#include <string>
#include <vector>

#include "vorncore/ViewerControlPort.h"
#include "vornrun/InstrumentRoutines.h"
#include "vornrun/LivePolling.h"
#include "vornrun/RowRun.h"

namespace dao {
class Recordset;
}

namespace vornrun {

struct RowParts {
  RowRun run;
  InstrumentRoutines& routines;
  LivePolling& polling;
  vorncore::ViewerControlPort& viewer;
};

// The registry's correction flags and X-ray source, as the spectrum header takes them.
struct AcquisitionConfig {
  bool hlin = false, sig = false, dither = false;
  std::string spotType, xrayType, xrays;

  static AcquisitionConfig read();
};

// One acquisition row: its options by caption and the errors it raises, named after `source`
// ("scanned Function", "Unscanned Function").
class AcquisitionRow {
 public:
  AcquisitionRow(dao::Recordset& rs, const std::vector<std::string>& captions, const std::vector<std::string>& values);

  // The row's line number, as the messages show it.
  const std::string& line() const { return line_; }

  struct ScansTime {
    long nscans = 0;
    long seconds = 0;
    // The time could not be read; its message was shown and the row acquires nothing.
    bool skip = false;
  };
  // "Scans/time": a time in whole seconds, or a count of scans.
  ScansTime scansTime(const std::string& source) const;
  // A "Scans/time" value of row `line`; not a time nor a number raises 10007 of `source`.
  static ScansTime scansTimeOf(const std::string& value, const std::string& line, const std::string& source);

  struct Check {
    const char* caption;
    const char* missingSource;
    std::string missingText;
    const char* rangeSource;
    std::string rangeText;
  };
  // The option's value as a number; missing raises 10009, outside [low, high] or not a number 10008.
  double number(const Check& check, double low, double high) const;
  // "Res#" as a whole number from 1 to 4.
  long resolution(const char* missingSource, const char* rangeSource) const;

  // Hands the options whose caption occurs in `listText` to the dispatcher.
  void applyOptions(InstrumentRoutines& routines, const std::string& listText) const;

  // Hides the current spectrum and makes the new one; refuses when the viewer made none.
  static void newSpectrum(vorncore::ViewerControlPort& viewer);
  // The header every acquisition row writes, apart from the energies.
  void writeHeader(RowParts& parts, const AcquisitionConfig& config, const std::string& method, long res) const;
  // LiveBuffer sized to the controller's points, all zero, as the new spectrum's counts; the
  // spectrum is then saved, so that its record holds the real point count and the recovery
  // file of its first scan names a record that exists.
  static void attachLiveBuffer(RowParts& parts);

 private:
  dao::Recordset& rs_;
  const std::vector<std::string>& captions_;
  const std::vector<std::string>& values_;
  std::string line_;
};

// Runs a step of a row's second phase, where a failure skips the step.
template <class Step>
void ignoringFailure(Step&& step) {
  try {
    step();
  } catch (const std::exception&) {}
}

}  // namespace vornrun
