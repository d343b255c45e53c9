#pragma once
// The detector signature: 128 correction factors, one per detector channel, in a text file
// located by "Signaturefilepath", with numbered history copies of the files it replaced.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorninstrument {

inline constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";
inline constexpr const char* kSignaturePathValue = "Signaturefilepath";
inline constexpr int kSignatureChannels = 128;

// The stored path; empty when the value is missing, empty or unreadable.
std::string storedSignaturePath();
// The program folder followed by "sig.txt".
std::filesystem::path defaultSignaturePath();
// The stored path, else the default one, which is then stored.
std::filesystem::path signaturePathStoringDefault();

// 128 lines of "1", each ended by CR LF.
void createDefaultSignature(const std::filesystem::path& path);
// The default file, only where no file exists: a real signature is never overwritten.
void ensureSignatureFile(const std::filesystem::path& path);

// The numbers of a signature text, separated by commas, blanks or line ends, up to the first
// token that is not a number.
std::vector<double> parseSignature(std::string_view text);
// The numbers of the file as parseSignature reads them; none when the file cannot be read.
std::vector<double> readSignature(const std::filesystem::path& path);

// The path followed by "." and the smallest n from 1 that names no file.
std::filesystem::path nextHistoryPath(const std::filesystem::path& path);
// The history files from ".1" up to the first number without a file.
std::vector<std::filesystem::path> historyFiles(const std::filesystem::path& path);

// The factors of the first 128 counts: the mean count over each count (a count of 0 taken as
// 999999999), padded to 128 with the last factor (zeros without counts).
std::vector<double> computeSignature(const std::vector<std::int32_t>& counts);

// Gives an existing file its history name and writes the 128 factors, one a line with "." as
// the decimal separator and CR LF. Throws std::runtime_error naming the step that failed.
void saveSignature(const std::filesystem::path& path, const std::vector<double>& factors);

}  // namespace vorninstrument
