/*
 * Cuts text into pieces at runs of delimiter characters in one left-to-right pass; leading and
 * repeated delimiters give no empty pieces, and empty text gives an empty vector.
 */
#include "spectrelcore/Splitstring.h"

namespace spectrel {

StringVector SplitString(std::string_view text, std::string_view delimiters) {
  StringVector pieces;
  std::size_t start = 0;
  bool inToken = false;
  for (std::size_t position = 0; position < text.size(); ++position) {
    const bool isDelimiter = delimiters.find(text[position]) != std::string_view::npos;
    if (!inToken) {
      start = position;
      inToken = !isDelimiter;
    } else if (isDelimiter) {
      pieces.emplace_back(text.substr(start, position - start));
      start = position;
      inToken = false;
    }
  }
  if (start < text.size()) pieces.emplace_back(text.substr(start));
  return pieces;
}

}  // namespace spectrel
