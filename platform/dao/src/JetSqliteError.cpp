/*
 * Turns a failed SQLite call into an exception with a Jet error number. A number raised from
 * within SQL arrives as message text, so the message is tested first; otherwise the result code
 * picks the error, and SQLite's general error is sorted by how its message begins. Message and
 * extended code are read from the connection, so no other call may use it between the failure and
 * throwSqliteError.
 */
#include "JetSqliteError.h"

#include <sqlite3.h>

#include <charconv>
#include <string_view>

#include "dao/JetError.h"

namespace dao {
namespace {

// SQLite's messages of a general error that Jet reports under a number of its own.
struct MessageMapping {
  std::string_view prefix;
  long number;
};

// Searched from the top, and the first prefix that fits wins. A trailing space belongs to the
// prefix so that only the name is left over: "no such table: Orders" yields "Orders".
constexpr MessageMapping messages[] = {
    {"no such table: ", jetInputTableNotFound},
    {"no such column: ", jetTooFewParameters},
    {"no such function: ", jetUndefinedFunction},
    {"wrong number of arguments to function ", jetUndefinedFunction},
    {"ambiguous column name: ", jetAmbiguousField},
    {"integer overflow", jetOverflow},
    {"parser stack overflow", jetQueryTooComplex},
    {"Expression tree is too large", jetQueryTooComplex},
    {"too many ", jetQueryTooComplex},
    {"at most ", jetQueryTooComplex},
    {"near ", jetSyntaxInExpression},
    {"unrecognized token: ", jetSyntaxInExpression},
    {"incomplete input", jetSyntaxInExpression},
};

[[noreturn]] void throwGeneral(const std::string& message) {
  for (const MessageMapping& m : messages) {
    if (message.compare(0, m.prefix.size(), m.prefix) != 0) continue;
    std::string_view rest = std::string_view(message).substr(m.prefix.size());
    switch (m.number) {
      // SQLite stops at the first name it cannot resolve, so the count is fixed at 1.
      case jetTooFewParameters: throwJetError(m.number, {"1"});
      case jetSyntaxInExpression: throwJetError(m.number, {jetMissingOperator, message});
      default: throwJetError(m.number, {rest});
    }
  }
  throwJetError(jetReservedError, {message});
}

// The column of "NOT NULL constraint failed: table.column".
std::string_view columnOf(std::string_view message) {
  // The last dot counts: "Orders.ShipDate" gives "ShipDate".
  std::size_t dot = message.rfind('.');
  return dot == std::string_view::npos ? message : message.substr(dot + 1);
}

}  // namespace

void throwSqliteError(sqlite3* db, int code, const std::string& path) {
  std::string message = sqlite3_errmsg(db);
  if (message.rfind("jet:", 0) == 0) {
    // For "jet:3061:2" the second colon is at 8, so characters 4 to 7 give 3061 and "2" is the
    // argument. Unreadable digits leave 0, as from_chars does not throw.
    long number = 0;
    std::size_t colon = message.find(':', 4);
    std::from_chars(message.data() + 4, message.data() + (colon == std::string::npos ? message.size() : colon), number);
    std::string arg = colon == std::string::npos ? std::string() : message.substr(colon + 1);
    throwJetError(number, {arg});
  }
  int extended = sqlite3_extended_errcode(db);
  // The low byte is the primary code, so an extended code such as 517 still lands on SQLITE_BUSY
  // (5).
  switch (code & 0xFF) {
    case SQLITE_ERROR: throwGeneral(message);
    case SQLITE_CONSTRAINT:
      if (extended == SQLITE_CONSTRAINT_NOTNULL) throwJetError(jetRequiredIsNull, {columnOf(message)});
      throwJetError(jetDuplicateKey);
    case SQLITE_BUSY:
    case SQLITE_LOCKED: throwJetError(jetCouldNotUpdateLocked);
    case SQLITE_READONLY: throwJetError(jetReadOnly);
    case SQLITE_NOTADB: throwJetError(jetUnrecognizedFormat, {path});
    case SQLITE_CORRUPT: throwJetError(jetCannotOpenDatabase, {path});
    case SQLITE_FULL: throwJetError(jetDiskFull);
    case SQLITE_CANTOPEN: throwJetError(jetBadPath, {path});
    case SQLITE_IOERR:
      throwJetError(extended == SQLITE_IOERR_NOMEM ? jetSystemResourceExceeded : jetDiskOrNetworkError);
    case SQLITE_NOMEM:
    case SQLITE_TOOBIG: throwJetError(jetSystemResourceExceeded);
    case SQLITE_MISMATCH: throwJetError(jetTypeMismatchInCriteria);
    default: throwJetError(jetReservedError, {message});
  }
}

}  // namespace dao
