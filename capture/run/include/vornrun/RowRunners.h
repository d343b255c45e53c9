#pragma once
// Where the interpreter hands the acquisition and position-table rows.
#include <string>
#include <vector>

namespace dao {
class Recordset;
}

namespace vornrun {

class RowRunners {
 public:
  virtual ~RowRunners() = default;

  // Starts the accumulation of an acquisition row ("Scanned", "Survey", "IOcontrol" …); the
  // run waits while AcquisitionActive is set. Throws when the row cannot be run.
  virtual void acquire(const std::string& funcType, dao::Recordset& row, const std::vector<std::string>& captions,
                       const std::vector<std::string>& values) = 0;
  // Runs a "PT M" row of a run that is not nested; false ends the walk.
  virtual bool positionTable(dao::Recordset& row, const std::vector<std::string>& captions,
                             const std::vector<std::string>& values) = 0;
};

}  // namespace vornrun
