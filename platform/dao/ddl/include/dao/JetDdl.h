#pragma once
// Jet DDL over the DAO object model: a database is made from a source of statements.
//
//   CREATE TABLE t (col type [(size)] [NOT NULL] [DEFAULT literal] [NO ZERO LENGTH] [PRIMARY KEY]
//                   [DESCRIPTION 'text'], ...)
//     types: COUNTER, BYTE, SHORT, LONG, SINGLE, DOUBLE, CURRENCY, DATETIME, YESNO, TEXT(n), MEMO,
//     LONGBINARY; text and memo columns take the empty text unless NO ZERO LENGTH is given.
//   CREATE TABLE t LIKE other                         the columns, rules and indexes of another table
//   CREATE [UNIQUE] INDEX name ON t (col [DESC], ...) [WITH PRIMARY]
//   ALTER TABLE foreign ADD CONSTRAINT name FOREIGN KEY (col) REFERENCES primary (col)
//     [ON UPDATE CASCADE] [ON DELETE CASCADE]
//   CREATE VIEW name AS select                        a stored query
//   CREATE PROCEDURE name [(param type, ...)] AS sql   a stored query with a PARAMETERS clause
//   INSERT INTO t (col, ...) VALUES (literal, ...)    a row, its values set as field values
//   SET PROPERTY name = 'text'                        a text property of the database
//
// Statements end with ';'; "--" starts a comment up to the end of the line. Literals are
// numbers, 'text' or "text" (a doubled quote stands for one), True, False, Yes, No and Null.
#include <stdexcept>
#include <string_view>

#include "dao/Database.h"

namespace dao {

// A statement the source gets wrong; the text names its line.
class DdlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs every statement of the source on the database, in order.
void runDdl(Database& db, std::string_view source);

}  // namespace dao
