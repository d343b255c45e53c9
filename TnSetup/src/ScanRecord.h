#pragma once
// The acquisition request of the setup form and its record of the current scan.
#include <cstdint>

#include "com/Variant.h"

namespace setup {

// What a caller asks of an accumulation; all zero when cleared.
struct TScanParams {
  double centerBe = 0;     // eV, centre of an unscanned acquisition
  double lowBe = 0;        // eV, low end of a scanned window
  double windowWidth = 0;  // eV
  double step = 0;         // eV, set when the accumulation starts
  std::int32_t npts = 0;
  std::int32_t timeOrScans = 0;      // scans, or seconds until the start makes them reads
  std::int32_t dwell = 0;            // ms, as the caller recorded it
  std::int32_t resolutionIndex = 0;  // 0-based
  bool scanned = false;
  bool horizLinearization = false;
  bool dither = false;
  bool signatureCorrection = false;
  bool xrayMustOperate = false;
  bool floodGun = false;
  bool ionGun = false;
  bool interlock = false;
  std::int32_t xraySelection = 0;  // entry of the panel's X-ray list
  std::int32_t aperture = 0;       // as the caller recorded it
};

// The request with the spectrum (point 0 at the highest binding energy), the buffer of the
// live updates and the completion flag.
struct TScanRecord : TScanParams {
  com::SafeArray sfaData;
  com::SafeArray sfaAdviseBuffer;
  bool complete = false;
};

}  // namespace setup
