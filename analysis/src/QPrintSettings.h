#pragma once
// The quick-print settings "QPrint.ini" of the program folder: seven lines of a key and a value,
// each a quoted text, in the run-time's sequential file form.
#include <filesystem>
#include <string>
#include <string_view>

namespace analysis {

struct QPrintSettings {
  bool companyHeader = false;
  bool spectrumData = false;
  bool spectrumGraphic = false;
  bool spectrumParms = false;
  std::string companyName;
  std::string infoLine1;
  std::string infoLine2;
  bool operator==(const QPrintSettings&) const = default;
};

// The file's seven lines in their order.
std::string QPrintText(const QPrintSettings& settings);
// Lines in any order; other keys and unreadable lines are passed over; a flag is set only by "Yes".
QPrintSettings ReadQPrintText(std::string_view text);

// "QPrint.ini" of the folder, found without regard to case.
std::filesystem::path QPrintFile(const std::filesystem::path& folder);
// A missing or unreadable file gives the defaults.
QPrintSettings LoadQPrint(const std::filesystem::path& folder);
// Rewrites the file whole; throws std::system_error when it cannot be written.
void SaveQPrint(const std::filesystem::path& folder, const QPrintSettings& settings);

}  // namespace analysis
