#pragma once
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace dao {

// Error numbers of the database engine. They travel as errors of the Visual Basic
// kind (HRESULT 0x800A0000 + number) with the engine's text, so callers can test
// the number.
enum JetErrorNumber : long {
  jetInvalidProcedureCall = 5,
  jetOverflow = 6,
  jetDivisionByZero = 11,
  jetInvalidUseOfNull = 94,
  jetReservedError = 3000,
  jetInvalidArgument = 3001,
  jetTableExclusive = 3008,
  jetTableExists = 3010,
  jetObjectNotFound = 3011,
  jetObjectExists = 3012,
  jetNotAnIndex = 3015,
  jetUpdateWithoutAddNew = 3020,
  jetNoCurrentRecord = 3021,
  jetDuplicateKey = 3022,
  jetFileNotFound = 3024,
  jetDiskFull = 3026,
  jetSystemResourceExceeded = 3035,
  jetDiskOrNetworkError = 3043,
  jetReadOnly = 3027,
  jetWorkgroupMissing = 3028,
  jetBadAccount = 3029,
  jetNoTransaction = 3034,
  jetBadPath = 3044,
  jetFileInUse = 3045,
  jetCannotOpenDatabase = 3049,
  jetTooFewParameters = 3061,
  jetCannotExecuteSelect = 3065,
  jetCircularReference = 3103,
  jetUnknownField = 3070,
  jetSyntaxInExpression = 3075,
  jetSyntaxInCriteria = 3077,
  jetInputTableNotFound = 3078,
  jetAmbiguousField = 3079,
  jetNotUpdatableQuery = 3073,
  jetUndefinedFunction = 3085,
  jetCannotDeleteFromTables = 3086,
  jetDeleteNeedsTable = 3128,
  jetInvalidStatement = 3129,
  jetSyntaxInFrom = 3131,
  jetSyntaxInInsert = 3134,
  jetSyntaxInUpdate = 3144,
  jetInvalidName = 3125,
  jetSyntaxError = 3141,
  jetCharactersAfterEnd = 3142,
  jetBadBookmark = 3159,
  jetFieldTooSmall = 3163,
  jetFieldNotUpdatable = 3164,
  jetRecordDeleted = 3167,
  jetFieldDefinedTwice = 3191,
  jetRelatedRecordsExist = 3200,
  jetRelatedRecordRequired = 3201,
  jetWriteConflict = 3197,
  jetDatabaseExists = 3204,
  jetCouldNotUpdateLocked = 3218,
  jetInvalidOperation = 3219,
  jetNotSupportedForObject = 3251,
  jetInvalidFieldType = 3259,
  jetRecordLocked = 3260,
  jetTableInUse = 3262,
  jetNoFieldDefined = 3264,
  jetItemNotFound = 3265,
  jetFieldAlreadyAppended = 3266,
  jetPropertyNotSet = 3267,
  jetPropertyNotFound = 3270,
  jetFieldInIndex = 3280,
  jetPrimaryKeyExists = 3283,
  jetIndexExists = 3284,
  jetPartOfRelation = 3303,
  jetRequiredIsNull = 3314,
  jetZeroLengthNotAllowed = 3315,
  jetUnrecognizedFormat = 3343,
  jetNumberOfValues = 3346,
  jetNumericOverflow = 3349,
  jetQueryTooComplex = 3360,
  jetOpenedExclusively = 3356,
  jetNameExists = 3367,
  jetRelationFieldMismatch = 3368,
  jetFieldExists = 3380,
  jetAccountExists = 3390,
  jetFieldInRelation = 3383,
  jetObjectInvalid = 3420,
  jetConversionError = 3421,
  jetTypeMismatchInCriteria = 3464,
};

// First words of the expression errors (3075, 3077), the expression following.
inline constexpr std::string_view jetMissingOperator = "Syntax error (missing operator)";
inline constexpr std::string_view jetTooComplex = "Expression too complex";

// The engine's text for a number, with each '|' replaced by the next argument.
std::string jetErrorText(long number, std::initializer_list<std::string_view> args = {});

// Throws the engine error of this number.
[[noreturn]] void throwJetError(long number, std::initializer_list<std::string_view> args = {});

// The Jet number of an error thrown by this layer, or 0 for any other exception.
long jetErrorNumber(const std::exception& error);

}  // namespace dao
