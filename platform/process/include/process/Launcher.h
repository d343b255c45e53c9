#pragma once
// Starting another program, and waiting for its end. The program is named by its path (no
// search along PATH) and gets its arguments one by one, as given: no shell is in between. It
// inherits the caller's environment, working folder and standard streams.
#include <filesystem>
#include <string>
#include <vector>

namespace process {

// Runs `program` with `arguments` and returns when it has ended: its exit status, or 128 plus
// the number of the signal that ended it. Throws std::system_error with the system's text
// (e.g. "No such file or directory") when the program cannot be started.
int runAndWait(const std::filesystem::path& program, const std::vector<std::string>& arguments = {});

// Starts `program` with `arguments` and returns at once; the program runs on by itself and its
// end is collected in the background. Throws as runAndWait when it cannot be started.
void start(const std::filesystem::path& program, const std::vector<std::string>& arguments = {});

}  // namespace process
