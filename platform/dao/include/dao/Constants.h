#pragma once
// Numbers of the DAO object model: field types, recordset kinds and options, attributes.

namespace dao {

enum DataTypeEnum : int {
  dbBoolean = 1,
  dbByte = 2,
  dbInteger = 3,
  dbLong = 4,
  dbCurrency = 5,
  dbSingle = 6,
  dbDouble = 7,
  dbDate = 8,
  dbBinary = 9,
  dbText = 10,
  dbLongBinary = 11,
  dbMemo = 12,
  dbGUID = 15,
};

enum FieldAttributeEnum : long {
  dbFixedField = 1,
  dbVariableField = 2,
  dbAutoIncrField = 16,
  dbUpdatableField = 32,
};

enum RecordsetTypeEnum : int {
  dbOpenTable = 1,
  dbOpenDynaset = 2,
  dbOpenSnapshot = 4,
  dbOpenForwardOnly = 8,
};

enum RecordsetOptionEnum : long {
  dbDenyWrite = 1,
  dbDenyRead = 2,
  dbReadOnly = 4,
  dbAppendOnly = 8,
  dbInconsistent = 16,
  dbConsistent = 32,
  dbFailOnError = 128,
  dbSeeChanges = 512,
};

// How a recordset locks the records it edits.
enum LockTypeEnum : int {
  dbPessimistic = 2,
  dbOptimistic = 3,
};

// Engine settings of DBEngine::SetOption.
enum SetOptionEnum : long {
  dbLockRetry = 57,
  dbLockDelay = 63,
};

enum EditModeEnum : int {
  dbEditNone = 0,
  dbEditInProgress = 1,
  dbEditAdd = 2,
};

enum RelationAttributeEnum : long {
  dbRelationUnique = 1,
  dbRelationDontEnforce = 2,
  dbRelationInherited = 4,
  dbRelationUpdateCascade = 256,
  dbRelationDeleteCascade = 4096,
  dbRelationLeft = 16777216,
  dbRelationRight = 33554432,
};

enum QueryDefTypeEnum : int {
  dbQSelect = 0,
  dbQAction = 240,
  dbQDelete = 32,
  dbQUpdate = 48,
  dbQAppend = 64,
};

// Locale argument of CreateDatabase and CompactDatabase.
inline constexpr const char* dbLangGeneral = ";LANGID=0x0409;CP=1252;COUNTRY=0";

}  // namespace dao
