#pragma once
// The analysis program's tests: a temporary machine root set up as Bootrig leaves a
// workstation (libraries registered, delivered databases, workgroup, detector key), Qt's
// offscreen platform, dialogs answered by a script, and project databases made from the template.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "com/Com.h"
#include "frmPlotwise.h"
#include "testing/TempMachineRoot.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "ui/SlotGuard.h"

namespace analysis::test {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;

class AnalysisTest : public ::testing::Test {
 protected:
  AnalysisTest();
  ~AnalysisTest() override;

  // The main window for the command line, started up; the start-up's answer in `started`.
  frmPlotwise& start(const std::string& commandLine = {});
  // A project database copied from the template, with the sample data file imported when asked.
  std::string project(const std::string& name, bool withSample = false);
  // A raw unit of `count` spectra saved into the project database as the acquisition program
  // saves it, every spectrum in the group given; answers the spectra's IDs.
  std::vector<long> saveRawUnit(const std::string& path, const std::string& project, const std::string& experiment,
                                int count, long group);
  // The paths listed by "qryMostRecent", newest first.
  std::vector<std::string> mostRecent();
  std::filesystem::path programFolder() const;

  ::testing::TempMachineRoot root;
  ui::ScriptedDialogs dialogs;
  std::unique_ptr<frmPlotwise> window;
  bool started = false;
};

}  // namespace analysis::test
