#pragma once
// The setup error log: "SetupErr.log" in the machine root's program folder, one line
// "<date and time>: <text>" per entry, the time as "YYYY-MM-DD hh:mm:ss" local time.
#include <string>

namespace setup {

// Appends one line; a log that cannot be opened drops the line.
void LogSetupError(const std::string& text);

}  // namespace setup
