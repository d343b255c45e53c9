#pragma once
// What the copies of scripts between databases share: field-by-field copies, the queries by a
// script's names and the databases opened to be written.
#include <memory>
#include <string>

#include "vornscript/WorkingCopies.h"

namespace dao {
class Database;
class Recordset;
}  // namespace dao

namespace vornscript::rows {

// Which fields need a same-named partner on the other side: each field read, each field
// written, or none (the fields without one are passed over).
enum class Partner { OfEachRead, OfEachWritten, Optional };

// Every field but ID from `from`'s current row into the same-named field of `to`'s new row
// (names without regard to case); a missing partner fails the copy unless it is optional.
void copyFields(dao::Recordset& from, dao::Recordset& to, Partner partner);
// Adds the rows of `lines` to `to` under the head `headId`, in their order, keeping their Sort.
void copyLines(dao::Recordset& lines, dao::Recordset& to, long headId, Partner partner);

// A stored query by a script's names (parameters pparm and eparm), opened.
std::shared_ptr<dao::Recordset> openByNames(dao::Database& db, const char* query, const std::string& project,
                                            const std::string& experiment);

// A database opened to be written, in a workspace of its own: its transaction spans it alone and
// takes no lock through the program's other connections to the file.
std::shared_ptr<dao::Database> openForWriting(const std::string& path);

// The data set's names into cproject name, cexperiment name and ccomment.
void writeDataSet(dao::Recordset& row, const DataSet& dataSet);

// A text field; Null reads as the empty text, or fails where the field is required.
std::string textOf(dao::Recordset& row, const char* field);
std::string requiredText(dao::Recordset& row, const char* field);

}  // namespace vornscript::rows
