#pragma once
// Where the recovery stream "_sp_rcv.dat" is kept.
#include <filesystem>
#include <optional>
#include <string_view>

namespace controller {

constexpr std::string_view kRecoveryFileName = "_sp_rcv.dat";
// A recovery stream begins with the tagged 32-bit integer whose bytes are "QRVK".
constexpr std::string_view kRecoveryStreamStart = "\x04QRVK";

// The configured absolute path when it is safe to write, truncate and delete there: an existing
// folder (the file inside it), an existing recovery stream, or a file that can be created (its
// folders made as needed, the test file removed again). Anything else is refused, so that no
// file of the user's is ever overwritten.
std::optional<std::filesystem::path> usableRecoveryPath(std::string_view configured);
// The recovery file in the machine root's program folder.
std::filesystem::path defaultRecoveryPath();

}  // namespace controller
