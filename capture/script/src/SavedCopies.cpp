/*
 * Copies the last run of a named script from the program database into a data file and returns the
 * ID of the new head row. The source row is looked up before the data file is opened, so names
 * without a match return 0 and write nothing. Head and lines go in under one transaction, so a
 * failure leaves neither behind. Any standard exception on the way leaves as a single error,
 * number 10509.
 */
#include "vornscript/SavedCopies.h"

#include "ScriptRows.h"
#include "com/ComError.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Parameter.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"

namespace vornscript {
namespace {

std::string errorText(const std::exception& e) {
  if (const auto* com = dynamic_cast<const com::ComError*>(&e)) return com->description();
  return e.what();
}

long storeCopy(const std::string& programPath, const std::string& project, const std::string& experiment,
               const std::string& dataPath, const DataSet& dataSet) {
  auto programDb = dao::DBEngine::instance().OpenDatabase(programPath, false, true);
  // The names travel as parameters, so a quote in a project name cannot end the SQL text early.
  auto named = programDb->CreateQueryDef("",
                                         "PARAMETERS pparm Text(255), eparm Text(255); SELECT * FROM qryGetLastRun "
                                         "WHERE [project name] = [pparm] AND [experiment name] = [eparm]");
  named->Parameters("pparm")->Value(com::Variant(project));
  named->Parameters("eparm")->Value(com::Variant(experiment));
  auto copy = named->OpenRecordset();
  if (copy->Eof()) return 0;

  auto dataDb = rows::openForWriting(dataPath);
  long id = 0;
  dao::inTransaction(*dataDb, [&] {
    auto heads = dataDb->OpenRecordset("qrytblsavedExperimentOnly");
    heads->AddNew();
    rows::copyFields(*copy, *heads, rows::Partner::OfEachWritten);
    // Comes after copyFields, so the data set's names replace whatever the source head held in
    // those fields.
    rows::writeDataSet(*heads, dataSet);
    // Read before Update, while the new row is still the current one.
    id = (*heads)["ID"].Value().toLong();
    heads->Update();
    auto lines = programDb->QueryDefs("qryExplistByExperiment");
    // The lines are selected by the source head's ID but linked to the new one: with source 7 and
    // new head 42, the lines of 7 are stored under 42.
    lines->Parameters("eparm")->Value((*copy)["ID"].Value());
    rows::copyLines(*lines->OpenRecordset(), *dataDb->OpenRecordset("qrytblsavedexplist"), id,
                    rows::Partner::OfEachWritten);
  });
  return id;
}

}  // namespace

long addScriptCopy(const std::string& programPath, const std::string& project, const std::string& experiment,
                   const std::string& dataPath, const DataSet& dataSet) {
  try {
    return storeCopy(programPath, project, experiment, dataPath, dataSet);
  } catch (const std::exception& e) {
    throw com::vbError(10509, "Plotwise",
                       "An error occured trying to add a script copy.  The error was:" + errorText(e));
  }
}

}  // namespace vornscript
