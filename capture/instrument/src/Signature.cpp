/*
 * Finds, reads, computes and writes the detector signature, a text file with one correction factor
 * per channel. Its path comes from the registry, with sig.txt in the program folder as the
 * default. Saving never overwrites an old signature: the old file moves to the next free numbered
 * suffix, and historyFiles walks those same numbers to list the copies.
 */
#include "vorninstrument/Signature.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <numeric>
#include <stdexcept>
#include <system_error>

#include "fs/MachineRoot.h"
#include "registry/Key.h"
#include "vorncore/RegistryValue.h"

namespace vorninstrument {
namespace {

constexpr double kNoCounts = 999999999;

std::filesystem::path withSuffix(const std::filesystem::path& path, int n) {
  return std::filesystem::path(path.string() + "." + std::to_string(n));
}

bool fileExists(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// to_chars ignores the locale and writes the shortest text that reads back as the same double, so
// saved factors survive a round trip through parseSignature.
std::string numberText(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, error == std::errc() ? end : text);
}

}  // namespace

// A missing key and a failed read both come back as an empty path, which
// signaturePathStoringDefault answers by storing the default.
std::string storedSignaturePath() {
  try {
    auto key = registry::Key::open(HKEY_LOCAL_MACHINE, kConfigurationKey);
    return key ? vorncore::readText(*key, kSignaturePathValue) : std::string();
  } catch (const std::exception&) { return {}; }
}

std::filesystem::path defaultSignaturePath() { return fs::programFolder() / "sig.txt"; }

std::filesystem::path signaturePathStoringDefault() {
  const std::string stored = storedSignaturePath();
  if (!stored.empty()) return stored;
  const auto path = defaultSignaturePath();
  registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey).writeString(kSignaturePathValue, path.string());
  return path;
}

void createDefaultSignature(const std::filesystem::path& path) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (int k = 0; k < kSignatureChannels; ++k) file << "1\r\n";
  if (!file.flush()) throw std::runtime_error("Could not write the default signature file " + path.string());
}

void ensureSignatureFile(const std::filesystem::path& path) {
  if (!fileExists(path)) createDefaultSignature(path);
}

std::vector<double> parseSignature(std::string_view text) {
  std::vector<double> numbers;
  const auto separator = [](char c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (true) {
    while (at != end && separator(*at)) ++at;
    if (at == end) break;
    const char* start = at;
    while (at != end && !separator(*at)) ++at;
    // from_chars does not accept a leading plus sign, so it is skipped here.
    if (*start == '+') ++start;
    double value = 0;
    const auto [stop, error] = std::from_chars(start, at, value);
    // The first token that is not wholly a number ends the parse, and the values before it are
    // kept: "1, 2x, 3" yields just 1.
    if (error != std::errc() || stop != at) break;
    numbers.push_back(value);
  }
  return numbers;
}

std::vector<double> readSignature(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return parseSignature(text);
}

std::filesystem::path nextHistoryPath(const std::filesystem::path& path) {
  int n = 1;
  while (fileExists(withSuffix(path, n))) ++n;
  return withSuffix(path, n);
}

std::vector<std::filesystem::path> historyFiles(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> files;
  // Counting stops at the first gap: with .1, .2 and .4 present, .4 is not listed, and
  // nextHistoryPath would hand out .3.
  for (int n = 1; fileExists(withSuffix(path, n)); ++n) files.push_back(withSuffix(path, n));
  return files;
}

// Each factor is the mean count divided by the channel's own count, so multiplying by it evens out
// the channels. Counts 2, 4 and 6 have the sum 12 and give 12/6 = 2, 12/12 = 1 and 12/18 = 0.67.
std::vector<double> computeSignature(const std::vector<std::int32_t>& counts) {
  const std::size_t n = std::min<std::size_t>(counts.size(), kSignatureChannels);
  const std::int64_t sum = std::accumulate(counts.begin(), counts.begin() + static_cast<long>(n), std::int64_t{0});
  std::vector<double> factors;
  for (std::size_t j = 0; j < n; ++j) {
    // The product is formed in 64 bits, since n times a large 32-bit count could overflow.
    double d = static_cast<double>(static_cast<std::int64_t>(n) * counts[j]);
    // A channel without counts gets a huge divisor, which avoids dividing by zero and leaves its
    // factor close to 0.
    if (d == 0) d = kNoCounts;
    factors.push_back(static_cast<double>(sum) / d);
  }
  // Channels beyond the given counts repeat the last factor, or 0 when there were no counts.
  factors.resize(kSignatureChannels, factors.empty() ? 0.0 : factors.back());
  return factors;
}

void saveSignature(const std::filesystem::path& path, const std::vector<double>& factors) {
  // Checked before the rename, so a wrong-sized signature leaves the current file in place.
  if (factors.size() != static_cast<std::size_t>(kSignatureChannels))
    throw std::runtime_error("The signature to save has " + std::to_string(factors.size()) + " values instead of " +
                             std::to_string(kSignatureChannels) + ".");
  if (fileExists(path)) {
    const auto history = nextHistoryPath(path);
    std::error_code error;
    std::filesystem::rename(path, history, error);
    if (error)
      throw std::runtime_error("Could not rename " + path.string() + " to " + history.string() + ": " +
                               error.message());
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (double factor : factors) file << numberText(factor) << "\r\n";
  if (!file.flush()) throw std::runtime_error("Could not write the signature file " + path.string());
}

}  // namespace vorninstrument
