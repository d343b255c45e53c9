#pragma once
// The depth-profile viewer's settings file "Plotwise.ini" in the program folder: one
// "Key",value record a line, in the order "Seperation", "Stagger", "Orient", "View".
#include <filesystem>
#include <string>
#include <string_view>

namespace viewer {

// The largest separation the separation box takes.
constexpr double kMostSeparation = 0.99;

struct PlotwiseSettings {
  double separation = 0.05;  // the stagger step as a fraction of the largest count
  bool stagger = true;
  long orient = 0;  // 0 cycle 1 in front, 1 cycle 1 in back
  long view = 2;    // 0 the current cycle, 1 first, current and last, 2 all
};

std::filesystem::path plotwisePath();
std::string plotwiseText(const PlotwiseSettings& settings);
// The defaults overlaid with the records read in pairs, keys without case; reading stops at
// the first record that cannot be read, keeping what came before. A value outside what its
// control allows gives the default.
PlotwiseSettings readPlotwise(std::string_view text);
// The file's settings; the defaults when there is none.
PlotwiseSettings loadPlotwise();
// Replaces the file whole through a temporary file.
void savePlotwise(const PlotwiseSettings& settings);

}  // namespace viewer
