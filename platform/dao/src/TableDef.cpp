/*
 * Describes a table that may not be stored yet and, once it is, keeps its collections in step with
 * the catalog. Before store() runs, core_ is empty and changes touch only this object. store()
 * creates the table from the collected fields and indexes and then calls attach(), whose hooks
 * carry each later append or delete to the catalog and load the collections from it.
 */
#include "dao/TableDef.h"

#include "DatabaseCore.h"
#include "Execution.h"
#include "PropertyBinding.h"

namespace dao {
namespace {

ColumnInfo columnOf(const Field& f) {
  ColumnInfo c;
  c.name = f.Name();
  c.type = f.Type();
  // Only a text column carries a size; for other types it is stored as 0, whatever the field says.
  c.size = f.Type() == dbText ? f.Size() : 0;
  c.attributes = f.Attributes();
  c.required = f.Required();
  c.allowZeroLength = f.AllowZeroLength();
  c.defaultValue = f.DefaultValue();
  return c;
}

IndexInfo indexOf(Index& idx) {
  IndexInfo info;
  info.name = idx.Name();
  info.primary = idx.Primary();
  info.unique = idx.Unique();
  info.required = idx.Required();
  info.ignoreNulls = idx.IgnoreNulls();
  // Of a field's attributes only the dbDescending bit matters here; the hook that loads indexes
  // turns it back into the attribute.
  for (const auto& f : idx.Fields()) info.fields.push_back({f->Name(), (f->Attributes() & dbDescending) != 0});
  return info;
}

}  // namespace

void TableDef::Name(std::string_view name) {
  if (core_) {
    // The catalog goes first, so if the renaming throws, name_ still fits the stored table. The
    // hooks and properties are bound to the old name, hence the new attach.
    core_->catalog().renameTable(name_, name);
    name_ = std::string(name);
    attach(core_);
    return;
  }
  name_ = std::string(name);
}

// Counts the rows anew at each call; a table not yet stored has 0.
long TableDef::RecordCount() const {
  if (!core_) return 0;
  return static_cast<long>(
      core_->connection().query("SELECT count(*) FROM " + quoteIdentifier(name_))[0][0].asInteger());
}

std::shared_ptr<Field> TableDef::CreateField(std::string name, DataTypeEnum type, long size) {
  return std::make_shared<Field>(std::move(name), type, size);
}

std::shared_ptr<Index> TableDef::CreateIndex(std::string name) { return std::make_shared<Index>(std::move(name)); }

std::shared_ptr<Property> TableDef::CreateProperty(std::string name, DataTypeEnum type, com::Variant value) {
  return std::make_shared<Property>(std::move(name), type, std::move(value));
}

std::shared_ptr<Recordset> TableDef::OpenRecordset(int type, long options) {
  if (!core_) throwJetError(jetInvalidOperation);
  // The brackets quote the name for translate, whereas RecordCount speaks to SQLite directly and
  // uses quoteIdentifier.
  return openRecordset(core_, core_->translate("SELECT * FROM [" + name_ + "]"), {}, type, options, name_);
}

void TableDef::store(std::shared_ptr<DatabaseCore> core) {
  TableInfo table;
  table.name = name_;
  for (const auto& f : fields_) table.columns.push_back(columnOf(*f));
  std::vector<IndexInfo> indexes;
  for (const auto& idx : indexes_) indexes.push_back(indexOf(*idx));
  // Everything is gathered before this call, and attach comes after it: if creation throws, the
  // table stays unattached and its hooks are not set.
  core->catalog().createTable(table, indexes);
  attach(std::move(core));
}

void TableDef::attach(std::shared_ptr<DatabaseCore> core) {
  core_ = std::move(core);
  // The hooks capture the core and the name by value, so they keep the core alive but do not
  // follow a later change of name_.
  auto c = core_;
  std::string table = name_;
  fields_.setHooks(
      [c, table, this](Field& f) {
        c->catalog().addColumn(table, columnOf(f));
        f.attachToTable(c, table, static_cast<short>(fields_.Count()));
      },
      [c, table](Field& f) { c->catalog().dropColumn(table, f.Name()); },
      [c, table] {
        std::vector<std::shared_ptr<Field>> out;
        const TableInfo* t = c->catalog().table(table);
        // The table may have been dropped since this object was attached; loading its fields then
        // throws.
        if (!t) throwJetError(jetObjectInvalid);
        for (std::size_t i = 0; i < t->columns.size(); ++i) {
          auto f = std::make_shared<Field>(t->columns[i].name, t->columns[i].type, t->columns[i].size);
          f->attachToTable(c, table, static_cast<short>(i));
          out.push_back(std::move(f));
        }
        return out;
      });
  indexes_.setHooks(
      [c, table](Index& idx) {
        c->catalog().createIndex(table, indexOf(idx));
        // Reached only when the catalog has made the index, so a failed append leaves it unmarked.
        idx.markStored();
      },
      [c, table](Index& idx) { c->catalog().dropIndex(table, idx.Name()); },
      [c, table] {
        std::vector<std::shared_ptr<Index>> out;
        for (const IndexInfo& info : c->catalog().indexes(table)) {
          auto idx = std::make_shared<Index>(info.name);
          idx->Primary(info.primary);
          idx->Unique(info.unique);
          idx->Required(info.required);
          idx->IgnoreNulls(info.ignoreNulls);
          for (const IndexFieldInfo& f : info.fields) {
            auto field = idx->CreateField(f.name);
            if (f.descending) field->Attributes(dbDescending);
            idx->Fields().Append(field);
          }
          // Marked last, once the flags and fields read from the catalog are all in place.
          idx->markStored();
          out.push_back(std::move(idx));
        }
        return out;
      });
  bindProperties(properties_, core_, {"Tables", name_, ""});
}

}  // namespace dao
