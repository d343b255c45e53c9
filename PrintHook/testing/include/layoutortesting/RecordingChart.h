#pragma once
// A chart double for the settings walks: it holds the values it is given, records every
// call as "<object path>.<member>" (the chart is "Chart", its left axis "Chart.Axis.Left"),
// and fails the calls it is told to fail.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "com/ComPtr.h"
#include "interfaces/TeeChart.h"

namespace layoutor::testing {

struct Stored {
  long long number = 0;
  double real = 0;
  std::optional<std::string> text;  // empty: a null text
};

struct Recorder {
  std::vector<std::string> calls;
  std::set<std::string> failing;
  // By "<object path>.<property>", e.g. "Chart.Header.Font.Charset".
  std::map<std::string, Stored> values;
  // The title text lists by object path, e.g. "Chart.Header.Text".
  std::map<std::string, std::vector<std::string>> lists;

  HRESULT note(const std::string& call) {
    calls.push_back(call);
    return failing.contains(call) ? E_FAIL : S_OK;
  }
};

com::ComPtr<ITChart> recordingChart(std::shared_ptr<Recorder> recorder);

}  // namespace layoutor::testing
