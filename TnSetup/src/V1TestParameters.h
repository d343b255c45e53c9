#pragma once
// The set-up of the eight V1 tests (four resolutions, each at a low and a high binding
// energy), kept in the registry under "...\Configuration\TarnexSetup" as "ParamsRes<n>Low" and
// "ParamsRes<n>High" texts "include,be,start,end,step,seconds".
#include <array>
#include <string>

namespace setup {

struct V1TestParams {
  bool Include = false;
  double TestBE = 0;
  double V1Start = 0;
  double V1End = 0;
  double V1Step = 0;
  double TimePerStep = 0;
  bool operator==(const V1TestParams&) const = default;
};

// Index 2 × res + range: res 0..3 (RES 1..4), range 0 low and 1 high binding energy.
constexpr int kV1Tests = 8;
using V1TestSet = std::array<V1TestParams, kV1Tests>;

// "ParamsRes1Low" for index 0, "ParamsRes4High" for index 7.
std::string TestParamsName(int index);
// "1,84,800,1100,25,10".
std::string TestParamsText(const V1TestParams& params);
// Takes a stored text into `entry` only when it has all six fields and its five numbers lie
// within 0 to 1100; otherwise appends a piece per fault to `errors` and leaves `entry`.
bool ParseTestParams(const std::string& name, const char* text, V1TestParams& entry, std::string& errors);

// Replaces every entry that is stored and valid; raises when anything failed, after taking
// what it could.
void ReadTestParameters(V1TestSet& params);
// Writes all eight; raises when anything failed, after writing what it could.
void WriteTestParameters(const V1TestSet& params);

}  // namespace setup
