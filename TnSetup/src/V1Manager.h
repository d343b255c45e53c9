#pragma once
// The V1 Curves page: for each resolution RES 1 to RES 4 it measures the V1 curves at a low
// and a high binding energy, derives the line V1 = slope × Vr + intercept from their maxima
// and stores it in the instrument configuration. The test set-up persists from one opening of
// the form to the next.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "V1Curve.h"
#include "V1SlopeInterceptTable.h"
#include "V1TestParameters.h"
#include "sheet/CellFormat.h"

namespace sheet {
class Book;
}

namespace setup {

class TSpControllerForm;

class V1CurveManager {
 public:
  static constexpr int kCurves = 10;

  explicit V1CurveManager(TSpControllerForm& form);
  // Stores the test set-up shown, if any; a failure goes to the setup error log.
  ~V1CurveManager();
  V1CurveManager(const V1CurveManager&) = delete;
  V1CurveManager& operator=(const V1CurveManager&) = delete;

  // Shows the stored set-up (else the built-in one) with the Vr of each test; the form calls
  // it once it has bound a controller.
  void LoadTestParameters();
  bool IsTestRunning = false;
  bool AbortRequested = false;

  // The built-in set-up: only RES 4 included.
  static V1TestSet DefaultTestParameters();

  void SheetEndEdit(std::string& text, bool& cancel);
  void SheetSelChange();
  void SheetObjClick(int id);

  void RunTests();
  bool PrepareTest(TV1Curve& curve, int res, int range, std::string& error);
  void AbortTests();
  void CalculateSlopes();
  void UpdateRegistry();
  void ReviewCurve(int res, int range);
  void MarkRunningRow(int res, int range);
  void ShowRegistryValues();

  void CurvePoint(TV1Curve& curve, int index, std::int64_t counts, bool& abort);
  void CurveCountRate(TV1Curve& curve, std::int64_t readCounts, bool& abort);
  void CurveQueryAbort(TV1Curve& curve, bool& abort);

  TV1Curve& Curve(int res, int range) { return curves_[2 * res + range]; }
  const V1SlopeInterceptTable& Table() const { return table_; }

 private:
  enum class Look { Plain, Reviewed, HandEntered, Running };
  void setLook(int row, int col, Look look);
  void log(const std::string& line);
  void setRunCaption(const char* caption);
  void showTestRow(int index, const V1TestParams& params);
  V1TestParams testRow(int index) const;
  bool editable(int row, int col) const;
  // The Vr of a binding energy at a resolution index, or none when the controller refuses it.
  bool vrOf(double be, int res, double& vr);
  // The row's number, when the cell holds one.
  bool numberIn(int row, int col, double& value) const;
  void setCountRate(std::int64_t readCounts);
  int curveIndex(const TV1Curve& curve) const { return static_cast<int>(&curve - curves_.data()); }
  void runTest(int res, int range);

  TSpControllerForm& m_form;
  sheet::Book& sheet_;
  std::array<TV1Curve, kCurves> curves_;
  std::int16_t reviewedRes_ = 0, reviewedRange_ = 0;
  std::int16_t runningRes_ = 0, runningRange_ = 0;
  sheet::Fill plainLook_;
  V1SlopeInterceptTable table_;
  bool setUpShown_ = false;
};

// The count-rate display of a read total: the decade's exponent and the bar's position 0 to 1000.
struct CountRateScale {
  int exponent;
  int bar;
};
CountRateScale ScaleCountRate(std::int64_t readCounts);

}  // namespace setup
