#pragma once
// The template rows of the project database as the editors read and write them, through its
// stored queries and with names always passed as values.
#include <memory>
#include <string>

#include "com/Variant.h"
#include "dao/Database.h"
#include "vorntemplates/EditorKind.h"

namespace vorntemplates::rows {

std::string text(const com::Variant& value);
bool isTrue(const com::Variant& value);
// Today, day only.
com::Variant today();

// The templates of a type, in the editor's order (qrytemplateSet).
std::shared_ptr<dao::Recordset> templateSet(dao::Database& db, const std::string& type);
// Whether any template of any type has the name, letter case ignored (qrytemplatesetAll).
bool nameUsed(dao::Database& db, const std::string& name);
// Whether a template of the type other than the row `id` has the name, letter case ignored.
bool nameUsedElsewhere(dao::Database& db, const std::string& type, const std::string& name, long id);
// The script rows that name the template (qryTemplateInUse).
long scriptRowsNaming(dao::Database& db, const std::string& name);

// Writes a new template's fields into the row being added.
void writeNewTemplate(dao::Recordset& row, const EditorKind& kind, const std::string& name);
// Stores `default` true on the set's current row and false on every other row.
void makeOnlyDefault(const dao::Recordset& set);
// Every name of the set in its order, each followed by a TAB.
std::string nameList(const dao::Recordset& set);

}  // namespace vorntemplates::rows
