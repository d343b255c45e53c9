#pragma once
// The schema version of a project database, fields added where missing, relations made
// again, and the spectrum-table fields of schema 2.0.x.
#include <optional>
#include <string>
#include <string_view>

#include "com/ComPtr.h"
#include "dao/Database.h"
#include "interfaces/Spectrel.h"

namespace serialize {

struct Version {
  long major = 0;
  long minor = 0;
  long patch = 0;
};

inline constexpr Version currentDataVersion{2, 0, 3};

// The property "CorvaneDataVersion": missing parts read as 0, parts beyond the third are
// ignored; false when it is missing or a part is not a number.
bool ReadDataVersion(dao::Database& db, Version& version);
bool ReadDataVersionText(dao::Database& db, std::string& text);
// Writes "major.minor.patch"; a failure leaves the stored version as it was.
void WriteDataVersion(dao::Database& db, const Version& version);
// Raises the stored version to the one given; never lowers it.
void EnsureDataVersion(dao::Database& db, const Version& version);
void EnsureCurrentDataVersion(dao::Database& db);
bool IsDataVersionCurrent(dao::Database& db);

// Exactly three whole numbers joined by ".".
bool ParseVersion(std::string_view text, Version& version);
int CompareVersions(const Version& a, const Version& b);
// -1, 0 or 1; -99 when either text does not parse.
int CompareVersionStrings(std::string_view a, std::string_view b);

struct FieldDefinition {
  std::string name{};
  dao::DataTypeEnum type = dao::dbText;
  std::string description{};  // stored as the field's "Description" unless empty
  long size = 0;              // characters of a Text field
  bool required = false;
  std::optional<std::string> defaultValue{};  // a Jet expression: "0", "False", "\"\""
  bool allowZeroLength = false;               // Text and Memo only
};

// Engine errors pass to the caller; the steps done before a failure stay done.
void CreateDescribedField(dao::TableDef& table, const FieldDefinition& field);
// False when the table has the field already; a field that cannot be added is error
// 6666 of "UpdateDocTables".
bool AddFieldIfMissing(dao::TableDef& table, const FieldDefinition& field);
// Replaces a field by one of the new definition, its values copied as text.
void ReplaceFieldKeepingValues(dao::Database& db, dao::TableDef& table, const FieldDefinition& field);

// Makes the relation (left join, cascading update and delete, enforced) in place of one of
// the same name; when the new one cannot be made, the old one is put back.
void CreateRelation(dao::Database& db, const std::string& name, const std::string& table,
                    const std::string& foreignTable, const std::string& field, const std::string& foreignField);
// True when the database holds the relation just as CreateRelation makes it.
bool HasRelation(dao::Database& db, const std::string& name, const std::string& table, const std::string& foreignTable,
                 const std::string& field, const std::string& foreignField);

void UpgradeDatasetFields(dao::Database& db);
// The upgrade, only for spectrum tables that lack one of its fields: a database already up to date is read, never
// written, so loads and saves cost the same however many spectra it holds.
void UpgradeDatasetFieldsWhenBehind(dao::Database& db);
// True when both spectrum tables have every field UpgradeDatasetFields adds, "XRayType" as Memo.
bool HasDatasetFields(dao::Database& db);
void AddBeShiftFields(dao::Database& db);
std::string BeShiftNullFixSql(bool raw);
void AddSpectrumSourceFields(dao::Database& db);
// A missing "XRayType" is added as Memo; one of another type becomes Memo, its values kept.
void EnsureXRayTypeMemo(dao::Database& db, dao::TableDef& table);

// The extended interface of a spectrum, or null; never fails.
com::ComPtr<ISpectrumDataset2> AsSpectrumDataset2(IUnknown* object);

}  // namespace serialize
