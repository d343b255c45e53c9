#include "dao/Transaction.h"
#include "vornscript/WorkingCopies.h"

#include "com/ComError.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "ui/NoCase.h"
#include "vb/Dates.h"

namespace vornscript {
namespace {

struct CopyQueries {
  CopyType type;
  const char* name;
  const char* flag;
  const char* headQuery;
};

constexpr CopyQueries kCopies[] = {
    {CopyType::Normal, "Normal", "IsRunning", "qryGetLastExperiment"},
    {CopyType::LastRun, "Last Run", "islast", "qryGetLastRun"},
    {CopyType::Quick, "Quick", "isquick", "qryGetLastQuick"},
};

const CopyQueries& queriesOf(CopyType type) { return kCopies[static_cast<int>(type)]; }

bool flagged(dao::Recordset& row, const char* flag) { return row[flag].Value().toBool(); }

// Every field of `from`'s current row but ID into the field of the same name of `to`'s new row.
void copyFields(dao::Recordset& from, dao::Recordset& to) {
  auto& fields = from.Fields();
  for (long i = 0; i < fields.Count(); ++i) {
    const auto& field = fields.Item(i);
    if (!ui::equalNoCase(field->Name(), "ID")) to[field->Name()] = field->Value();
  }
}

std::shared_ptr<dao::Recordset> openQuery(dao::Database& db, const char* name, const ScriptSource& source) {
  auto query = db.QueryDefs(name);
  query->Parameters("pparm")->Value(com::Variant(source.project));
  query->Parameters("eparm")->Value(com::Variant(source.experiment));
  return query->OpenRecordset();
}

// Adds the lines of `lines` under the head `headId`, in their order, keeping their Sort.
void copyLines(dao::Database& programDb, dao::Recordset& lines, long headId) {
  auto target = programDb.OpenRecordset("qrytblExpList");
  for (; !lines.Eof(); lines.MoveNext()) {
    target->AddNew();
    copyFields(lines, *target);
    (*target)["experimentlink"] = com::Variant(headId);
    target->Update();
  }
}

}  // namespace

std::optional<CopyType> copyTypeNamed(std::string_view name) {
  for (const auto& copy : kCopies)
    if (ui::equalNoCase(name, copy.name)) return copy.type;
  return std::nullopt;
}

CopyType copyTypeOfTab(int tab) {
  switch (tab) {
    case 2: return CopyType::LastRun;
    case 3: return CopyType::Quick;
    default: return CopyType::Normal;
  }
}

WorkingCopies::WorkingCopies(std::shared_ptr<dao::Database> programDb) : programDb_(std::move(programDb)) {}

std::optional<long> WorkingCopies::load(const ScriptSource& source, CopyType type) {
  std::shared_ptr<dao::Database> from;
  try {
    // Only read, so that the transaction on the program database takes no write lock on it.
    from = dao::DBEngine::instance().OpenDatabase(source.databasePath, false, true);
  } catch (const std::exception&) {
    throw com::vbError(
        10509, "Load Script",
        "Could not open script " + source.experiment + " in database " + source.databasePath + ".  Action aborted.");
  }
  auto sourceHead = openQuery(*from, source.saved ? "qrySavedExperimentbyexperiment" : "qryExperimentbyName", source);
  if (sourceHead->Eof()) return std::nullopt;
  auto sourceLines =
      openQuery(*from, source.saved ? "qrySavedExplistByExperimentName" : "qryExplistByExperimentName", source);

  const auto& copy = queriesOf(type);
  long id = 0;
  dao::inTransaction(*programDb_, [&] {
    deleteCopy(type);
    auto heads = programDb_->OpenRecordset(copy.headQuery);
    heads->AddNew();
    copyFields(*sourceHead, *heads);
    (*heads)["experimentloc"] = com::Variant(source.owner.value_or(from->Name()));
    (*heads)["LastRunDate"] = com::Variant::fromDate(vb::Now());
    (*heads)[copy.flag] = com::Variant(true);
    (*heads)["IsDirty"] = com::Variant(false);
    (*heads)["explink"] = (*sourceHead)["ID"].Value();
    (*heads)["savedscannedscript"] = com::Variant(source.saved);
    (*heads)["allowtosave"] = com::Variant(source.saveable);
    id = (*heads)["ID"].Value().toLong();
    heads->Update();
    copyLines(*programDb_, *sourceLines, id);
  });
  return id;
}

long WorkingCopies::runCopy(CopyType from) {
  auto source = head(from);
  if (!source) throw std::runtime_error(std::string("There is no ") + queriesOf(from).name + " copy to run");
  long id = 0;
  dao::inTransaction(*programDb_, [&] {
    programDb_->QueryDefs("qryDelLastRun")->Execute();
    auto heads = programDb_->OpenRecordset("qryGetLastRun");
    heads->AddNew();
    copyFields(*source, *heads);
    id = (*heads)["ID"].Value().toLong();
    (*heads)["IsRunning"] = com::Variant(false);
    (*heads)["islast"] = com::Variant(true);
    (*heads)["isquick"] = com::Variant(false);
    heads->Update();
    auto lines = programDb_->QueryDefs("qryExplistByExperiment");
    lines->Parameters("eparm")->Value((*source)["ID"].Value());
    copyLines(*programDb_, *lines->OpenRecordset(), id);
  });
  return id;
}

void WorkingCopies::init() {
  if (count() > 1)
    deleteHeads([](dao::Recordset& row) { return !flagged(row, "IsRunning") && !flagged(row, "islast"); });
}

void WorkingCopies::clear() { programDb_->QueryDefs("qrydelLocal")->Execute(); }

void WorkingCopies::deleteCopy(CopyType type) {
  const char* flag = queriesOf(type).flag;
  deleteHeads([flag](dao::Recordset& row) { return flagged(row, flag); });
}

void WorkingCopies::keepNormalAsLastRun() {
  deleteHeads([](dao::Recordset& row) { return !flagged(row, "IsRunning") && flagged(row, "islast"); });
  auto heads = programDb_->OpenRecordset("qrytblExperiment");
  if (heads->Eof()) return;
  heads->Edit();
  (*heads)["IsRunning"] = com::Variant(false);
  (*heads)["islast"] = com::Variant(true);
  heads->Update();
}

std::optional<long> WorkingCopies::headId(CopyType type) const {
  auto found = head(type);
  if (!found) return std::nullopt;
  return (*found)["ID"].Value().toLong();
}

long WorkingCopies::count() const {
  auto heads = programDb_->OpenRecordset("qrytblExperiment");
  long n = 0;
  for (; !heads->Eof(); heads->MoveNext()) ++n;
  return n;
}

std::optional<com::Variant> WorkingCopies::headField(CopyType type, std::string_view field) const {
  auto found = head(type);
  if (!found) return std::nullopt;
  return (*found)[field].Value();
}

void WorkingCopies::markDirty(CopyType type, bool dirty) {
  auto found = head(type);
  if (!found) return;
  found->Edit();
  (*found)["IsDirty"] = com::Variant(dirty);
  found->Update();
}

std::optional<ScriptDetails> WorkingCopies::details(CopyType type, bool dataSetNames) const {
  auto found = head(type);
  if (!found) return std::nullopt;
  auto& row = *found;
  // A Null field fails here, as the copy's origin cannot be told without it.
  auto text = [&](std::string_view field) {
    auto value = row[field].Value();
    if (value.isNull()) throw std::runtime_error("The working copy has no " + std::string(field));
    return value.toString();
  };
  const bool saved = row["savedscannedscript"].Value().toBool();
  const bool fromDataSet = saved && dataSetNames;
  return ScriptDetails{text("experimentloc"), text(fromDataSet ? "cproject name" : "project name"),
                       text(fromDataSet ? "cexperiment name" : "experiment name"), saved ? "True" : "False"};
}

std::shared_ptr<dao::Recordset> WorkingCopies::head(CopyType type) const {
  auto heads = programDb_->OpenRecordset(queriesOf(type).headQuery);
  if (heads->Eof()) return nullptr;
  return heads;
}

void WorkingCopies::deleteHeads(const std::function<bool(dao::Recordset&)>& doomed) {
  auto heads = programDb_->OpenRecordset("qrytblExperiment");
  for (; !heads->Eof(); heads->MoveNext())
    if (doomed(*heads)) heads->Delete();
}

}  // namespace vornscript
