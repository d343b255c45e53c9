// Hostile sequential files of the viewer: the recovery file and the depth-profile viewer's
// settings. A recovery text is read whole or refused; settings always read, within what the
// viewer's controls allow, and what they give is written and read back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "PlotwiseSettings.h"
#include "viewer/RecoveryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const viewer::Recovery recovery = viewer::readRecovery(text);
    if (viewer::readRecovery(viewer::recoveryText(recovery)).counts != recovery.counts) std::abort();
  } catch (const std::exception&) {}
  const viewer::PlotwiseSettings settings = viewer::readPlotwise(text);
  if (!(settings.separation >= 0 && settings.separation <= viewer::kMostSeparation) ||
      (settings.orient != 0 && settings.orient != 1) || settings.view < 0 || settings.view > 2)
    std::abort();
  const viewer::PlotwiseSettings back = viewer::readPlotwise(viewer::plotwiseText(settings));
  const bool same = back.separation == settings.separation && back.stagger == settings.stagger &&
                    back.orient == settings.orient && back.view == settings.view;
  if (!same) std::abort();
  return 0;
}
