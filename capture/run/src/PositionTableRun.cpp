/*
 * Runs a row that refers to a position table: for each listed position it opens a document, moves
 * the stage and runs the position's recipe. positionTable sets the outer Last Run aside and hands
 * the row to a Walk, which reads the positions into memory, expands the list with PositionListWalk
 * and takes the numbers in turn. Each recipe goes back through the interpreter, so a script runs
 * inside the script that holds the row. The position number, its label and the limit texts live in
 * the owner, where ReportMotorLimits builds on them from one position to the next.
 */
#include "vornrun/PositionTableRun.h"

#include <vector>

#include "FieldText.h"
#include "com/ComError.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Parameter.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "ui/DialogService.h"
#include "ui/Events.h"
#include "ui/Forms.h"
#include "ui/NoCase.h"
#include "vb/Conversions.h"
#include "vb/Strings.h"
#include "vorncore/RowOptions.h"
#include "vornrun/PositionListWalk.h"
#include "vornrun/RowWords.h"

namespace vornrun {
namespace {

const std::string kCrLf = "\r\n";
constexpr LONG kWaitTimedOut = 258;
constexpr long kWaitLimitMs = 15000;
constexpr LONG kWaitSliceMs = 200;

// What the row does with one of the X, Y and Z axes.
struct Axis {
  char letter;
  TxMotorID id;
  bool (RunWindowPort::*installed)() const;
  HRESULT (ITarnexMotorControl::*available)(VARIANT_BOOL*);
  HRESULT (ITarnexMotorControl::*putSystem)(TxMotorMeasurementSystem);
  HRESULT (ITarnexMotorControl::*position)(double*);
  HRESULT (ITarnexMotorControl::*move)(double, LONG*);
  HRESULT (ITarnexMotorControl::*state)(TxMotorState*);
  const char* systemField;
  const char* target;
};

// The member pointers let the same steps run for X, Y and Z. R is handled separately, because its
// move call takes a direction and its position is compared with another rounding.
const Axis kAxes[] = {
    {'X', IDMotorX, &RunWindowPort::AxisXInstalled, &ITarnexMotorControl::get_MotorXAvailable,
     &ITarnexMotorControl::put_MotorXMS, &ITarnexMotorControl::get_X, &ITarnexMotorControl::MoveX,
     &ITarnexMotorControl::get_MotorXState, "Xms", "x"},
    {'Y', IDMotorY, &RunWindowPort::AxisYInstalled, &ITarnexMotorControl::get_MotorYAvailable,
     &ITarnexMotorControl::put_MotorYMS, &ITarnexMotorControl::get_Y, &ITarnexMotorControl::MoveY,
     &ITarnexMotorControl::get_MotorYState, "Yms", "y"},
    {'Z', IDMotorZ, &RunWindowPort::AxisZInstalled, &ITarnexMotorControl::get_MotorZAvailable,
     &ITarnexMotorControl::put_MotorZMS, &ITarnexMotorControl::get_Z, &ITarnexMotorControl::MoveZ,
     &ITarnexMotorControl::get_MotorZState, "Zms", "Z"},
};

bool flag(ITarnexMotorControl& motors, HRESULT (ITarnexMotorControl::*get)(VARIANT_BOOL*)) {
  VARIANT_BOOL value = VARIANT_FALSE;
  COM_CHECK((motors.*get)(&value));
  return value != VARIANT_FALSE;
}

double reading(ITarnexMotorControl& motors, HRESULT (ITarnexMotorControl::*get)(double*)) {
  double value = 0;
  COM_CHECK((motors.*get)(&value));
  // Keeps three decimals: 12.34567 becomes 12346 and then 12.346.
  return vb::Round(value * 1000) / 1000;
}

// A field that must hold text; Null cannot be read as text.
std::string required(const com::Variant& value, const std::string& field) {
  if (value.isNull()) throw std::invalid_argument("The position's " + field + " is empty.");
  // Unlike Null, an Empty value is accepted and reads as an empty string.
  return value.isEmpty() ? std::string() : value.toString();
}

// The axis is configured and the motor control has it.
bool axisInUse(RunWindowPort& window, ITarnexMotorControl& motors, const Axis& axis) {
  // The configuration is asked first, so the motor control is not queried for an axis that is not
  // installed.
  return (window.*axis.installed)() && flag(motors, axis.available);
}

// Throws when the axis stopped on a stall or a drive fault.
void checkStopped(ITarnexMotorControl& motors, HRESULT (ITarnexMotorControl::*get)(TxMotorState*), char letter) {
  TxMotorState state = MotorIdle;
  COM_CHECK((motors.*get)(&state));
  if (state == MotorInErrorState)
    throw std::runtime_error(std::string("The ") + letter + " motor stopped on an error (a stall or a drive fault).");
}

// The stage's limit switches of one axis: clockwise and counter-clockwise, current move.
std::pair<bool, bool> limitFlags(ITarnexMotorControl& motors, TxMotorID id) {
  VARIANT_BOOL cwLast = VARIANT_FALSE, ccwLast = VARIANT_FALSE, cw = VARIANT_FALSE, ccw = VARIANT_FALSE;
  COM_CHECK(motors.QueryLimitSwitch(id, &cwLast, &ccwLast, &cw, &ccw));
  return {cw != VARIANT_FALSE, ccw != VARIANT_FALSE};
}

// The outer run's Last Run copy, set aside while positions load theirs, and restored with
// the positions' copy deleted.
class LastRunAside {
 public:
  // Remembers whether the head experiment carries the Last Run mark and then clears it. An ID that
  // is not found counts as unmarked.
  LastRunAside(dao::Database& programDb, long head) : db_(programDb), head_(head) {
    auto query = db_.CreateQueryDef("", "SELECT islast FROM tblExperiment WHERE ID = [head]");
    query->Parameters("head")->Value(com::Variant(head_));
    auto found = query->OpenRecordset(dao::dbOpenSnapshot);
    wasLast_ = !found->Eof() && found->Fields("islast")->Value().toBool();
    mark(false);
  }
  ~LastRunAside() {
    // Errors are shown and not passed on, because an exception leaving a destructor would end the
    // program. The delete spares the head's own row, whose mark is then put back as it was.
    try {
      auto drop = db_.CreateQueryDef("", "DELETE FROM tblExperiment WHERE islast = True AND ID <> [head]");
      drop->Parameters("head")->Value(com::Variant(head_));
      drop->Execute();
      mark(wasLast_);
    } catch (const std::exception& error) { ui::msgBox("Error in restoring the Last Run script: " + errorText(error)); }
  }

 private:
  void mark(bool last) {
    auto update = db_.CreateQueryDef("", "UPDATE tblExperiment SET islast = [last] WHERE ID = [head]");
    update->Parameters("last")->Value(com::Variant(last));
    update->Parameters("head")->Value(com::Variant(head_));
    update->Execute();
  }

  dao::Database& db_;
  long head_;
  bool wasLast_ = false;
};

}  // namespace

// One row of the position table. The targets are x, y, Z and r in that order: moveStage indexes
// them with an axis's motor id and takes R from slot 3, so the order has to match those ids.
struct PositionTableRun::Position {
  long sort;
  com::Variant description, recipe;
  com::Variant targets[4];
};

// One "PT M" row: its table, list and positions.
class PositionTableRun::Walk {
 public:
  Walk(PositionTableRun& owner, std::string table, std::string scriptName)
      : owner_(owner),
        run_(owner.run_.rowRun()),
        ports_(owner.ports_),
        table_(std::move(table)),
        scriptName_(std::move(scriptName)) {}

  // False ends the walk of the interpreter.
  bool run(const std::string& funcType, const std::vector<std::string>& captions,
           const std::vector<std::string>& values) {
    auto& db = *ports_.databases.CurrentProjectDb;
    auto header = db.QueryDefs("qrytbltemplate");
    header->Parameters("tparm")->Value(com::Variant(funcType));
    header->Parameters("nparm")->Value(com::Variant(table_));
    auto head = header->OpenRecordset(dao::dbOpenSnapshot);
    // A missing header stops the script and ends the walk with false, while motion that is not
    // installed is signalled by an exception further down.
    if (head->Eof()) {
      ui::msgBox("Template with name " + table_ + " could not be found.  This script will terminate.");
      run_.stopScript();
      return false;
    }
    if (!run_.window().MotionInstalled()) {
      ui::msgBox("Motors are not enabled.  Use Motion Control Panel to Enable Motors." + kCrLf +
                 "Motion Control Panel may be closed if it is closed with the" + kCrLf +
                 "Motor Enable button Green.  The Joystick Enable may be set to" + kCrLf +
                 "Red which will eliminate accidental movements of the stage.");
      throw ScriptStopped();
    }
    // Called for its effect. setSystems swallows exceptions, so a failure to get the motor control
    // has to surface here.
    run_.instrument().motors();
    // Starts a new report, so that limits noted for an earlier table are not listed again.
    owner_.ReportMotorLimits(true, true);
    setSystems(*head);

    readPositions();
    if (positions_.empty()) return true;
    const short recipe = vorncore::GetParmIndex(captions, "Recipe");
    const short list = vorncore::GetParmIndex(captions, "Positions");
    // An index of 0 means that the caption was not found, so neither column may be the first one.
    for (auto [index, key] : {std::pair{recipe, "Recipe"}, std::pair{list, "Positions"}})
      if (index == 0)
        throw com::vbError(
            10010, "PT M",
            std::string("PT M, Could not find ") + key + " Key in Position table header.  Action aborted.");
    // A row with a Recipe value of its own ends here, before a document is opened or the stage is
    // moved.
    if (!values[recipe].empty()) return true;
    // Taken before the loop because openDocument renames the document. From "Run" the names become
    // Run:POS1 and Run:POS2; read inside the loop, the second would be Run:POS1:POS2.
    base_ = vb::Trim(ports_.document.expName());
    run_.lastPositionEntry(false);
    PositionListWalk walk(positionList(values[list]));
    while (auto entry = walk.next()) {
      // A single number has equal ends and runs once; a range written downwards, such as 5-3, runs
      // nothing.
      for (long n = entry->first; n <= entry->last; ++n)
        if (!runPosition(n)) return false;
      // After the last position ran, so that its failures are still reported.
      if (entry->lastEntry) run_.lastPositionEntry(true);
    }
    return true;
  }

 private:
  bool inUse(ITarnexMotorControl& motors, const Axis& axis) { return axisInUse(run_.window(), motors, axis); }
  bool rInUse(ITarnexMotorControl& motors) {
    return run_.window().AxisRInstalled() && flag(motors, &ITarnexMotorControl::get_MotorRAvailable);
  }

  void setSystems(dao::Recordset& head) {
    auto& in = run_.instrument();
    // Trouble here does not stop the row: an unknown system is shown and its axis is left as it
    // is, while an exception skips the axes still to come. The handles are released in both cases.
    try {
      auto& motors = in.motors();
      if (rInUse(motors)) {
        if (const auto system = rSystemOf(fieldText(head, "RMS")))
          COM_CHECK(motors.put_MotorRMS(*system));
        else
          ui::msgBox("Motor R Measurment System is invalid.  ");
      }
      for (const auto& axis : kAxes) {
        if (!inUse(motors, axis)) continue;
        if (const auto system = axisSystemOf(fieldText(head, axis.systemField)))
          COM_CHECK((motors.*axis.putSystem)(*system));
        else
          ui::msgBox(std::string("Motor ") + axis.letter + " Measurement System is invalid.  ");
      }
    } catch (const std::exception&) {}
    in.glb_Motors = nullptr;
    in.glb_IPMotors = nullptr;
  }

  void readPositions() {
    // The rows are copied before a recipe runs, so the walk needs no open recordset while the
    // nested scripts work with the database.
    auto query = ports_.databases.CurrentProjectDb->QueryDefs("qrytblpositiontabls");
    query->Parameters("tparm")->Value(com::Variant(table_));
    auto rows = query->OpenRecordset(dao::dbOpenSnapshot);
    for (; !rows->Eof(); rows->MoveNext())
      positions_.push_back({(*rows)["Sort"].Value().toLong(),
                            (*rows)["position"].Value(),
                            (*rows)["Recipe"].Value(),
                            {(*rows)["x"].Value(), (*rows)["y"].Value(), (*rows)["Z"].Value(), (*rows)["r"].Value()}});
  }

  // "ALL" or blank: every row's Sort, in the table's order.
  std::string positionList(const std::string& value) const {
    if (!vb::Trim(value).empty() && !ui::equalNoCase(vb::Trim(value), "ALL")) return value;
    std::string all;
    // Sort values 10 and 20 give "10,20,"; PositionListWalk accepts the comma at the end.
    for (const auto& position : positions_) all += std::to_string(position.sort) + ",";
    return all;
  }

  // False when a stop was requested during the position's recipe.
  bool runPosition(long n) {
    // Set before the stage moves, because moveStage names this number in its failure message.
    owner_.PositionNumber = n;
    // If several rows share a Sort value, the first in the table's order is used.
    auto found = std::find_if(positions_.begin(), positions_.end(), [n](const Position& p) { return p.sort == n; });
    if (found == positions_.end()) {
      ui::msgBox("Line number " + std::to_string(n) + " does not exist in position table " + table_ +
                 ".  This line will be skipped.");
      return true;
    }
    const Position& position = *found;
    // The document comes before the move, so a position that cannot be reached still has its
    // document and lacks just the recipe's data.
    openDocument(position);
    if (!moveStage(position)) return true;
    const std::string recipe = required(position.recipe, "Recipe");
    if (recipe.empty()) {
      ui::msgBox("The Recipe name is missing from " + scriptName_ + ".  It is being skipped.");
      return true;
    }
    const auto colon = recipe.find(':');
    if (colon == std::string::npos)
      throw std::invalid_argument("The recipe \"" + recipe + "\" of position " + std::to_string(n) +
                                  " names no project (project:recipe).");
    // The first colon divides: "A:B:C" is project A and recipe "B:C". The recipe name is cut to
    // 100 characters.
    const std::string project = recipe.substr(0, colon);
    const std::string name = vb::Left(recipe.substr(colon + 1), 100);
    auto& databases = ports_.databases;
    ports_.script.loadScriptType(databases.CurrentProjectDbPath, project, name, "Last Run", false);
    owner_.run_.interpreter().RunScan(*databases.CurrentProjectDb, project, name, 0, true, false);
    run_.scriptRunsOn();
    // Read after the recipe has run, so that a stop requested during it leaves out the remaining
    // positions.
    return !run_.state().StopRunRequested;
  }

  void openDocument(const Position& position) {
    auto& document = ports_.document;
    // The project is read before a document is loaded or made and is written back afterwards, so
    // that the position stays in the project of the outer run.
    const std::string project = vb::Trim(document.projectName());
    const std::string dataDir = document.defaultDataDir();
    const std::string description = required(position.description, "position");
    owner_.PositionLabel = "POS" + std::to_string(position.sort);
    const std::string name = base_ + ":" + owner_.PositionLabel;
    // A value of 0 means append: the position's document is loaded if there is one. With any other
    // value the document of that name is deleted and begun anew.
    const bool append = run_.window().Appendchk() == 0;
    // Append on a position without a document starts one of its name.
    if (!append || !document.loadDoc(dataDir, project, name, description)) {
      if (!append) document.killAnExperiment(dataDir, project, name);
      document.newDoc(dataDir, project, name, description);
    }
    document.projectName(project);
    document.expName(name);
    document.expDesc(description);
  }

  // False, with the reason shown, when the stage could not be moved: the recipe is skipped.
  bool moveStage(const Position& position) {
    auto& in = run_.instrument();
    try {
      auto& motors = in.motors();
      run_.window().notices().showMoving();
      if (rInUse(motors)) {
        const double current = vb::Round(reading(motors, &ITarnexMotorControl::get_R), 1);
        const auto& r = position.targets[3];
        LONG estimate = 0;
        // A blank R leaves that motor where it is, whereas a blank X, Y or Z is an error below.
        // The current angle is rounded to one decimal, so at 45.04 a target of 45 starts no move.
        if (!r.isNull() && !r.isEmpty() && r.toDouble() != current)
          COM_CHECK(motors.MoveR(r.toDouble(), DirShortest, &estimate));
      }
      for (const auto& axis : kAxes) {
        if (!inUse(motors, axis)) continue;
        const auto [cw, ccw] = limitFlags(motors, axis.id);
        const auto& target = position.targets[axis.id];
        if (target.isNull() || target.isEmpty())
          throw std::invalid_argument(std::string("The position has no ") + axis.letter + " coordinate.");
        // Rounded to whole units: from 10.0 to 10.4 the distance is 0 and the axis stays.
        const double d = vb::Round(target.toDouble() - reading(motors, axis.position));
        LONG estimate = 0;
        // An active counter-clockwise switch blocks moves in the plus direction and a clockwise
        // one those in the minus direction, while moves the other way remain possible. A blocked
        // move raises no error; the limit shows up in the report.
        if (d != 0 && !(d > 0 && ccw) && !(d < 0 && cw)) COM_CHECK((motors.*axis.move)(target.toDouble(), &estimate));
      }
      // The moves are started one after another and waited for together. The error states are read
      // afterwards, when a stall during the move can show.
      waitForMotors(motors);
      if (rInUse(motors)) checkStopped(motors, &ITarnexMotorControl::get_MotorRState, 'R');
      for (const auto& axis : kAxes)
        if (inUse(motors, axis)) checkStopped(motors, axis.state, axis.letter);
      owner_.ReportMotorLimits(false, false);
    } catch (const std::exception& error) {
      // The failure stays with this position: the handles are released, and false makes
      // runPosition skip the recipe and go on with the next number.
      in.glb_Motors = nullptr;
      in.glb_IPMotors = nullptr;
      ui::msgBox("The stage could not be moved to position " + std::to_string(owner_.PositionNumber) + ": " +
                 errorText(error) + "  Its recipe is skipped.");
      return false;
    }
    in.glb_Motors = nullptr;
    in.glb_IPMotors = nullptr;
    return true;
  }

  void waitForMotors(ITarnexMotorControl& motors) {
    // Waiting in slices of 200 ms lets UI events be handled in between. Counting from 0 to 15000
    // allows 76 slices, about 15.2 s. After that a message is shown and the method returns
    // normally, so the caller still checks each motor's state.
    for (long waited = 0; waited <= kWaitLimitMs; waited += kWaitSliceMs) {
      LONG result = 0;
      COM_CHECK(motors.WaitForAllMotors(kWaitSliceMs, &result));
      ui::doEvents();
      if (result != kWaitTimedOut) return;
    }
    ui::msgBox(
        "The motor time out setting was exceeded.  This might mean that a motor error has occured. The motors may "
        "not have reached the location you specified.");
  }

  PositionTableRun& owner_;
  RowRun run_;
  RunPorts& ports_;
  std::string table_, scriptName_, base_;
  std::vector<Position> positions_;
};

PositionTableRun::PositionTableRun(RunSession& run, RunPorts ports, RowRunners& others)
    : run_(run), ports_(ports), others_(others) {}

void PositionTableRun::acquire(const std::string& funcType, dao::Recordset& row,
                               const std::vector<std::string>& captions, const std::vector<std::string>& values) {
  // No acquisition is done here; the row goes unchanged to the runners given at construction.
  others_.acquire(funcType, row, captions, values);
}

bool PositionTableRun::positionTable(dao::Recordset& row, const std::vector<std::string>& captions,
                                     const std::vector<std::string>& values) {
  // Declared before the walk so that it is destroyed after it, on a return as well as on an
  // exception, and the Last Run mark comes back either way.
  LastRunAside aside(*ports_.databases.ProgramDb, row["experimentlink"].Value().toLong());
  return Walk(*this, fieldText(row, "funcName"), run_.state().ActiveRecipeName)
      .run(fieldText(row, "funcType"), captions, values);
}

void PositionTableRun::ReportMotorLimits(bool clearAxes, bool clearReport) {
  // Cleared before the motors are asked, so that old texts are gone even if that call throws.
  if (clearAxes) LimitAxes.clear();
  if (clearReport) LimitReport.clear();
  const RowRun run = run_.rowRun();
  auto& motors = run.instrument().motors();
  std::string axes;
  for (const auto& axis : kAxes) {
    if (!axisInUse(run.window(), motors, axis)) continue;
    const auto [cw, ccw] = limitFlags(motors, axis.id);
    if (cw || ccw) axes += axis.letter;
  }
  // LimitAxes describes this call alone, while LimitReport grows by one line for each call that
  // finds a limit: POS3 with X and Z active adds "POS3    XZ".
  LimitAxes = axes;
  // Without an active limit nothing is shown, even when the report holds lines from earlier
  // positions.
  if (LimitAxes.empty()) return;
  LimitReport += PositionLabel + "    " + LimitAxes + kCrLf;
  run.window().notices().showLimitReport(
      "The following limits were reached during the experiment.  Check the data for these positions."
      "  Use the Joystick to move the stage away from all limits before attempting to use the Motion control panel "
      "or PT M table." +
      kCrLf + kCrLf + LimitReport);
}

}  // namespace vornrun
