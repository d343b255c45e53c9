// Hostile late-bound calls of the merge calculator, as a script would make them: each step of
// the input picks a member by name and its arguments, extreme numbers (not-a-number, infinities,
// vanishing widths, energies far from zero) among them. A consistency check's box is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string_view>
#include <vector>

#include "ControllerModule.h"
#include "com/Dispatch.h"
#include "testing/FuzzInput.h"
#include "testing/TempMachineRoot.h"
#include "trace/Trace.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace {

using Input = testing::FuzzInput;

struct Session {
  Session() {
    trace::setCheckHook([](std::string_view) { std::abort(); });
    controller::serverModule();
  }
  testing::TempMachineRoot root;  // the merge table dumps go to its data folder
  ui::ScriptedDialogs noBoxes;
};

// A number of the table, or eight bytes of the input as they stand.
double number(Input& in) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  static const double numbers[] = {
      0,    0.25,  32, 100,    116, 1e-6, 1e-300, std::numeric_limits<double>::denorm_min(), 1e5,
      1e17, 1e300, -1, 0.0625, 1e6, inf,  -inf,   std::numeric_limits<double>::quiet_NaN()};
  const std::uint8_t pick = in.byte();
  return pick < std::size(numbers) ? numbers[pick] : in.value<double>();
}

void initialize(Input& in, IDispatch* calculator) {
  std::vector<double> coefficients(in.byte() % 5);
  for (double& k : coefficients) k = number(in);
  com::Variant array = com::Variant::fromArray(com::SafeArray::of(VT_R8, coefficients).Detach());
  const LONG resolution = static_cast<std::int8_t>(in.byte());
  const double lowbe = number(in);
  const double ww = number(in);
  com::callMethod(calculator, "Initialize",
                  {com::Variant::byRef(&array), com::Variant(resolution), com::Variant(lowbe), com::Variant(ww)});
}

void mergeData(Input& in, IDispatch* calculator) {
  const double cbe = number(in);
  std::vector<LONG> values(in.byte());
  for (LONG& value : values) value = in.value<std::int32_t>();
  const LONG count = static_cast<LONG>(values.size()) + static_cast<std::int8_t>(in.byte()) / 64;
  com::Variant array = com::Variant::fromArray(com::SafeArray::of(VT_I4, values).Detach());
  com::callMethod(calculator, "MergeData", {com::Variant(cbe), com::Variant(count), com::Variant::byRef(&array)});
}

void getSpectrumData(IDispatch* calculator) {
  com::Variant buffer, start, end;
  com::callMethod(calculator, "GetSpectrumData",
                  {com::Variant::byRef(&buffer), com::Variant::byRef(&start), com::Variant::byRef(&end)});
}

void step(Input& in, IDispatch* calculator) {
  static const char* properties[] = {"Lowbe", "WindowWidth", "PointsInSpectrum", "Stepsize", "resolution"};
  switch (in.byte() % 4) {
    case 0: return initialize(in, calculator);
    case 1: return mergeData(in, calculator);
    case 2: return getSpectrumData(calculator);
    default: com::getProperty(calculator, properties[in.byte() % std::size(properties)]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Session session;
  auto calculator = com::createObject<IDispatch>("TarnexController.MergeCalculator");
  Input in(data, size);
  for (int n = 0; n < 32 && !in.empty(); ++n) {
    try {
      step(in, calculator.get());
    } catch (const com::ComError&) {}
  }
  return 0;
}
