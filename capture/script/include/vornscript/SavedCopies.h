#pragma once
// Scripts stored with the data they acquired: a copy of the Last Run copy in the project
// database that received the data (tblSavedExperiment with its lines in tblSavedExpList).
#include <string>

#include "vornscript/WorkingCopies.h"

namespace vornscript {

// Stores the Last Run copy named `project`/`experiment` of the program database at
// `programPath` into the project database at `dataPath` under the data set's names, in one
// transaction; the stored copy's ID, or 0 without such a Last Run copy. Every failure is error
// 10509 of "Plotwise", and nothing is stored then.
long addScriptCopy(const std::string& programPath, const std::string& project, const std::string& experiment,
                   const std::string& dataPath, const DataSet& dataSet);

}  // namespace vornscript
