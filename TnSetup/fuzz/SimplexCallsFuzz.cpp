// Hostile late-bound calls on the simplex optimizer: arrays of any shape, bounds and element
// type for SetVertices, any tolerance, small budgets, and scores chosen by the input.
#include <cmath>
#include <cstdint>

#include "ScoreSink.h"
#include "SetupServer.h"
#include "testing/FuzzInput.h"

namespace {

using com::Variant;

// VT_VARIANT makes an array whose elements each choose a type of their own from this same table.
const VARTYPE elementTypes[] = {VT_R8, VT_R4, VT_I4, VT_I2, VT_UI1, VT_BSTR, VT_VARIANT, VT_BOOL, VT_CY};

// Types without a case, VT_I4 and VT_CY among them, start as a 32-bit integer; array() converts
// the value to the element type afterwards.
Variant element(testing::FuzzInput& in, VARTYPE vt) {
  switch (vt) {
    case VT_R8: return Variant(in.value<double>());
    case VT_R4: return Variant(in.value<float>());
    case VT_I2: return Variant(in.value<short>());
    case VT_UI1: return Variant(in.byte());
    case VT_BSTR: return Variant(in.bytes(in.byte() % 8));
    case VT_BOOL: return Variant(in.byte() % 2 == 0);
    default: return Variant(static_cast<int>(in.value<int32_t>()));
  }
}

Variant array(testing::FuzzInput& in) {
  const UINT dims = 1 + in.byte() % 2;
  SAFEARRAYBOUND bounds[2];
  // Each dimension has 0 to 5 elements and a lower bound from -2 to 2. Bytes 9 and 4 give 3
  // elements indexed 2 to 4, so empty arrays and bounds other than 0 both occur.
  for (UINT d = 0; d < dims; ++d) bounds[d] = {static_cast<ULONG>(in.byte() % 6), static_cast<LONG>(in.byte() % 5) - 2};
  const VARTYPE vt = elementTypes[in.byte() % std::size(elementTypes)];
  SAFEARRAY* psa = SafeArrayCreate(vt, dims, bounds);
  if (!psa) return Variant();
  const ULONG rows = bounds[0].cElements, cols = dims == 2 ? bounds[1].cElements : 1;
  for (ULONG r = 0; r < rows; ++r)
    for (ULONG c = 0; c < cols; ++c) {
      const LONG second = dims == 2 ? bounds[1].lLbound + static_cast<LONG>(c) : 0;
      const LONG at[2] = {bounds[0].lLbound + static_cast<LONG>(r), second};
      const VARTYPE held = vt == VT_VARIANT ? elementTypes[in.byte() % std::size(elementTypes)] : vt;
      // A variant inside a variant array is not nested further; it holds a double instead.
      Variant value = element(in, held == VT_VARIANT ? static_cast<VARTYPE>(VT_R8) : held);
      if (vt == VT_VARIANT) {
        SafeArrayPutElement(psa, at, static_cast<VARIANT*>(&value));
      } else {
        // A value that does not convert to the element type is skipped, and its element keeps the
        // zero that SafeArrayCreate gave it.
        Variant converted;
        if (SUCCEEDED(value.tryChange(vt, converted))) SafeArrayPutElement(psa, at, &converted.lVal);
      }
    }
  return Variant::fromArray(psa);
}

// The caller owns `held` because a by-reference result points into it, so it must outlive the call
// that takes the argument.
Variant argument(testing::FuzzInput& in, Variant& held) {
  switch (in.byte() % 4) {
    case 0: return Variant(in.value<double>());
    case 1: held = array(in); return Variant::byRef(&held);
    default: return array(in);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The library's classes, found by ProgID once it is loaded.
  [[maybe_unused]] static const auto& loaded = setup::serverModule();
  testing::FuzzInput in(data, size);
  auto optimizer = com::createObject<IDispatch>("TarnexSetup.SimplexOptimizer");
  {
    auto sink = setup_test::ScoreSink::make([&in](const std::vector<double>& x) {
      const double s = in.value<double>();
      // A finite score gets the square of the first coordinate added, so that it depends on the
      // vertex: 1.5 at x[0] = 2 becomes 5.5. NaN and infinity reach the optimizer as they are.
      return std::isfinite(s) || in.empty() ? s + (x.empty() ? 0 : x[0] * x[0]) : s;
    });
    setup_test::Connection connection(optimizer.get(), sink.get());
    while (!in.empty()) {
      // A ComError is an accepted answer to a bad call. The loop goes on with the same optimizer,
      // so later calls meet whatever state the earlier ones left.
      try {
        switch (in.byte() % 4) {
          case 0: {
            Variant heldValues, heldScores;
            Variant values = argument(in, heldValues);
            Variant scores = argument(in, heldScores);
            com::callMethod(optimizer.get(), "SetVertices", {values, scores});
            break;
          }
          case 1: {
            // The signed byte keeps the budget between -128 and 127, so zero and negative counts
            // are tried too: 200 arrives as -56.
            Variant score, iterations(static_cast<int>(static_cast<int8_t>(in.byte())));
            com::callMethod(optimizer.get(), "Minimize", {Variant::byRef(&score), Variant::byRef(&iterations)});
            break;
          }
          case 2: com::putProperty(optimizer.get(), "Tolerance", Variant(in.value<double>())); break;
          default: com::getProperty(optimizer.get(), "nDims"); break;
        }
      } catch (const com::ComError&) {}
    }
  }
  return 0;
}
