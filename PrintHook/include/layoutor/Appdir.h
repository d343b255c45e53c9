#pragma once
// The designer's settings folder and the files it keeps there. Nothing is cached: every
// call reads the registry again. Separators are "/".
#include <string>

namespace layoutor {

inline constexpr const char* kPrintHookIniName = "PlotwisePrintHook.ini";
inline constexpr const char* kDefaultWorkbookName = "_pd.vts";

// The registry value "PrintHookDirectory", written with the program folder and a trailing
// separator when it is missing; empty when it can be neither read nor written.
std::string ReadPrintHookDirectory();
// The folder of the library registered for the viewer control; empty when it is not registered.
std::string ViewerServerDirectory();
// The registry value, else the folder above the viewer library's, else the machine root;
// without a trailing separator.
std::string SettingsDirectory();
// The designer's settings file, its folder made when missing.
std::string PrintHookIniPath();
// The settings folder's "Corvane/Plotwise", made when missing: the chart settings and the
// default workbook.
std::string ChartSettingsDirectory();

}  // namespace layoutor
