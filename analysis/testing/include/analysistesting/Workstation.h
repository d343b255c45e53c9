#pragma once
// The machine root in use, set up as Bootrig leaves a workstation, and project databases for
// the analysis program to open.
#include <filesystem>
#include <string>
#include <vector>

namespace analysis::testing {

// Registers the build's libraries, installs the delivered databases and the workgroup account
// (user "analyst", password "s3cret", readable by its owner alone) and writes the detector key.
void setUpWorkstation();

// A project database copied from the template to path, with the sample data file imported when asked.
void makeProject(const std::filesystem::path& path, bool withSample);

// A raw unit of `count` spectra saved through a hosted viewer control as the acquisition program
// saves it, every spectrum in the group given (0: none); answers the spectra's IDs.
std::vector<long> saveRawUnit(const std::string& path, const std::string& project, const std::string& experiment,
                              int count, long group);

}  // namespace analysis::testing
