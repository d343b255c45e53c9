#pragma once
// The V1 line of each analyzer resolution (V1 = slope × Vr + intercept) as the instrument
// configuration stores it: "V1SlopeRes1" to "V1SlopeRes5" and "V1OffsetRes1" to "V1OffsetRes5",
// texts of "%lf" in the C locale. Reading and writing never raise: failures go to the logs.
#include <array>
#include <string>
#include <vector>

namespace setup {

// A stored slope or intercept: the whole text, blanks around it aside, as a finite number.
bool ParseStoredNumber(const std::string& text, double& value);

class V1SlopeInterceptTable {
 public:
  static constexpr int kResolutions = 5;
  static constexpr double kFallbackSlope = 0.5;
  static constexpr double kFallbackIntercept = 100;

  // Starts from the fallbacks, so that a table whose key cannot be opened never stores zeros
  // nobody chose, and reads the registry at once.
  V1SlopeInterceptTable();

  // A value that is missing, unreadable or no number keeps its fallback and logs a line; a key
  // that cannot be opened leaves every value as it was.
  void Read();
  // Writes all five resolutions, going on after a failed value.
  void Write();

  // Resolution index 0..4; any other answers the fallbacks.
  double Slope(int res) const;
  double Intercept(int res) const;
  // Raise "Invalid index in V1SlopeInterceptTable" for an index outside 0..4.
  void SetSlope(int res, double value);
  void SetIntercept(int res, double value);

  const std::vector<std::string>& ReadLog() const { return readLog_; }
  const std::vector<std::string>& WriteLog() const { return writeLog_; }

 private:
  std::array<double, kResolutions> slopes_;
  std::array<double, kResolutions> intercepts_;
  std::vector<std::string> readLog_;
  std::vector<std::string> writeLog_;
};

}  // namespace setup
