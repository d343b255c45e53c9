/*
 * Runs the whole configuration read against a registry and file tree made for the test. The
 * fixture first writes a complete set of values, then each test spoils or changes a few and reads
 * again. Results are checked in the report, the shared record, the coefficient table and the
 * dialogs shown. Both the record and the table outlive a read, so a value that cannot be read
 * leaves the earlier one or a default in place.
 */
#include "controllercore/ConfigurationReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controllercore/CfgMissingDlg.h"
#include "controllercore/CoefficientRegistry.h"
#include "controllercore/ConfigEntries.h"
#include "controllercoretesting/ConfigTestFixture.h"
#include "controllercore/RecoveryPath.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace {

using namespace controller;
namespace stdfs = std::filesystem;

void writeSignatureFile(const stdfs::path& file, int count) {
  std::ofstream out(file);
  // The values run 1.0, 1.001 and so on up to 1.127 for the 128th, so each position can be told
  // apart. Line breaks, spaces and tabs are mixed to exercise the separators.
  for (int k = 0; k < count; ++k) out << 1.0 + k / 1000.0 << (k % 10 == 9 ? "\n" : "  \t");
}

// A registry holding every value of the vocabulary with its default, and a signature file.
class ConfigurationReader : public BuiltInConfig<testing::MachineRootTest> {
 protected:
  // The base has already restored the record, so the defaults written here are the built-in ones.
  ConfigurationReader() {
    writeBuiltInValues();
    writeSignatureFile(signatureFile, 128);
    // Replaces the empty default, which would make the signature fail to load.
    openKey(ConfigKey::Configuration).writeString("SignatureFilePath", signatureFile.string());
    // A folder is a usable setting: the standard file name is added to it.
    openKey(ConfigKey::Configuration).writeString("RecoveryFilePath", machineRootPath().string());
  }

  void write(std::string_view name, std::string_view text) {
    openKey(ConfigKey::Configuration).writeString(name, text);
  }

  // Silent holds back the list of missing values. Message boxes about detector coefficients still
  // appear.
  ConfigurationReport readSilently() { return InitializeFromRegistry(true); }

  const stdfs::path signatureFile = machineRootPath() / "signature.txt";
};

TEST_F(ConfigurationReader, ACompleteRegistryLeavesNothingMissingAndShowsNoDialog) {
  write("V1OffsetRes2", "85.5");
  openKey(ConfigKey::Configuration).writeDword("DetectorGateLeft", 4);
  openKey(ConfigKey::Parameters).writeDword("MsResSettleTime", 8000);
  // No dialog is announced to the script, and the empty transcript at the end confirms that none
  // came.
  ui::ScriptedDialogs script;
  const ConfigurationReport report = InitializeFromRegistry(false);
  EXPECT_TRUE(report.missing.empty());
  EXPECT_TRUE(report.signatureLoaded);
  EXPECT_EQ(spectrometerConfig().V1OffsetRes[1], 85.5);
  EXPECT_EQ(spectrometerConfig().DetectorGateLeft, 4);
  EXPECT_EQ(spectrometerConfig().MsResSettleTime, 8000);
  EXPECT_TRUE(configurationInitialised());
  EXPECT_TRUE(script.transcript().empty());
}

TEST_F(ConfigurationReader, SupplyTypeChoosesTheCalibrationsRead) {
  write("Cal_V0_Q41", "41.5");
  write("Cal_V1_Q41", "42.5");
  write("Cal_V0_300_Q46", "650.0");
  write("Cal_V0_1500_Q46", "170.0");
  write("Cal_V0_3000_Q46", "81.0");
  // Type 1 reads the three Q46 values. The Q41 values are in the registry too but must be passed
  // over, so they keep 40.0.
  openKey(ConfigKey::Parameters).writeDword("SupplyType", 1);
  readSilently();
  EXPECT_EQ(spectrometerConfig().SupplyType, 1);
  EXPECT_EQ(spectrometerConfig().Cal_V0_300_Q46, 650.0);
  EXPECT_EQ(spectrometerConfig().Cal_V0_1500_Q46, 170.0);
  EXPECT_EQ(spectrometerConfig().Cal_V0_3000_Q46, 81.0);
  EXPECT_EQ(spectrometerConfig().Cal_V0_Q41, 40.0);
  EXPECT_EQ(spectrometerConfig().Cal_V1_Q41, 40.0);

  // With type 0 the same registry now yields the Q41 values.
  openKey(ConfigKey::Parameters).writeDword("SupplyType", 0);
  readSilently();
  EXPECT_EQ(spectrometerConfig().Cal_V0_Q41, 41.5);
  EXPECT_EQ(spectrometerConfig().Cal_V1_Q41, 42.5);
}

TEST_F(ConfigurationReader, AValueOfAnotherTypeOrNoNumberIsMissingAndKeepsItsValue) {
  // A DWORD where the entry wants a string.
  openKey(ConfigKey::Configuration).writeDword("DetWidthRes1", 7);
  // The comma leaves characters unread, so the text is not a number and is not cut down to 1253.
  write("ReferenceEnergy", "1253,6");
  // A string where the entry wants a DWORD, refused although its digits would make a number.
  write("DetectorGateRight", "120");
  const ConfigurationReport report = readSilently();
  EXPECT_EQ(report.missing, (std::vector<std::string>{"d_width_res1,      DetWidthRes1,      3.641179",
                                                      "not in DOS version,      ReferenceEnergy,      1486.600000",
                                                      "gate_right,      DetectorGateRight,      128"}));
  // The record keeps its full precision. Only the reported line is shortened to six decimals.
  EXPECT_EQ(spectrometerConfig().DetWidthRes[0], 3.64117916327029);
  EXPECT_EQ(spectrometerConfig().ReferenceEnergy, 1486.6);
}

TEST_F(ConfigurationReader, DetectorWidthsTheInstrumentCannotHaveAreMissingAndKeepTheirValue) {
  // The values lie on both sides of the allowed range, which excludes 0 and ends at 3000. 3000.001
  // is just past the end.
  for (const char* width : {"1e5", "3000.001", "0", "-3.6", "1e308"}) {
    SCOPED_TRACE(width);
    write("DetWidthRes1", width);
    const ConfigurationReport report = readSilently();
    EXPECT_EQ(report.missing, std::vector<std::string>{"d_width_res1,      DetWidthRes1,      3.641179"});
    EXPECT_EQ(spectrometerConfig().DetWidthRes[0], 3.64117916327029);
  }
  // The upper limit itself is accepted.
  write("DetWidthRes1", "3000");
  EXPECT_TRUE(readSilently().missing.empty());
  EXPECT_EQ(spectrometerConfig().DetWidthRes[0], 3000.0);
}

TEST_F(ConfigurationReader, AMissingParametersKeyListsItsFourValuesWithTheirDefaults) {
  // Removes the whole key, so that opening it fails rather than reading single values.
  registry::Key::open(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Acqdrv")
      ->deleteTree("Acqdrv0\\Parameters");
  const ConfigurationReport report = readSilently();
  EXPECT_EQ(report.missing,
            (std::vector<std::string>{"Spot_type,      SpotType,      0", "Supply_type,      SupplyType,      0",
                                      "Supply_range,      SupplyRange,      0",
                                      "res_settle_time,      MsResSettleTime,      12000"}));
  // Reading must not create the key it failed to find.
  EXPECT_FALSE(registry::Key::exists(HKEY_LOCAL_MACHINE, keyPath(ConfigKey::Parameters)));
}

TEST_F(ConfigurationReader, ALaterReadKeepsTheValueOfAnEarlierOne) {
  write("PassEvRes3", "120.25");
  readSilently();
  openKey(ConfigKey::Configuration).deleteValue("PassEvRes3");
  const ConfigurationReport report = readSilently();
  // The number in the line is the value still in force, here 120.25 from the first read, not the
  // built-in default.
  EXPECT_EQ(report.missing, std::vector<std::string>{"pass_ev_res3,      PassEvRes3,      120.250000"});
  EXPECT_EQ(spectrometerConfig().PassEvRes[2], 120.25);
}

TEST_F(ConfigurationReader, MissingValuesShowTheDialogUnlessSilent) {
  openKey(ConfigKey::Configuration).deleteValue("HLin");
  {
    // The inner scope ends this script before the next one takes over as the dialog host.
    ui::ScriptedDialogs script;
    readSilently();
    EXPECT_TRUE(script.transcript().empty());
  }
  ui::ScriptedDialogs script;
  std::vector<std::string> shown;
  script.expectForm("CfgMissingDlg", [&](ui::ModalDialog& dialog) {
    auto& missing = dynamic_cast<CfgMissingDlg&>(dialog);
    shown = missing.lines();
    // The script has to close the form itself, as a user would with the OK button.
    missing.OKBtnClick();
  });
  InitializeFromRegistry(false);
  EXPECT_EQ(shown, std::vector<std::string>{"not in DOS version,      HLin,      0"});
}

struct SignatureCase {
  const char* name;
  // A negative count stands for a SignatureFilePath that is present but empty.
  std::optional<int> numbers;  // nothing: no SignatureFilePath value
  bool loaded;
  // What the dialog must show. Empty means that no dialog is expected.
  std::vector<std::string> lines;
};

class SignatureFiles : public ConfigurationReader, public testing::WithParamInterface<SignatureCase> {};

TEST_P(SignatureFiles, LoadOnlyWith128LeadingNumbers) {
  const SignatureCase& c = GetParam();
  if (!c.numbers) {
    openKey(ConfigKey::Configuration).deleteValue("SignatureFilePath");
  } else if (*c.numbers < 0) {
    write("SignatureFilePath", "");
  } else {
    writeSignatureFile(signatureFile, *c.numbers);
  }
  ui::ScriptedDialogs script;
  std::vector<std::string> shown;
  // The form is announced only when lines are expected, so in the other cases shown stays empty.
  if (!c.lines.empty()) {
    script.expectForm("CfgMissingDlg", [&](ui::ModalDialog& dialog) {
      shown = dynamic_cast<CfgMissingDlg&>(dialog).lines();
      dialog.hide();
    });
  }
  const ConfigurationReport report = InitializeFromRegistry(false);
  EXPECT_EQ(report.signatureLoaded, c.loaded);
  EXPECT_EQ(shown, c.lines);
  const auto& signature = spectrometerConfig().detector_signature;
  if (c.loaded) {
    // The file lists channel +63 first: element 127.
    EXPECT_EQ(signature[127], 1.0);
    EXPECT_EQ(signature[0], 1.127);
  } else {
    // A failed load leaves the built-in signature, in which all 128 elements are 1.0.
    EXPECT_EQ(std::count(signature.begin(), signature.end(), 1.0), 128);
  }
}

// The separator line that stands before the notes on the signature file.
const std::string hyphens(42, '-');

// A 129th number is ignored, while 127 are too few. A missing SignatureFilePath adds a line of its
// own before the failure line, which an empty path does not.
INSTANTIATE_TEST_SUITE_P(
    Counts, SignatureFiles,
    testing::Values(SignatureCase{"Exactly128", 128, true, {}}, SignatureCase{"Extra129th", 129, true, {}},
                    SignatureCase{"Only127", 127, false, {hyphens, "Failure to load signature file"}},
                    SignatureCase{"EmptyPath", -1, false, {hyphens, "Failure to load signature file"}},
                    SignatureCase{"NoValue",
                                  std::nullopt,
                                  false,
                                  {hyphens, "Missing Name: SignatureFilePath", "Failure to load signature file"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigurationReader, ASignatureStopsAtTheFirstWordThatIsNoNumber) {
  // Two good numbers come before the bad word, so the failure shows that reading does not skip
  // over it.
  std::ofstream(signatureFile) << "1.0 2.0 three 4.0";
  EXPECT_FALSE(readSilently().signatureLoaded);
}

class RecoveryPaths : public ConfigurationReader {
 protected:
  // The record stores the path as a character buffer, and the string ends at its first null.
  std::string recoveryPath() const { return spectrometerConfig().recovery_file_path.data(); }
  // Expected whenever the configured path is refused: the standard file name in the program folder
  // of the test's machine root.
  const std::string defaultPath = (machineRootPath() / "program" / "_sp_rcv.dat").string();
};

TEST_F(RecoveryPaths, AFolderTakesTheRecoveryFileInside) {
  write("RecoveryFilePath", machineRootPath().string());
  EXPECT_TRUE(readSilently().recoveryPathUsable);
  EXPECT_EQ(recoveryPath(), (machineRootPath() / "_sp_rcv.dat").string());
}

TEST_F(RecoveryPaths, ANewFileIsTriedInItsCreatedFolderAndRemovedAgain) {
  // Neither folder exists yet, so the trial has to create both. They stay behind, and only the
  // trial file is removed.
  const stdfs::path file = machineRootPath() / "new" / "deeper" / "recovery.dat";
  write("RecoveryFilePath", file.string());
  EXPECT_TRUE(readSilently().recoveryPathUsable);
  EXPECT_EQ(recoveryPath(), file.string());
  EXPECT_TRUE(stdfs::is_directory(file.parent_path()));
  EXPECT_FALSE(stdfs::exists(file));
}

TEST_F(RecoveryPaths, AnEarlierRecoveryStreamIsUsable) {
  const stdfs::path file = machineRootPath() / "kept.dat";
  // The start mark alone makes the file acceptable. What follows it is not examined.
  std::ofstream(file, std::ios::binary) << kRecoveryStreamStart << "rest";
  write("RecoveryFilePath", file.string());
  EXPECT_TRUE(readSilently().recoveryPathUsable);
  EXPECT_EQ(recoveryPath(), file.string());
}

// A file of the user's would be truncated and deleted by the recovery stream.
TEST_F(RecoveryPaths, AnyOtherExistingFileIsLeftAloneForTheDefault) {
  const stdfs::path file = machineRootPath() / "thesis.txt";
  std::ofstream(file) << "precious";
  write("RecoveryFilePath", file.string());
  EXPECT_FALSE(readSilently().recoveryPathUsable);
  EXPECT_EQ(recoveryPath(), defaultPath);
  // The contents are compared as well, because a trial write would have emptied the file.
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
}

TEST_F(RecoveryPaths, RelativeTooLongOrUncreatablePathsTakeTheDefault) {
  // A plain file where a folder would be needed, so "plain/below.dat" cannot be created.
  std::ofstream(machineRootPath() / "plain") << "x";
  // In order: a relative path, one whose last name alone has 260 characters, one below a plain
  // file, and the empty text.
  for (const std::string& path :
       {std::string("relative/_sp_rcv.dat"), machineRootPath().string() + "/" + std::string(260, 'a'),
        (machineRootPath() / "plain" / "below.dat").string(), std::string()}) {
    write("RecoveryFilePath", path);
    EXPECT_FALSE(readSilently().recoveryPathUsable) << path;
    EXPECT_EQ(recoveryPath(), defaultPath) << path;
  }
}

TEST_F(RecoveryPaths, AnUnusablePathAddsTheHyphenLine) {
  write("RecoveryFilePath", "relative");
  const ConfigurationReport report = readSilently();
  // The hyphen line alone is not worth a dialog, although dialogLines() still contains it.
  EXPECT_FALSE(report.worthShowing());
  EXPECT_EQ(report.dialogLines(), std::vector<std::string>{hyphens});
}

class DetectorCoefficientKey : public ConfigurationReader {};

TEST_F(DetectorCoefficientKey, ReadsEachResolutionsText) {
  openKey(ConfigKey::Detector).writeString("DetConstantsRes3", "1E-07,0.002,0.1");
  readSilently();
  // Index 2 holds resolution 3. The text lists the cubic term first and the linear term last.
  EXPECT_EQ(detectorCoefficients()[2], (CoefficientSet{1e-7, 0.002, 0.1}));
  // The text of the linear set keeps 15 significant digits.
  EXPECT_EQ(detectorCoefficients()[0].k1, 0.0284467122130491);
}

TEST_F(DetectorCoefficientKey, BadTextsWarnEvenOnASilentReadAndTakeTheLinearSet) {
  // The middle piece is no number, so the whole text is refused, including its valid parts.
  openKey(ConfigKey::Detector).writeString("DetConstantsRes3", "0,x,1");
  openKey(ConfigKey::Detector).deleteValue("DetConstantsRes5");
  // Makes the fallback recognisable: 12.8 / 128 = 0.1, so the linear set must come from the width
  // just read and not from the built-in one.
  write("DetWidthRes3", "12.8");
  ui::ScriptedDialogs script;
  script.expectMsgBox("Errors in reading detector coefficients \rfrom resolution settings 3,5\rUsing defaults",
                      ui::vbOK);
  readSilently();
  EXPECT_EQ(detectorCoefficients()[2], (CoefficientSet{0, 0, 0.1}));
}

TEST_F(DetectorCoefficientKey, SetsTheInstrumentCannotHaveWarnAndTakeTheLinearSet) {
  // Each set breaks the width limit in its own way. For "0,0,23.5" the width is 23.5 * 128 = 3008,
  // just over 3000. In "0.084,0,0.1" the linear part is fine, but the cubic term adds about 22020
  // at offset 64.
  const char* sets[] = {"0,0,1e7", "0.084,0,0.1", "0,0,0", "0,0,-0.1", "1e300,0,0.1", "0,1e300,0.1", "0,0,23.5"};
  write("DetWidthRes3", "12.8");
  for (const char* text : sets) {
    SCOPED_TRACE(text);
    openKey(ConfigKey::Detector).writeString("DetConstantsRes3", text);
    ui::ScriptedDialogs script;
    script.expectMsgBox("Errors in reading detector coefficients \rfrom resolution settings 3\rUsing defaults",
                        ui::vbOK);
    readSilently();
    EXPECT_EQ(detectorCoefficients()[2], (CoefficientSet{0, 0, 0.1}));
    // The text itself parses, so it is the set that is refused. A direct write applies the same
    // limits and leaves the table as it was.
    EXPECT_EQ(SetCoefficientSet(detectorCoefficients(), 2, *readCoefficientText(text)), E_INVALIDARG);
    EXPECT_EQ(detectorCoefficients()[2], (CoefficientSet{0, 0, 0.1}));
  }
  // The widest detector the instrument can have, linear or cubic.
  for (const char* text : {"0,0,23.4375", "0.0055,0,0.1"}) {
    openKey(ConfigKey::Detector).writeString("DetConstantsRes3", text);
    readSilently();
    EXPECT_EQ(detectorCoefficients()[2], *readCoefficientText(text)) << text;
  }
}

TEST_F(DetectorCoefficientKey, AMissingKeyWarnsThatAllAreDefaults) {
  // With the whole key gone there is one general message instead of a list of resolutions.
  openKey(ConfigKey::Configuration).deleteTree("Detector");
  ui::ScriptedDialogs script;
  script.expectMsgBox("Detector coefficient information missing from the registry\nUsing Defaults", ui::vbOK);
  readSilently();
  // 1.45 is the built-in width for resolution 5, stored at index 4.
  EXPECT_EQ(detectorCoefficients()[4], linearCoefficients(1.45));
  EXPECT_FALSE(registry::Key::exists(HKEY_LOCAL_MACHINE, keyPath(ConfigKey::Detector)));
}

TEST_F(DetectorCoefficientKey, ASetReplacedIsSavedAsText) {
  // The shared table itself, so the calls below change what the rest of the program would see.
  CoefficientTable& table = detectorCoefficients();
  EXPECT_EQ(SetCoefficientSet(table, 2, {0, 0, 0.05}), S_OK);
  // Index 2 is saved under the name ending in 3.
  EXPECT_EQ(openKey(ConfigKey::Detector).readString("DetConstantsRes3"), "0,0,0.05");
  // Offset 10 times 0.05 from a centre of 0 gives 0.5.
  EXPECT_EQ(ChannelEnergy(table, 10, 0.0, 2, true), 0.5);
  CoefficientSet set;
  EXPECT_EQ(GetCoefficientSet(table, 2, set), S_OK);
  EXPECT_EQ(set, (CoefficientSet{0, 0, 0.05}));
  // Valid indices are 0 to 4, so 5 and -1 are both refused.
  EXPECT_EQ(GetCoefficientSet(table, 5, set), E_INVALIDARG);
  EXPECT_EQ(SetCoefficientSet(table, -1, {1, 1, 1}), E_INVALIDARG);
  // The refused read must not have touched the caller's set.
  EXPECT_EQ(set, (CoefficientSet{0, 0, 0.05}));
}

}  // namespace
