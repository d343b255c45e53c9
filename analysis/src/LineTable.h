#pragma once
// The cross-section lines of the program database's table "scofield", as one GetRows call reads
// them (field by position, then row), and the cursor read-out of the status bar.
#include <string>
#include <vector>

#include "com/Variant.h"

namespace dao {
class Database;
}

namespace analysis {

class LineTable {
 public:
  struct Line {
    std::string name;   // field 0
    double lowBe = 0;   // field 4
    double highBe = 0;  // field 5
  };

  LineTable() = default;
  // From GetRows' two-dimensional array; anything else gives an empty table.
  explicit LineTable(const com::Variant& rows);
  // Every row of the table "scofield".
  static LineTable read(dao::Database& programDb);

  // The names of every line whose window holds the energy (ends included), each followed by
  // two blanks, in table order.
  std::string namesAt(double energy) const;
  std::size_t size() const { return lines_.size(); }

 private:
  std::vector<Line> lines_;
};

// Status panel 2: "eV:" (or "kV:") with the energy as "####.##", then " , Counts: " and the counts.
std::string ReadoutText(double energy, double counts, bool electronVolts);

}  // namespace analysis
