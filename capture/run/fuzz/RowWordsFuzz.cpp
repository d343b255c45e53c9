// A script row's captions and values as the run reads them: the input's lines are the "O<n>" and
// "OV<n>" texts in turn. The cycles, the loop count and the position table's systems are read from
// them; each reader gives a sound value or raises a run-time error of its own.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "com/ComError.h"
#include "vb/Conversions.h"
#include "vb/Strings.h"
#include "vorncore/RowOptions.h"
#include "vornrun/RowWords.h"

namespace {

constexpr std::size_t kOptions = 20;
constexpr short kOtherwise = 7;

template <class Read>
void tolerate(Read&& read) {
  try {
    read();
  } catch (const com::ComError&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> captions(kOptions + 1), values(kOptions + 1);
  std::size_t start = 0;
  for (std::size_t line = 0; line < 2 * kOptions && start <= text.size(); ++line) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    (line % 2 ? values : captions)[line / 2 + 1] = text.substr(start, end - start);
    start = end + 1;
  }
  tolerate([&] {
    const short at = vorncore::GetParmIndex(captions, "Cycles");
    if (at < 0 || at > static_cast<short>(kOptions)) std::abort();
    const std::string& value = values[at];
    const short cycles = vornrun::cyclesOf(value, kOtherwise);
    if (!vb::IsNumeric(value) ? cycles != kOtherwise : std::fabs(vb::CDbl(value) - cycles) > 0.5) std::abort();
  });
  tolerate([&] {
    const auto count = vornrun::loopCountOf(values[2]);
    if (count.has_value() != (vb::InStr(vb::UCase(values[2]), "COUNT(") != 0)) std::abort();
  });
  const auto r = vornrun::rSystemOf(values[1]);
  if (r && *r != MMS_DEG && *r != MMS_RAW) std::abort();
  const auto axis = vornrun::axisSystemOf(values[1]);
  if (axis && *axis != MMS_MM && *axis != MMS_RAW && *axis != MMS_IN) std::abort();
  if (r && axis && *r != MMS_RAW) std::abort();
  return 0;
}
