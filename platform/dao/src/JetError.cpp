#include "dao/JetError.h"

#include <map>

#include "com/ComError.h"

namespace dao {
namespace {

const std::map<long, std::string_view>& texts() {
  static const std::map<long, std::string_view> table = {
      {jetInvalidProcedureCall, "Invalid procedure call or argument"},
      {jetOverflow, "Overflow"},
      {jetDivisionByZero, "Division by zero"},
      {jetInvalidUseOfNull, "Invalid use of Null"},
      {jetReservedError, "Reserved error (|); there is no message for this error."},
      {jetInvalidArgument, "Invalid argument."},
      {jetTableExclusive,
       "The table '|' is already opened exclusively by another user, or it is already open through the user "
       "interface and cannot be manipulated programmatically."},
      {jetTableExists, "Table '|' already exists."},
      {jetObjectNotFound,
       "The Microsoft Jet database engine could not find the object '|'.  Make sure the object exists and "
       "that you spell its name and the path name correctly."},
      {jetObjectExists, "Object '|' already exists."},
      {jetNotAnIndex, "'|' isn't an index in this table."},
      {jetUpdateWithoutAddNew, "Update or CancelUpdate without AddNew or Edit."},
      {jetNoCurrentRecord, "No current record."},
      {jetDuplicateKey,
       "The changes you requested to the table were not successful because they would create duplicate "
       "values in the index, primary key, or relationship.  Change the data in the field or fields that "
       "contain duplicate data, remove the index, or redefine the index to permit duplicate entries and try "
       "again."},
      {jetFileNotFound, "Could not find file '|'."},
      {jetDiskFull, "Not enough space on disk."},
      {jetSystemResourceExceeded, "System resource exceeded."},
      {jetDiskOrNetworkError, "Disk or network error."},
      {jetReadOnly, "Cannot update.  Database or object is read-only."},
      {jetWorkgroupMissing,
       "Cannot start your application.  The workgroup information file is missing or opened exclusively by "
       "another user."},
      {jetBadAccount, "Not a valid account name or password."},
      {jetNoTransaction, "You tried to commit or rollback a transaction without first beginning a transaction."},
      {jetBadPath,
       "'|' is not a valid path.  Make sure that the path name is spelled correctly and that you are "
       "connected to the server on which the file resides."},
      {jetFileInUse, "Could not use '|'; file already in use."},
      {jetCannotOpenDatabase,
       "Cannot open database '|'.  It may not be a database that your application recognizes, or the file "
       "may be corrupt."},
      {jetTooFewParameters, "Too few parameters. Expected |."},
      {jetCannotExecuteSelect, "Cannot execute a select query."},
      {jetCircularReference, "Circular reference caused by '|'."},
      {jetUnknownField,
       "The Microsoft Jet database engine does not recognize '|' as a valid field name or expression."},
      {jetSyntaxInExpression, "| in query expression '|'."},
      {jetSyntaxInCriteria, "| in expression."},
      {jetInputTableNotFound,
       "The Microsoft Jet database engine cannot find the input table or query '|'.  Make sure it exists and "
       "that its name is spelled correctly."},
      {jetAmbiguousField,
       "The specified field '|' could refer to more than one table listed in the FROM clause of your SQL "
       "statement."},
      {jetNotUpdatableQuery, "Operation must use an updateable query."},
      {jetUndefinedFunction, "Undefined function '|' in expression."},
      {jetCannotDeleteFromTables, "Could not delete from specified tables."},
      {jetDeleteNeedsTable, "Specify the table containing the records you want to delete."},
      {jetInvalidStatement, "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'."},
      {jetSyntaxInFrom, "Syntax error in FROM clause."},
      {jetSyntaxInInsert, "Syntax error in INSERT INTO statement."},
      {jetSyntaxInUpdate, "Syntax error in UPDATE statement."},
      {jetInvalidName,
       "'|' is not a valid name.  Make sure that it does not include invalid characters or punctuation and that it "
       "is not too long."},
      {jetSyntaxError,
       "The SELECT statement includes a reserved word or an argument name that is misspelled or missing, or "
       "the punctuation is incorrect."},
      {jetCharactersAfterEnd, "Characters found after end of SQL statement."},
      {jetBadBookmark, "Not a valid bookmark."},
      {jetFieldTooSmall,
       "The field is too small to accept the amount of data you attempted to add.  Try inserting or pasting "
       "less data."},
      {jetFieldNotUpdatable, "Field cannot be updated."},
      {jetRecordDeleted, "Record is deleted."},
      {jetFieldDefinedTwice, "Cannot define field more than once."},
      {jetRelatedRecordsExist, "The record cannot be deleted or changed because table '|' includes related records."},
      {jetRelatedRecordRequired,
       "You cannot add or change a record because a related record is required in table '|'."},
      {jetWriteConflict,
       "The Microsoft Jet database engine stopped the process because you and another user are attempting to "
       "change the same data at the same time."},
      {jetDatabaseExists, "Database already exists."},
      {jetCouldNotUpdateLocked, "Could not update; currently locked."},
      {jetInvalidOperation, "Invalid operation."},
      {jetNotSupportedForObject, "Operation is not supported for this type of object."},
      {jetInvalidFieldType, "Invalid field data type."},
      {jetRecordLocked, "Could not update; currently locked by user '|' on machine '|'."},
      {jetTableInUse, "Could not lock table '|'; currently in use by user '|' on machine '|'."},
      {jetNoFieldDefined, "No field defined--cannot append TableDef or Index."},
      {jetItemNotFound, "Item not found in this collection."},
      {jetFieldAlreadyAppended, "Can't append a Field that is already a part of a Fields collection."},
      {jetPropertyNotSet, "Property value must be set before using this method."},
      {jetPropertyNotFound, "Property not found."},
      {jetFieldInIndex, "Can't delete a field that is part of an index or is needed by the system."},
      {jetPrimaryKeyExists, "Primary key already exists."},
      {jetIndexExists, "Index already exists."},
      {jetPartOfRelation,
       "Cannot delete this index or table.  It is either the current index or is used in a relationship."},
      {jetRequiredIsNull,
       "The field '|' cannot contain a Null value because the Required property for this field is set to "
       "True.  Enter a value in this field."},
      {jetZeroLengthNotAllowed, "Field '|' cannot be a zero-length string."},
      {jetUnrecognizedFormat, "Unrecognized database format '|'."},
      {jetNumberOfValues, "Number of query values and destination fields are not the same."},
      {jetNumericOverflow, "Numeric field overflow."},
      {jetQueryTooComplex, "Query is too complex."},
      {jetOpenedExclusively,
       "You attempted to open a database that is already opened exclusively by user '|' on machine '|'.  Try "
       "again when the database is available."},
      {jetNameExists, "Cannot append.  An object with that name already exists in the collection."},
      {jetRelationFieldMismatch, "Relationship must be on the same number of fields with the same data types."},
      {jetFieldExists, "Field '|' already exists in table '|'."},
      {jetAccountExists, "Account name already exists."},
      {jetFieldInRelation, "Cannot delete a field that is part of one or more relationships."},
      {jetObjectInvalid, "Object invalid or no longer set."},
      {jetConversionError, "Data type conversion error."},
      {jetTypeMismatchInCriteria, "Data type mismatch in criteria expression."},
  };
  return table;
}

}  // namespace

std::string jetErrorText(long number, std::initializer_list<std::string_view> args) {
  auto found = texts().find(number);
  std::string_view pattern = found != texts().end() ? found->second : std::string_view("Reserved error (|).");
  std::string out;
  auto arg = args.begin();
  for (char c : pattern) {
    if (c == '|') {
      if (arg != args.end())
        out += *arg++;
      else if (found == texts().end())
        out += std::to_string(number);
    } else {
      out += c;
    }
  }
  return out;
}

void throwJetError(long number, std::initializer_list<std::string_view> args) {
  throw com::vbError(number, "DAO", jetErrorText(number, args));
}

long jetErrorNumber(const std::exception& error) {
  auto* com = dynamic_cast<const com::ComError*>(&error);
  return com ? com->vbNumber() : 0;
}

}  // namespace dao
