/*
 * Runs a script by walking its database rows one at a time, with each row's funcType choosing the
 * action. StartRun checks the names, copies the run's details into the state and the viewer, and
 * calls RunScan, which opens the rows, gives them to a Walk and reports the outcome in the status
 * line. The walk ends when the rows run out, a stop is requested or a position table ends it.
 * Acquisition rows start their work elsewhere, and the walk waits for AcquisitionActive to drop.
 * The state is shared with the run controls, which is how a stop or an abort reaches the walk.
 */
#include "vornrun/RunEngine.h"

#include "FieldText.h"
#include "com/ComError.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Parameter.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "ui/DialogService.h"
#include "ui/NoCase.h"
#include "vb/Conversions.h"
#include "vb/Strings.h"
#include "vornrun/EtchRow.h"
#include "vornrun/RowWords.h"

namespace vornrun {
namespace {

// A row has the captions O1 to O20 and the values OV1 to OV20.
constexpr int kOptions = 20;

// Pairs a row's funcType with the text shown in the status line while it runs.
struct AcquisitionRow {
  const char* funcType;
  const char* status;
};

const AcquisitionRow kAcquisitionRows[] = {
    {"IOcontrol", "IO Control"}, {"Unscanned", "Unscanned"},         {"Scanned", "Scanned"}, {"Survey", "Survey"},
    {"ResHi", "ResHi"},          {"Depth Profile", "Depth Profile"}, {"HiSen", "HiSen"},
};

}  // namespace

// One interpreter call: its row set, loop records and etch state.
class RunEngine::Walk {
 public:
  Walk(RunEngine& engine, std::shared_ptr<dao::Recordset> rows, bool reinterant)
      : engine_(engine),
        run_(engine.run_),
        rs_(std::move(rows)),
        reinterant_(reinterant),
        etch_(engine.run_, engine.routines_) {}

  // Walks from the current row; false when a position table ended the walk early.
  void walk(bool runOneLine) {
    auto& state = run_.state;
    // The stop flag is tested here between rows; it does not cut short a row that is running.
    while (!rs_->Eof() && !state.StopRunRequested) {
      // Tested for each row, because an abort releases the instrument in the middle of a walk.
      if (!run_.instrument.spectrometer) engine_.routines_.InitSpectrometer();
      // The requery brings in changes saved to the script since the last row, so a row runs with
      // its current values.
      reread(*rs_);
      fillOptions();
      if (!runRow()) return;
      // Keeps the position the row left behind. After a loop has jumped to its label, MoveNext
      // therefore steps to the row after the label.
      reread(*rs_);
      rs_->MoveNext();
      // Goes back to the Eof test, which ends the walk.
      if (rs_->Eof()) continue;
      if (runOneLine) return;
      // A stopped walk runs no further row: the grid keeps the row that ran.
      if (state.StopRunRequested) continue;
      // The grid follows only while the window shows the experiment this row belongs to.
      if (ui::equalNoCase(fieldText(*rs_, "experiment name"), run_.window.Experimentname()))
        run_.window.showGridRow(rs_->AbsolutePosition());
    }
  }

 private:
  struct LoopRecord {
    long RecID;
    long Count;
  };

  void fillOptions() {
    // One slot more than there are options, so the index equals the option's number and slot 0
    // stays empty.
    captions_.assign(kOptions + 1, {});
    values_.assign(kOptions + 1, {});
    for (int i = 1; i <= kOptions; ++i) {
      captions_[i] = fieldText(*rs_, "O" + std::to_string(i));
      values_[i] = fieldText(*rs_, "OV" + std::to_string(i));
    }
  }

  // True lets the walk go on to the next row. Only a PT M row can give false.
  bool runRow() {
    const std::string type = fieldText(*rs_, "funcType");
    auto& window = run_.window;
    for (const auto& row : kAcquisitionRows)
      if (ui::equalNoCase(type, row.funcType)) {
        window.setStatusText(2, row.status);
        engine_.runners_.acquire(row.funcType, *rs_, captions_, values_);
        // An IOcontrol row is not waited for. The others hold the walk here, with events still
        // served, until the acquisition ends or is aborted.
        if (std::string(row.funcType) != "IOcontrol") run_.waitWhile([this] { return run_.state.AcquisitionActive; });
        return true;
      }
    if (ui::equalNoCase(type, "iosystem")) return systemRow(), true;
    if (ui::equalNoCase(type, "Etch")) {
      // The etch gets a function that reads OV1 from the database again, so it can take up a time
      // changed while it runs.
      etch_.run(values_[1], values_[2], [this] {
        reread(*rs_);
        return fieldText(*rs_, "OV1");
      });
      return true;
    }
    if (ui::equalNoCase(type, "Neutralizer")) return neutralizer(), true;
    if (ui::equalNoCase(type, "Label")) return window.setStatusText(2, "label"), true;
    if (ui::equalNoCase(type, "XPause")) {
      window.setStatusText(2, "Pause");
      ui::msgBox("The script has executed a pause instruction.");
      return true;
    }
    // A reinterant walk passes over PT M rows, so a position table can't start another from
    // within. Otherwise the answer of positionTable decides whether the walk goes on.
    if (ui::equalNoCase(type, "PT M")) return reinterant_ || engine_.runners_.positionTable(*rs_, captions_, values_);
    if (ui::equalNoCase(type, "BLoop")) return loop(), true;
    // An unknown funcType is passed over without an error.
    return true;
  }

  void systemRow() {
    run_.window.setStatusText(2, "System");
    auto& in = run_.instrument;
    // The three settings are independent of each other, and an empty or unknown word leaves its
    // setting untouched.
    const std::string aperture = vb::UCase(values_[1]), xray = vb::UCase(values_[2]), interlock = vb::UCase(values_[3]);
    if (aperture == "OFF" || aperture == "NONE" || aperture == "0")
      COM_CHECK(in.aperture().put_Aperture(ApNone));
    else if (aperture == "BOTH" || aperture == "1")
      COM_CHECK(in.aperture().put_Aperture(ApBothEngaged));
    else if (aperture == "FIXED" || aperture == "ONE" || aperture == "2")
      COM_CHECK(in.aperture().put_Aperture(ApOneEngaged));
    if (xray == "STANDBY" || xray == "STAND-BY")
      COM_CHECK(in.xraySource().put_XRayActive(VARIANT_FALSE));
    else if (xray == "OPERATE")
      COM_CHECK(in.xraySource().put_XRayActive(VARIANT_TRUE));
    if (interlock == "OFF")
      COM_CHECK(in.interlock().put_InterlockOn(VARIANT_FALSE));
    else if (interlock == "ON")
      COM_CHECK(in.interlock().put_InterlockOn(VARIANT_TRUE));
  }

  void neutralizer() {
    run_.window.setStatusText(2, "Neutralizer");
    auto& in = run_.instrument;
    const std::string value = vb::UCase(values_[1]);
    if (value == "OFF" || value == "FALSE")
      COM_CHECK(in.floodGun().put_GunOn(VARIANT_FALSE));
    else if (value == "ON" || value == "CONTINOUS")
      COM_CHECK(in.floodGun().put_GunOn(VARIANT_TRUE));
    in.floodgun = nullptr;
  }

  // Every BLoop row keeps its own count of the passes made.
  void loop() {
    run_.window.setStatusText(2, "BLoop");
    const auto count = loopCountOf(values_[2]);
    // Without a COUNT( the row does not loop, and the walk simply goes on.
    if (!count) return;
    const long n = *count;
    const long id = rs_->Fields("ID")->Value().toLong();
    auto record = std::find_if(loops_.begin(), loops_.end(), [&](const LoopRecord& r) { return r.RecID == id; });
    // The rows above have run once when the BLoop row is first reached, so the count starts at 1.
    // With COUNT(3) the first visit raises it to 2 and jumps, the second raises it to 3 and jumps,
    // and the third finds 4 > 3 and goes on: three passes in all.
    if (record == loops_.end()) record = loops_.insert(loops_.end(), {id, 1});
    if (record->Count + 1 > n) return;
    ++record->Count;
    const long ordinal = rs_->AbsolutePosition();
    // The jump is just a move of the row set onto the label's row. A search without a match may
    // lose the current row, so the position is put back and the walk continues after the BLoop
    // row.
    rs_->FindFirst("funcType = ? AND ov1 = ?", {com::Variant("label"), com::Variant(values_[1])});
    if (!rs_->NoMatch()) return;
    rs_->AbsolutePosition(ordinal);
    ui::msgBox("Could not find label " + values_[1]);
  }

  RunEngine& engine_;
  RunContext& run_;
  std::shared_ptr<dao::Recordset> rs_;
  bool reinterant_;
  EtchRow etch_;
  // Lives as long as this walk, so a new run starts counting afresh.
  std::vector<LoopRecord> loops_;
  std::vector<std::string> captions_, values_;
};

RunEngine::RunEngine(RunPorts ports, RowRunners& runners, RunContext& run, InstrumentRoutines& routines)
    : ports_(ports), runners_(runners), run_(run), routines_(routines) {}

void RunEngine::RunScan(dao::Database& db, const std::string& pname, const std::string& sName, long frec,
                        bool reinterant, bool RunOneLine, long head) {
  auto& state = run_.state;
  auto& window = ports_.window;
  state.ScriptRunning = true;
  state.ActiveRecipeName = sName;
  // A reinterant call keeps the failure text, so the status line can still show a failure from
  // before it.
  if (!reinterant) state.AccumulationFailure.clear();
  try {
    // With head 0 the rows are chosen by the two names alone; any other value also demands that
    // experimentlink.
    auto query = head ? db.CreateQueryDef("", "SELECT * FROM qrytblexplistandname WHERE experimentlink = [head]")
                      : db.QueryDefs("qrytblexplistandname");
    query->Parameters("pname")->Value(com::Variant(pname));
    query->Parameters("sName")->Value(com::Variant(sName));
    if (head) query->Parameters("head")->Value(com::Variant(head));
    auto rows = query->OpenRecordset(dao::dbOpenDynaset);
    if (rows->Eof()) {
      ui::msgBox("A script with the name " + sName + " cound not be found.  Aborting run.");
      // The stop flag also ends an outer walk that made this call.
      state.StopRunRequested = true;
      state.ScriptRunning = false;
      return;
    }
    window.setStatusText(1, "Running");
    // Positions count from 0, so 0 needs no move: the rows open on the first one.
    if (frec > 0) rows->AbsolutePosition(frec);
    Walk(*this, rows, reinterant).walk(RunOneLine);

    window.setStatusText(1, state.AccumulationFailure.empty() ? "Idle" : state.AccumulationFailure);
    window.setStatusText(2, "");
    window.setStatusText(3, "");
    state.ScriptRunning = false;
    // After a reinterant call the outer walk is still running, so only the outermost call reports
    // completion here.
    if (!reinterant) window.stateEngine("ScanComplete");
    auto& document = ports_.document;
    // An id of -1 means the document has no script copy yet. The new id is stored and saved with
    // the document, so later runs for it skip this step.
    if (document.scriptCopyId() == -1) {
      const long id =
          ports_.script.AddScriptcopy(ports_.databases.ProgramDb->Name(), pname, sName, document.defaultDataDir(),
                                      document.projectName(), document.expName(), document.expDesc());
      document.scriptCopyId(id);
      ports_.viewer.saveCDocInPlace();
    }
    window.fillList();
    if (!reinterant) window.selectAppendchk(1);
  } catch (const std::exception& error) {
    window.setStatusText(1, "Idle");
    window.setStatusText(2, "");
    // With LastPositionEntry set, the error ends the run without a message. The flag is cleared
    // afterwards, so the next error is shown again. In both cases the error stops here and does
    // not reach the caller.
    if (!state.LastPositionEntry)
      ui::msgBox("An error occured while trying to execute the current script.  The error was " + errorText(error));
    state.LastPositionEntry = false;
    state.ScriptRunning = false;
    window.stateEngine("ScanComplete");
    if (!reinterant) window.selectAppendchk(1);
  }
}

void RunEngine::StartRun(short mode) {
  auto& document = ports_.document;
  auto& state = run_.state;
  auto& viewer = ports_.viewer;
  if (document.projectName().empty() || document.expName().empty()) {
    ui::msgBox(
        "You must enter both an Project name and an Experiment name before using this funciton.  Action aborted.");
    return;
  }
  state.RunProjectName = vb::Trim(document.projectName());
  state.RunExperimentName = vb::Trim(document.expName());
  state.RunRecipeName = ports_.window.Experimentname();
  state.RunComment = document.expDesc();
  ports_.script.recordLastExp(state.RunProjectName, state.RunExperimentName, state.RunComment);
  state.RunOperator = ports_.window.UserTxt();
  viewer.noHeader(com::Variant(true));
  viewer.dbPath(ports_.databases.CurrentProjectDbPath);
  viewer.docPrefix("RAW");
  viewer.project(com::Variant(state.RunProjectName));
  viewer.experiment(com::Variant(state.RunExperimentName));
  viewer.user(com::Variant(state.RunOperator));
  viewer.Recipe(com::Variant(state.RunRecipeName));
  // A stop left over from an earlier run would end the walk before its first row.
  state.StopRunRequested = false;

  auto& programDb = *ports_.databases.ProgramDb;
  auto lastRun = programDb.OpenRecordset("qrygetlastrun", dao::dbOpenSnapshot);
  if (lastRun->Eof()) {
    ui::msgBox("No script is in use.");
    return;
  }
  long first = 0;
  bool oneLine = false;
  // Mode 0 runs the script from its first row, 1 runs only the row chosen in the grid, and 2 runs
  // from that row to the end. Other modes leave without running anything.
  switch (mode) {
    case 0: ports_.window.showGridRow(0); break;
    case 1:
      first = ports_.window.gridPosition();
      oneLine = true;
      break;
    case 2: first = ports_.window.gridPosition(); break;
    default: return;
  }
  // The script's names come from the last-run record and not from the window; its ID goes along as
  // head to narrow the rows.
  RunScan(programDb, fieldText(*lastRun, "project name"), fieldText(*lastRun, "experiment name"), first, false, oneLine,
          (*lastRun)["ID"].Value().toLong());
}

}  // namespace vornrun
