#pragma once
// The most-recent list of the program database ("qryMostRecent").
#include <string>

#include "dao/Recordset.h"

namespace analysis {

// True when a record from the current one on names the file at path: the same file however
// spelt or linked, or for a listed file that no longer exists, the same text. The recordset
// is moved back to its first record. A failure is shown (title "ProjectInMostRecent()") and
// answers false.
bool ProjectInMostRecent(dao::Recordset& recent, const std::string& path);

}  // namespace analysis
