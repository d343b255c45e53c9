#pragma once
// The acquisition rows on the real controller over the simulated boards: rows made with their
// captions and values, the viewer making a real spectrum for each NewSpectrum.
#include <utility>
#include <vector>

#include "RunFixture.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "registry/Key.h"
#include "ui/Forms.h"
#include "vornrun/AcquisitionRows.h"

namespace vornrun::test {

using Options = std::vector<std::pair<const char*, const char*>>;

class AcquisitionTest : public RunTest {
 protected:
  AcquisitionTest() {
    EXPECT_EQ(com::registerServerLibrary(SPECTREL_LIBRARY), S_OK);
    viewer.makeSpectrum = [] { return com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset"); };
    runners.timed = &rows;
    runSetUp.serveEvents() = [this] { acquisitionStep(); };
  }

  // One pass of a wait while the controller accumulates: its thread may hold its data while it
  // waits for the clock, so the clock moves on meanwhile.
  void acquisitionStep() {
    withClockRunning([this] { step(); });
  }

  // A row of script "Run" of project "P", after the rows made before it.
  void addRow(const char* funcType, const Options& options) {
    auto& db = *databases.ProgramDb;
    if (head_ == 0) {
      script("Run", {});
      head_ = db.OpenRecordset("SELECT MAX(ID) AS last FROM tblExperiment", dao::dbOpenSnapshot)
                  ->Fields("last")
                  ->Value()
                  .toLong();
    }
    auto list = db.OpenRecordset("tblExpList", dao::dbOpenDynaset);
    list->AddNew();
    (*list)["experimentlink"].Value(com::Variant(head_));
    (*list)["Sort"].Value(com::Variant(++sort_));
    (*list)["funcType"].Value(com::Variant(funcType));
    (*list)["funcName"].Value(com::Variant(std::string(funcType) + " template"));
    int i = 0;
    for (const auto& [caption, value] : options) {
      ++i;
      (*list)["O" + std::to_string(i)].Value(com::Variant(caption));
      (*list)["OV" + std::to_string(i)].Value(com::Variant(value));
    }
    list->Update();
  }

  // The last row made, and its captions and values from index 1, as the interpreter hands them.
  struct Row {
    std::shared_ptr<dao::Recordset> rs;
    std::vector<std::string> captions, values;
  };
  Row lastRow(const Options& options) {
    Row row{databases.ProgramDb->OpenRecordset("tblExpList", dao::dbOpenDynaset), {""}, {""}};
    row.rs->MoveLast();
    for (const auto& [caption, value] : options) {
      row.captions.push_back(caption);
      row.values.push_back(value);
    }
    row.captions.resize(21);
    row.values.resize(21);
    return row;
  }

  // Runs one row by its routine; the error it raises, if any.
  // `clockMoving`: the clock moves on meanwhile in steps of `stepMs`, as the controller's aborts need.
  template <class Routine>
  std::string runRow(const char* funcType, const Options& options, Routine routine, bool clockMoving = true,
                     std::uint64_t stepMs = 10) {
    addRow(funcType, options);
    auto row = lastRow(options);
    std::string failure;
    const auto call = [&] {
      try {
        routine(*row.rs, row.captions, row.values);
      } catch (const com::ComError& error) {
        failure = std::to_string(error.vbNumber() ? error.vbNumber() : error.hr()) + " " + error.source() + ": " +
                  error.description();
      }
    };
    // An abort of the controller waits for its thread, which needs the clock to move.
    if (clockMoving)
      withClockRunning(call, stepMs);
    else
      call();
    return failure;
  }

  void setRegistry(const char* key, const char* name, const char* value) {
    registry::Key::create(HKEY_LOCAL_MACHINE, key).writeString(name, value);
  }

  template <class T>
  T controllerRead(HRESULT (ISpectrometerController::*getter)(T*)) {
    T value{};
    (controllerObject().get()->*getter)(&value);
    return value;
  }

  // The run's waits until the accumulation ends, at most `limitMs` of the clock.
  bool acquireUntilEnd(std::uint64_t limitMs = 600000) {
    const auto end = clock_.now() + limitMs;
    while (session.state().AcquisitionActive && clock_.now() < end) acquisitionStep();
    return !session.state().AcquisitionActive;
  }

  AcquisitionRows rows{session, viewer, scriptObject, acquisitions};
  long head_ = 0;
  short sort_ = 0;
};

}  // namespace vornrun::test
