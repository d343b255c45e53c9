/*
 * Reads a detector signature as blank-separated numbers and fills the array from its last element
 * down. The first word that is no number ends the read without a result.
 */
#include "controllercore/SignatureFile.h"

#include <cctype>
#include <string>

#include "controllercore/NumberText.h"

namespace controller {

namespace {

// Longer words are no number anyone writes; they end the read.
constexpr std::size_t kLongestNumber = 64;

std::string nextWord(std::istream& in) {
  std::string word;
  int c;
  while ((c = in.get()) != EOF && std::isspace(c)) {}
  for (; c != EOF && !std::isspace(c); c = in.get()) {
    if (word.size() > kLongestNumber) break;
    word += static_cast<char>(c);
  }
  return word;
}

}  // namespace

std::optional<Signature> readSignature(std::istream& in) {
  Signature signature;
  for (std::size_t k = 0; k < signature.size(); ++k) {
    // At the end of the stream the word is empty, which readDouble refuses, so a short file fails
    // here.
    const auto number = readDouble(nextWord(in));
    if (!number) return std::nullopt;
    signature[signature.size() - 1 - k] = *number;
  }
  return signature;
}

}  // namespace controller
