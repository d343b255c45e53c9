#pragma once
// The position tables of a project database: header rows of tblTemplate with TemplateType
// "PT M" and position rows of tblPositionTabls. Every operation keeps a table's Sort values
// 1..n without gaps; names are compared without regard to case and passed as parameters.
// A refused operation throws com::ComError with the text to show.
#include <memory>
#include <string>
#include <vector>

namespace dao {
class Database;
class Recordset;
}  // namespace dao

namespace vornstage {

struct PositionRow {
  long id = 0;
  long sort = 0;
  std::string position;
  std::string recipe;
  double x = 0, y = 0, z = 0, r = 0;
};

class PositionTables {
 public:
  static constexpr char kDefault[] = "Default";

  explicit PositionTables(std::shared_ptr<dao::Database> db);

  // The header names in creation order.
  std::vector<std::string> names() const;
  // "Table " and the first number from the count + 1 that no name holds (at most 20 tries).
  std::string proposedName() const;
  // One row, position "1", Sort 1; refused for a name in use (in any case), empty or with a tab.
  void create(const std::string& name);
  // Removes the rows and the header together ("Default" is refused) and answers the table
  // to show: the one created before it, else "Default".
  std::string remove(const std::string& name);

  std::vector<PositionRow> rows(const std::string& table) const;
  // Leaves one row: position "1", Sort 1, no recipe, coordinates 0.
  void clear(const std::string& table);
  // Appends position n + 1 with these coordinates.
  void add(const std::string& table, double x, double y, double z, double r);
  // The row of that identity goes and the rows behind close up; the last row is refused.
  void removeRow(const std::string& table, long id);
  // Exchanges the Sort values of two rows.
  void swap(const std::string& table, long sortA, long sortB);
  void setCoordinates(const std::string& table, long sort, double x, double y, double z, double r);
  void setR(const std::string& table, long sort, double r, const std::string& position);
  // A recipe "project:experiment"; refused with a tab.
  void setRecipe(const std::string& table, long sort, const std::string& recipe);

  // The header's Xms (Yms and Zms hold the same) and RMS.
  std::string xyzUnit(const std::string& table) const;
  std::string rUnit(const std::string& table) const;
  void setXyzUnit(const std::string& table, const std::string& unit);
  void setRUnit(const std::string& table, const std::string& unit);

  // "project:experiment" and a tab for every recipe of qryRecipeList.
  std::string recipeList() const;

 private:
  std::shared_ptr<dao::Recordset> header(const std::string& table) const;
  std::shared_ptr<dao::Recordset> positions(const std::string& table) const;
  std::shared_ptr<dao::Recordset> rowAt(const std::string& table, long sort) const;
  void renumber(const std::string& table);

  std::shared_ptr<dao::Database> db_;
};

}  // namespace vornstage
