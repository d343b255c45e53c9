/*
 * Keeps the schema of a project database up to date through the engine's own objects and a few SQL
 * updates. The version is stored as text in a database property and compared as three numbers. The
 * field upgrade works from constant definitions, which the check HasDatasetFields reads too, so
 * that check and upgrade agree. The steps look at what is there before they change it and can be
 * run again.
 */
#include "schema/MdbUtils.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "com/ComError.h"
#include "vb/Conversions.h"
#include "vb/Strings.h"

namespace serialize {
namespace {

constexpr const char* versionProperty = "CorvaneDataVersion";

// The value is assigned only when both conversions succeed, so a failed part leaves the number at
// what the caller had set, here 0.
bool toWhole(const std::string& text, long& value) {
  try {
    value = vb::CLng(vb::CDbl(text));
    return true;
  } catch (const std::exception&) { return false; }
}

// Engine errors carry their text in the description; other exceptions only have what().
std::string describe(const std::exception& e) {
  if (auto* error = dynamic_cast<const com::ComError*>(&e)) return error->description();
  return e.what();
}

std::string bracketed(const std::string& name) { return "[" + name + "]"; }

const FieldDefinition beShiftField{
    .name = "BeShift", .type = dao::dbDouble, .description = "charge shift for this spectrum"};
const FieldDefinition spectrumSourceFields[] = {
    {.name = "SatelliteSubtracted",
     .type = dao::dbBoolean,
     .description = "Indicates that the spectrum has been satellite-subtracted previously",
     .defaultValue = "False"},
    {.name = "SpotType",
     .type = dao::dbLong,
     .description = "Case 0 means not a mono configuration. Case 1-5 defines various spot and or line profiles.",
     .defaultValue = "0"},
    {.name = "Xray",
     .type = dao::dbLong,
     .description = "Has meaning to spectra imported from Zuzivi",
     .defaultValue = "0"},
};
const FieldDefinition xRayTypeField{.name = "XRayType",
                                    .type = dao::dbMemo,
                                    .description = "string representation of a source and satellites",
                                    .size = 255,
                                    .defaultValue = "\"\"",
                                    .allowZeroLength = true};

// The order matters: the array is also indexed by the flag `raw`, so false must give "Datasets"
// and true "RawDatasets".
constexpr const char* spectrumTables[] = {"Datasets", "RawDatasets"};

constexpr long relationAttributes = dao::dbRelationLeft | dao::dbRelationUpdateCascade | dao::dbRelationDeleteCascade;

// The fields go into the relation before it is appended to the database. It takes a list of pairs
// because putting back an old relation may need more than one.
void appendRelation(dao::Database& db, const std::string& name, const std::string& table,
                    const std::string& foreignTable, long attributes,
                    const std::vector<std::pair<std::string, std::string>>& fields) {
  auto relation = db.CreateRelation(name, table, foreignTable, attributes);
  for (const auto& [field, foreignField] : fields) {
    auto f = relation->CreateField(field);
    f->ForeignName(foreignField);
    relation->Fields().Append(f);
  }
  db.Relations().Append(relation);
}

}  // namespace

bool ReadDataVersionText(dao::Database& db, std::string& text) {
  try {
    text = db.Properties(versionProperty)->Value().toString();
    return true;
  } catch (const std::exception&) { return false; }
}

bool ReadDataVersion(dao::Database& db, Version& version) {
  version = {};
  std::string text;
  if (!ReadDataVersionText(db, text)) return false;
  // An empty property counts as version 0.0.0, older than any real one, and not as a failure.
  if (text.empty()) return true;
  std::vector<std::string> parts = vb::Split(text, ".");
  long* slots[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < std::min<std::size_t>(3, parts.size()); ++i)
    if (!toWhole(parts[i], *slots[i])) return false;
  return true;
}

void WriteDataVersion(dao::Database& db, const Version& version) {
  com::Variant text(std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                    std::to_string(version.patch));
  try {
    // An existing property gets the new value; appending a second one of the same name is avoided.
    if (auto property = db.Properties().find(versionProperty))
      property->Value(text);
    else
      db.Properties().Append(db.CreateProperty(versionProperty, dao::dbText, text));
  } catch (const std::exception&) {
    // The next EnsureDataVersion tries again.
  }
}

void EnsureDataVersion(dao::Database& db, const Version& version) {
  Version stored;
  // A version that cannot be read is overwritten like an older one. With 2.0.1 stored and 2.0.3
  // given the comparison is -1 and 2.0.3 is written; with 2.1.0 stored nothing happens.
  if (!ReadDataVersion(db, stored) || CompareVersions(stored, version) == -1) WriteDataVersion(db, version);
}

void EnsureCurrentDataVersion(dao::Database& db) { EnsureDataVersion(db, currentDataVersion); }

bool IsDataVersionCurrent(dao::Database& db) {
  Version stored;
  // A version newer than this program's also counts as current, so such a database is not taken
  // for an old one.
  return ReadDataVersion(db, stored) && CompareVersions(stored, currentDataVersion) >= 0;
}

bool ParseVersion(std::string_view text, Version& version) {
  version = {};
  std::vector<std::string> parts = vb::Split(text, ".");
  // Stricter than ReadDataVersion: "2.0" has two parts and is refused. The parts are converted
  // from left to right, so a failure can leave the first ones filled in.
  return parts.size() == 3 && toWhole(parts[0], version.major) && toWhole(parts[1], version.minor) &&
         toWhole(parts[2], version.patch);
}

int CompareVersions(const Version& a, const Version& b) {
  // The tuples compare major first, then minor, then patch, as numbers: 2.0.10 is newer than
  // 2.0.3, although as text it would sort before it.
  auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int CompareVersionStrings(std::string_view a, std::string_view b) {
  Version first, second;
  if (!ParseVersion(a, first) || !ParseVersion(b, second)) return -99;
  return CompareVersions(first, second);
}

// Required, zero length and default are set on the new field before it is appended. The
// description follows afterwards, on the field fetched again from the table, because it is a
// property added to the stored field.
void CreateDescribedField(dao::TableDef& table, const FieldDefinition& definition) {
  auto field = table.CreateField(definition.name, definition.type, definition.size);
  field->Required(definition.required);
  if (definition.type == dao::dbText || definition.type == dao::dbMemo)
    field->AllowZeroLength(definition.allowZeroLength);
  if (definition.defaultValue) field->DefaultValue(com::Variant(*definition.defaultValue));
  table.Fields().Append(field);
  if (definition.description.empty()) return;
  auto stored = table.Fields(definition.name);
  stored->Properties().Append(stored->CreateProperty("Description", dao::dbText, com::Variant(definition.description)));
}

// The error is raised anew with the field and table in its text, since the engine's own message
// need not say which of the many additions failed.
bool AddFieldIfMissing(dao::TableDef& table, const FieldDefinition& definition) {
  if (table.Fields().find(definition.name)) return false;
  try {
    CreateDescribedField(table, definition);
  } catch (const std::exception& e) {
    throw com::vbError(6666, "UpdateDocTables",
                       "Error adding " + definition.name + " Field to " + table.Name() + " table: " + describe(e));
  }
  return true;
}

// Renames the old column, creates the new one under the original name, copies the values and drops
// the old column last. If the copying fails, the values are still in the column ending in "_old".
void ReplaceFieldKeepingValues(dao::Database& db, dao::TableDef& table, const FieldDefinition& definition) {
  std::string old = definition.name + "_old";
  table.Fields(definition.name)->Name(old);
  CreateDescribedField(table, definition);
  std::string t = bracketed(table.Name());
  // Joining with '' turns a value into text, so 5 becomes "5". It would also turn Null into an
  // empty string, which is why the Null rows are left out and stay Null.
  db.Execute("UPDATE " + t + " SET " + t + "." + bracketed(definition.name) + " = " + t + "." + bracketed(old) +
             " & '' WHERE " + t + "." + bracketed(old) + " Is Not Null;");
  table.Fields().Delete(old);
}

void CreateRelation(dao::Database& db, const std::string& name, const std::string& table,
                    const std::string& foreignTable, const std::string& field, const std::string& foreignField) {
  // The shared pointer keeps the old definition readable after its deletion, for putting it back.
  std::shared_ptr<dao::Relation> old = db.Relations().find(name);
  if (old) {
    try {
      // When the deletion fails, the old relation is still in the database, so clearing the
      // pointer prevents an attempt to add it a second time.
      db.Relations().Delete(name);
    } catch (const std::exception&) { old = nullptr; }
  }
  try {
    appendRelation(db, name, table, foreignTable, relationAttributes, {{field, foreignField}});
  } catch (const std::exception&) {
    if (old) {
      std::vector<std::pair<std::string, std::string>> fields;
      // Copies each field pair of the old relation, so one over several fields is put back whole,
      // with its own attributes and not those used for new ones.
      for (const auto& f : old->Fields()) fields.emplace_back(f->Name(), f->ForeignName());
      try {
        appendRelation(db, old->Name(), old->Table(), old->ForeignTable(), old->Attributes(), fields);
      } catch (const std::exception&) {
        // The new relation's error is the one to report.
      }
    }
    // The inner handler has finished by now, so this passes on the error of the new relation and
    // not one from putting the old one back.
    throw;
  }
}

bool HasRelation(dao::Database& db, const std::string& name, const std::string& table, const std::string& foreignTable,
                 const std::string& field, const std::string& foreignField) {
  std::shared_ptr<dao::Relation> relation = db.Relations().find(name);
  // The engine keeps no join type with a relation: only what it enforces is compared.
  constexpr long joinType = dao::dbRelationLeft | dao::dbRelationRight;
  // Both sides lose the join bits before they are compared, so a relation stored without the left
  // join flag still matches, while a missing cascade does not. More than one field is a mismatch
  // too.
  if (!relation || (relation->Attributes() & ~joinType) != (relationAttributes & ~joinType) ||
      !dao::sameName(relation->Table(), table) || !dao::sameName(relation->ForeignTable(), foreignTable) ||
      relation->Fields().Count() != 1)
    return false;
  const auto stored = relation->Fields().Item(0L);
  return dao::sameName(stored->Name(), field) && dao::sameName(stored->ForeignName(), foreignField);
}

void UpgradeDatasetFields(dao::Database& db) {
  AddBeShiftFields(db);
  AddSpectrumSourceFields(db);
}

void UpgradeDatasetFieldsWhenBehind(dao::Database& db) {
  if (!HasDatasetFields(db)) UpgradeDatasetFields(db);
}

bool HasDatasetFields(dao::Database& db) {
  // Stops at the first thing lacking in either table. It looks only at definitions, so the Null
  // rows that AddBeShiftFields sets to 0 do not count as behind.
  for (const char* name : spectrumTables) {
    auto table = db.TableDefs().find(name);
    if (!table || !table->Fields().find(beShiftField.name)) return false;
    for (const FieldDefinition& field : spectrumSourceFields)
      if (!table->Fields().find(field.name)) return false;
    auto xRayType = table->Fields().find(xRayTypeField.name);
    // The type is checked for this field alone, because the upgrade converts only this one; the
    // others are accepted by name.
    if (!xRayType || xRayType->Type() != dao::dbMemo) return false;
  }
  return true;
}

void AddBeShiftFields(dao::Database& db) {
  for (bool raw : {false, true}) {
    AddFieldIfMissing(*db.TableDefs(spectrumTables[raw]), beShiftField);
    // Runs even when the field was already there: a field just added is Null in the existing rows,
    // and an older one may hold Nulls too.
    db.Execute(BeShiftNullFixSql(raw));
  }
}

std::string BeShiftNullFixSql(bool raw) {
  std::string table = spectrumTables[raw];
  return "UPDATE " + table + " SET " + table + ".BeShift = 0 " + "WHERE (((" + table + ".BeShift) Is Null));";
}

void AddSpectrumSourceFields(dao::Database& db) {
  // The fields that only need adding come first, and a failure there goes to the caller. The
  // XRayType step follows for both tables and, unlike these, swallows its errors.
  for (const FieldDefinition& field : spectrumSourceFields)
    for (const char* table : spectrumTables) AddFieldIfMissing(*db.TableDefs(table), field);
  for (const char* table : spectrumTables) EnsureXRayTypeMemo(db, *db.TableDefs(table));
}

void EnsureXRayTypeMemo(dao::Database& db, dao::TableDef& table) {
  try {
    // Three cases: no field, so it is added; a field of another type, such as Text, so it is
    // replaced with its values; a Memo already, so nothing is done.
    auto field = table.Fields().find(xRayTypeField.name);
    if (!field)
      AddFieldIfMissing(table, xRayTypeField);
    else if (field->Type() != dao::dbMemo)
      ReplaceFieldKeepingValues(db, table, xRayTypeField);
  } catch (const std::exception&) {
    // Left as it is; the spectrum savers write the field as text either way.
  }
}

com::ComPtr<ISpectrumDataset2> AsSpectrumDataset2(IUnknown* object) {
  return com::ComPtr<IUnknown>(object).query<ISpectrumDataset2>();
}

}  // namespace serialize
