/*
 * Keeps the analyzer state that all detectors share, built on the first analyzerState() call from
 * the configuration, which must therefore be loaded by then.
 */
#include "engine/AnalyzerState.h"

#include "controllercore/SpectrometerConfig.h"

namespace controller {

namespace {

constexpr USHORT StartResolution = 2;
constexpr LONG StartDwellMs = 200;

}  // namespace

AnalyzerState& analyzerState() {
  static AnalyzerState state{StartResolution,
                             GetPassEnergy(StartResolution),
                             GetV1Slope(StartResolution),
                             GetV1Offset(StartResolution),
                             0.0,
                             StartDwellMs,
                             spectrometerConfig().ReferenceEnergy,
                             0.0f,
                             0.0f};
  return state;
}

void selectResolution(USHORT index) {
  auto& state = analyzerState();
  // These four change together, since voltages are computed from the pass energy, slope and offset
  // of one resolution.
  state.resolution = index;
  state.passEnergy = GetPassEnergy(index);
  state.v1Slope = GetV1Slope(index);
  state.v1Offset = GetV1Offset(index);
}

}  // namespace controller
