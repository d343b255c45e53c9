#pragma once
// The analysis program's state, one per process, and the opening of its program database.
#include <memory>
#include <stdexcept>
#include <string>

#include "LineTable.h"
#include "dao/Database.h"
#include "dao/Workspace.h"

namespace analysis {

struct ProgramState {
  std::shared_ptr<dao::Database> programDb;
  // The installation's workgroup account; every database of the program is opened through it.
  std::shared_ptr<dao::Workspace> securedWorkspace;
  std::string currentProject;
  std::string currentView = "project";
  LineTable lines;
};

// Raised after the message that ends the program was shown.
class ProgramAbort : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Sets the workgroup file, logs on with the installation's account and opens "programdb.mdb"
// of the program folder through that workspace. A failure is shown and raises ProgramAbort.
std::shared_ptr<dao::Workspace> OpenProgramDatabase(std::shared_ptr<dao::Database>& programDb);

}  // namespace analysis
