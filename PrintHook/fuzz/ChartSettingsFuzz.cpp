// Hostile chart-settings files, loaded and applied to a recording chart: nothing crashes,
// only the properties whose flag reads as set reach the chart, and no minor-tick count
// beyond what a drawing shows does.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "chart/Axis.h"
#include "layoutor/PropSettings.h"
#include "layoutortesting/RecordingChart.h"
#include "testing/TempMachineRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const testing::TempMachineRoot root;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto path = root.path() / "PlotwisePrintHook.ini";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;

  PH_PropSettings::TChartSettings settings;
  settings.LoadFile(path);
  auto recorder = std::make_shared<layoutor::testing::Recorder>();
  settings.ApplyTo(layoutor::testing::recordingChart(recorder).get());

  // A call on "Chart.Axis.Left.Labels" belongs to section "ChartAxisLeftLabels".
  const auto sectionOf = [](std::string objectPath) {
    std::erase(objectPath, '.');
    return objectPath;
  };
  const fs::IniFile ini(text);
  for (const std::string& call : recorder->calls) {
    const auto put = call.find(".put_");
    if (put != std::string::npos && !ini.flag(sectionOf(call.substr(0, put)), call.substr(put + 5) + "_doModify"))
      std::abort();
  }
  for (const auto& [property, stored] : recorder->values)
    if (property.ends_with(".MinorTickCount") && (stored.number < 0 || stored.number > chart::kMostMinorTickCount))
      std::abort();
  for (const auto& [list, lines] : recorder->lists)
    if (!ini.flag(sectionOf(list.substr(0, list.rfind('.'))), "Caption_doModify")) std::abort();
  return 0;
}
