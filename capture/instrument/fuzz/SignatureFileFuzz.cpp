// Signature files as the signature windows read them: any bytes give the numbers before the first
// token that is not one, and a token after the last changes none of them; 128 finite numbers
// written back as a signature file read the same.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/TempMachineRoot.h"
#include "vorninstrument/Signature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto numbers = vorninstrument::parseSignature(text);
  if (vorninstrument::parseSignature(text + ",x") != numbers &&
      !std::any_of(numbers.begin(), numbers.end(), [](double n) { return std::isnan(n); }))
    std::abort();
  if (numbers.size() < 128) return 0;
  const std::vector<double> factors(numbers.begin(), numbers.begin() + 128);
  if (!std::all_of(factors.begin(), factors.end(), [](double n) { return std::isfinite(n); })) return 0;
  static testing::TempMachineRoot root;
  const auto path = root.path() / "sig.txt";
  std::filesystem::remove(path);
  vorninstrument::saveSignature(path, factors);
  if (vorninstrument::readSignature(path) != factors) std::abort();
  return 0;
}
