#pragma once
// String functions with Visual Basic's 1-based positions; letters change case as ASCII.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

// Spaces only, as Visual Basic trims.
std::string Trim(std::string_view text);
std::string LTrim(std::string_view text);
std::string RTrim(std::string_view text);
// Error 5 for a negative length or a start below 1.
std::string Left(std::string_view text, long length);
std::string Right(std::string_view text, long length);
std::string Mid(std::string_view text, long start, std::optional<long> length = std::nullopt);
// 1-based position of what is sought from start on, 0 when absent; start for empty sought text.
long InStr(std::string_view text, std::string_view sought);
long InStr(long start, std::string_view text, std::string_view sought);
std::string UCase(std::string_view text);
std::string LCase(std::string_view text);
// The parts between delimiters; none for empty text, the whole text for an empty delimiter.
std::vector<std::string> Split(std::string_view text, std::string_view delimiter = " ");

}  // namespace vb
