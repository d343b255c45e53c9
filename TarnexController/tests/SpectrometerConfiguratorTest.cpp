/*
 * Tests the spectrometer configurator, which holds a table of registry values with their key,
 * name, type, value and note. Creating it reads the registry and fills gaps with defaults, clients
 * edit the table by name or through its collections, and WriteToRegistry stores it. Problems with
 * single values are gathered in the read and write error lists, while a key outside the
 * configurator's own set makes the whole write fail. Since the reading happens at creation, each
 * test prepares the registry and the process's configuration record before it calls create.
 */
#include <gtest/gtest.h>

#include "controllercore/ConfigEntries.h"
#include "SpectrometerConfiguratorImpl.h"
#include "com/ErrorInfo.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"
#include "ui/FailedCheck.h"

namespace {

using namespace controller;

// Full key texts with the root name, as the collections and error messages show them. The paths
// from keyPath are relative to the root instead.
const std::string kParameters = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Acqdrv\\Acqdrv0\\Parameters";
const std::string kConfiguration = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Tarnex\\Configuration";

// The key must already exist, because the result of open is dereferenced unchecked. Creating a
// configurator is enough to make the keys.
registry::Key key(ConfigKey name) { return *registry::Key::open(HKEY_LOCAL_MACHINE, keyPath(name)); }

// Defaults are derived from a configuration record shared by the whole process, so it is reset
// before and after every test.
class Configurator : public testing::MachineRootTest {
 protected:
  Configurator() { replaceSpectrometerConfig({}); }
  ~Configurator() override { replaceSpectrometerConfig({}); }

  com::ComPtr<ISpectrometerConfigurator> create() {
    return com::createObject<ISpectrometerConfigurator>("TarnexController.SpectrometerConfigurator");
  }
  // Taking the getter as a member pointer lets one helper serve all the collections, and it checks
  // that each getter succeeds.
  static com::ComPtr<ICollection> collection(HRESULT (ISpectrometerConfigurator::*get)(ICollection**),
                                             ISpectrometerConfigurator* configurator) {
    com::ComPtr<ICollection> result;
    EXPECT_EQ((configurator->*get)(result.out()), S_OK);
    return result;
  }
  // Collections count from 1 and the returned vector from 0, so texts(...)[0] is Item 1.
  static std::vector<std::string> texts(ICollection* collection) {
    LONG count = 0;
    collection->get_Count(&count);
    std::vector<std::string> result;
    for (LONG i = 1; i <= count; ++i) {
      com::Variant item;
      collection->get_Item(i, &item);
      result.push_back(item.toString());
    }
    return result;
  }
  // An unknown name also succeeds and gives an empty variant, so the check here does not catch a
  // misspelt name.
  static com::Variant entry(ISpectrometerConfigurator* configurator, std::string_view name) {
    com::Variant value;
    EXPECT_EQ(configurator->get_ValueEntry(com::Bstr(name), &value), S_OK);
    return value;
  }
  static bool dirty(ISpectrometerConfigurator* configurator) {
    // Starts as true so that a getter which stores nothing cannot pass for a clean state.
    VARIANT_BOOL value = VARIANT_TRUE;
    EXPECT_EQ(configurator->get_IsDirty(&value), S_OK);
    return value != VARIANT_FALSE;
  }
};

TEST_F(Configurator, AnEmptyRegistryGetsItsKeysAndEveryDefaultListedAsMissing) {
  auto configurator = create();
  for (ConfigKey name : {ConfigKey::Parameters, ConfigKey::Configuration, ConfigKey::Detector}) {
    EXPECT_TRUE(registry::Key::exists(HKEY_LOCAL_MACHINE, keyPath(name)));
    // Reading creates the keys but stores no defaults in them; that is left to WriteToRegistry.
    EXPECT_TRUE(key(name).valueNames().empty());
  }
  const auto errors = texts(collection(&ISpectrometerConfigurator::get_ReadErrors, configurator.get()).get());
  // Every row of the table is missing, so there is one error for each of the 68 rows.
  ASSERT_EQ(errors.size(), 68u);
  EXPECT_EQ(errors[0], kParameters + "\\BufferMemoryType: Value does not exist");
  for (const std::string& error : errors) EXPECT_TRUE(error.ends_with(": Value does not exist")) << error;

  const auto names = texts(collection(&ISpectrometerConfigurator::get_ValueNames, configurator.get()).get());
  const auto types = texts(collection(&ISpectrometerConfigurator::get_DataTypes, configurator.get()).get());
  const auto keys = texts(collection(&ISpectrometerConfigurator::get_RegistryKeys, configurator.get()).get());
  const auto notes = texts(collection(&ISpectrometerConfigurator::get_Notes, configurator.get()).get());
  // The lists run in parallel: one index means the same row in each. Row 63 holds the detector
  // constants for resolution 1 and row 67, the last, those for resolution 5.
  ASSERT_EQ(names.size(), 68u);
  EXPECT_EQ(names[63], "DetConstantsRes1");
  EXPECT_EQ(types[1], "DWORD");
  EXPECT_EQ(types[0], "String");
  EXPECT_EQ(keys[12], kConfiguration);
  EXPECT_EQ(notes[67], "Det coefficients for res 5, comma separated text");
  EXPECT_FALSE(dirty(configurator.get()));
}

TEST_F(Configurator, WritingAFreshReadStoresTheDefaultTexts) {
  auto configurator = create();
  ASSERT_EQ(configurator->WriteToRegistry(), S_OK);
  const registry::Key parameters = key(ConfigKey::Parameters);
  const registry::Key configuration = key(ConfigKey::Configuration);
  const registry::Key detector = key(ConfigKey::Detector);
  EXPECT_EQ(parameters.readString("BufferMemoryType"), "Q72");
  EXPECT_EQ(parameters.readDword("InterruptNumber"), 10u);
  EXPECT_EQ(parameters.readDword("MsResSettleTime"), 12000u);
  // Real numbers are stored as text with six decimals by default, while whole numbers in DWORD
  // rows are stored as DWORDs.
  EXPECT_EQ(configuration.readString("V1OffsetRes1"), "60.500000");
  EXPECT_EQ(configuration.readString("V1SlopeRes1"), "0.423228");
  EXPECT_EQ(configuration.readString("ReferenceEnergy"), "1486.600000");
  EXPECT_EQ(configuration.readDword("DetectorGateRight"), 128u);
  // An empty text is still written as a value, otherwise the next read would list it as missing.
  EXPECT_EQ(configuration.readString("SignatureFilePath"), "");
  EXPECT_EQ(configuration.readString("RecoveryFilePath"), "");
  EXPECT_EQ(configuration.readString("InterfaceType"), "0");
  // The last coefficient is the detector width divided by 128: about 3.641179 / 128 = 0.02844671.
  EXPECT_EQ(detector.readString("DetConstantsRes1"), "0,0,0.0284467122130491");
  EXPECT_EQ(detector.readString("DetConstantsRes5"), "0,0,0.011328125");
  // The three keys together hold exactly one value per row, so none was skipped or written twice.
  EXPECT_EQ(parameters.valueNames().size() + configuration.valueNames().size() + detector.valueNames().size(), 68u);
  EXPECT_EQ(texts(collection(&ISpectrometerConfigurator::get_WriteErrors, configurator.get()).get()).size(), 0u);

  auto again = create();
  EXPECT_TRUE(texts(collection(&ISpectrometerConfigurator::get_ReadErrors, again.get()).get()).empty());
}

TEST_F(Configurator, ReadsStoredValuesAsTheirRowsTypeAndReportsOthers) {
  registry::Key::create(HKEY_LOCAL_MACHINE, keyPath(ConfigKey::Configuration)).writeString("PassEvRes2", "61.5");
  registry::Key::create(HKEY_LOCAL_MACHINE, keyPath(ConfigKey::Configuration)).writeDword("Dither", 1);
  // This row expects text, so a DWORD of the same name has the wrong type. It is reported and the
  // default stays in the table.
  registry::Key::create(HKEY_LOCAL_MACHINE, keyPath(ConfigKey::Configuration)).writeDword("DetWidthRes1", 9);
  auto configurator = create();
  EXPECT_EQ(entry(configurator.get(), "PassEvRes2").type(), VT_BSTR);
  EXPECT_EQ(entry(configurator.get(), "PassEvRes2").toString(), "61.5");
  EXPECT_EQ(entry(configurator.get(), "Dither").type(), VT_I4);
  EXPECT_EQ(entry(configurator.get(), "Dither").toLong(), 1);
  EXPECT_EQ(entry(configurator.get(), "DetWidthRes1").toString(), "3.641179");
  const auto errors = texts(collection(&ISpectrometerConfigurator::get_ReadErrors, configurator.get()).get());
  // Three of the 68 values are stored and two of them are usable, which leaves 65 missing values
  // and one of the wrong type.
  EXPECT_EQ(errors.size(), 66u);
  EXPECT_NE(
      std::find(errors.begin(), errors.end(), kConfiguration + "\\DetWidthRes1: Invalid data type for 'DetWidthRes1'"),
      errors.end());
}

TEST_F(Configurator, DefaultsFollowTheRecordOfTheProcess) {
  SpectrometerConfig config;
  config.DetWidthRes[0] = 12.8;
  config.SupplyType = 2;
  // The record has to be replaced before create, because the defaults are taken while the
  // configurator is being made.
  replaceSpectrometerConfig(config);
  auto configurator = create();
  EXPECT_EQ(entry(configurator.get(), "DetWidthRes1").toString(), "12.800000");
  // The coefficient is derived from the width set above: 12.8 / 128 = 0.1.
  EXPECT_EQ(entry(configurator.get(), "DetConstantsRes1").toString(), "0,0,0.1");
  // This row shows 0 although the record holds 2, so it does not mirror the record as the width
  // does.
  EXPECT_EQ(entry(configurator.get(), "SupplyType").toLong(), 0);
}

TEST_F(Configurator, ValueEntriesAreChangedByExactNameAndWrittenInTheirRowsType) {
  auto configurator = create();
  // The value equals the default of 0, yet the configurator becomes dirty: the flag records that
  // something was put, not that it differs.
  ASSERT_EQ(configurator->put_ValueEntry(com::Bstr("SupplyType"), com::Variant(0)), S_OK);
  EXPECT_TRUE(dirty(configurator.get()));
  ASSERT_EQ(configurator->put_ValueEntry(com::Bstr("DetWidthRes2"), com::Variant(4.99)), S_OK);
  ASSERT_EQ(configurator->put_ValueEntry(com::Bstr("GPIO12Base"), com::Variant("700")), S_OK);
  // The table keeps the variant as the client gave it. Conversion to the row's type waits until
  // the write, where 4.99 becomes text without padding and the text 700 becomes a DWORD.
  EXPECT_EQ(entry(configurator.get(), "DetWidthRes2").type(), VT_R8);
  ASSERT_EQ(configurator->WriteToRegistry(), S_OK);
  EXPECT_EQ(key(ConfigKey::Parameters).readDword("SupplyType"), 0u);
  EXPECT_EQ(key(ConfigKey::Configuration).readString("DetWidthRes2"), "4.99");
  EXPECT_EQ(key(ConfigKey::Parameters).readDword("GPIO12Base"), 700u);
}

TEST_F(Configurator, ANameInAnotherLetterCaseFindsNothing) {
  auto configurator = create();
  // Starts as 7 so that the empty result can only come from the call, which succeeds even though
  // it finds no row.
  com::Variant value(7);
  ASSERT_EQ(configurator->get_ValueEntry(com::Bstr("supplytype"), &value), S_OK);
  EXPECT_TRUE(value.isEmpty());
  // Putting an unknown name succeeds too, but adds no row, changes no value and leaves the flag
  // alone.
  ASSERT_EQ(configurator->put_ValueEntry(com::Bstr("supplytype"), com::Variant(2)), S_OK);
  EXPECT_FALSE(dirty(configurator.get()));
  EXPECT_EQ(entry(configurator.get(), "SupplyType").toLong(), 0);
}

TEST_F(Configurator, ReadOnlyListsRefuseChangesAndStayClean) {
  auto configurator = create();
  for (auto get : {&ISpectrometerConfigurator::get_ValueNames, &ISpectrometerConfigurator::get_DataTypes}) {
    auto list = collection(get, configurator.get());
    EXPECT_EQ(list->put_Item(1, com::Variant("x")), DISP_E_EXCEPTION);
    EXPECT_EQ(com::takeErrorInfo()->description, "Collection is read only");
  }
  EXPECT_FALSE(dirty(configurator.get()));
  // Notes can be edited, unlike names and types, and an edit made through a collection marks the
  // configurator that handed it out.
  ASSERT_EQ(collection(&ISpectrometerConfigurator::get_Notes, configurator.get())->put_Item(1, com::Variant("n")),
            S_OK);
  EXPECT_TRUE(dirty(configurator.get()));
  ASSERT_EQ(configurator->ReadFromRegistry(), S_OK);
  // Reading the registry again does not clear the flag.
  EXPECT_TRUE(dirty(configurator.get()));
}

TEST_F(Configurator, AValueThatDoesNotConvertIsListedAndTheOthersAreWritten) {
  auto configurator = create();
  // The put accepts any value; the failure appears only when the write tries to make a DWORD of
  // it.
  ASSERT_EQ(configurator->put_ValueEntry(com::Bstr("InterruptNumber"), com::Variant("abc")), S_OK);
  ASSERT_EQ(configurator->WriteToRegistry(), S_OK);
  EXPECT_EQ(texts(collection(&ISpectrometerConfigurator::get_WriteErrors, configurator.get()).get()),
            std::vector<std::string>{kParameters + "\\InterruptNumber: Error converting value to DWORD"});
  // A value that fails to convert is left out altogether, with no default written in its place.
  // The rest of the table is still stored, down to its last row.
  EXPECT_FALSE(key(ConfigKey::Parameters).readDword("InterruptNumber"));
  EXPECT_EQ(key(ConfigKey::Parameters).readDword("GPIO12Base"), 640u);
  EXPECT_EQ(key(ConfigKey::Detector).readString("DetConstantsRes5"), "0,0,0.011328125");
}

TEST_F(Configurator, AReplacedKeyOfTheVocabularyTakesTheEntry) {
  auto configurator = create();
  auto keys = collection(&ISpectrometerConfigurator::get_RegistryKeys, configurator.get());
  // Item 1 is the row of BufferMemoryType. Replacing its key text moves where the value is
  // written, and nothing is left under the old key.
  ASSERT_EQ(keys->put_Item(1, com::Variant(kConfiguration)), S_OK);
  ASSERT_EQ(configurator->WriteToRegistry(), S_OK);
  EXPECT_EQ(key(ConfigKey::Configuration).readString("BufferMemoryType"), "Q72");
  EXPECT_FALSE(key(ConfigKey::Parameters).readString("BufferMemoryType"));
}

// A client must not make the configurator write under keys it does not own.
TEST_F(Configurator, AKeyOutsideTheVocabularyIsRefused) {
  auto configurator = create();
  auto keys = collection(&ISpectrometerConfigurator::get_RegistryKeys, configurator.get());
  const std::string foreign = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  // The collection takes any text; the key is checked only when the row is written.
  ASSERT_EQ(keys->put_Item(3, com::Variant(foreign)), S_OK);
  // Rows are written in order and the write stops at the refused one, so it is not all or nothing.
  // BufferMemoryType, in row 1, is already stored, while GPIO12Base is not.
  EXPECT_EQ(configurator->WriteToRegistry(), E_ACCESSDENIED);
  const auto info = com::takeErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description,
            "SpectrometerConfigurator::WriteToRegistry: Error opening registry key " + foreign + ". Error number 5");
  EXPECT_EQ(info->source, "TarnexController.SpectrometerConfigurator");
  EXPECT_FALSE(registry::Key::exists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft"));
  EXPECT_TRUE(key(ConfigKey::Parameters).readString("BufferMemoryType"));
  EXPECT_FALSE(key(ConfigKey::Parameters).readDword("GPIO12Base"));
}

TEST_F(Configurator, NullTargetsArePointerErrors) {
  auto configurator = create();
  for (auto get : {&ISpectrometerConfigurator::get_RegistryKeys, &ISpectrometerConfigurator::get_ValueNames,
                   &ISpectrometerConfigurator::get_DataTypes, &ISpectrometerConfigurator::get_Values,
                   &ISpectrometerConfigurator::get_Notes, &ISpectrometerConfigurator::get_ReadErrors,
                   &ISpectrometerConfigurator::get_WriteErrors}) {
    // Each getter must check its target before storing through it, and it reports a plain code
    // with no exception.
    EXPECT_EQ((configurator.get()->*get)(nullptr), E_POINTER);
  }
  EXPECT_EQ(configurator->get_IsDirty(nullptr), E_POINTER);
  EXPECT_EQ(configurator->get_ValueEntry(com::Bstr("SpotType"), nullptr), E_POINTER);
}

TEST_F(Configurator, ACollectionHeldLongerThanItsConfiguratorStaysUsable) {
  auto configurator = create();
  auto values = collection(&ISpectrometerConfigurator::get_Values, configurator.get());
  // Drops the test's only reference to the configurator. The collection has to keep alive whatever
  // it still needs, as a put also marks the configurator dirty.
  configurator = nullptr;
  EXPECT_EQ(values->put_Item(1, com::Variant("Q73")), S_OK);
}

TEST_F(Configurator, AnswersAScriptClientByName) {
  auto configurator = com::createObject<IDispatch>("TarnexController.SpectrometerConfigurator");
  EXPECT_EQ(com::getProperty(configurator.get(), "ValueEntry", {com::Variant("ReferenceEnergy")}).toString(),
            "1486.600000");
  // ValueEntry is a property with an argument, so the name comes first and the new value last.
  com::invokeByName(configurator.get(), "ValueEntry", DISPATCH_PROPERTYPUT,
                    {com::Variant("ReferenceEnergy"), com::Variant(1253.6)});
  EXPECT_TRUE(com::getProperty(configurator.get(), "IsDirty").toBool());
  com::callMethod(configurator.get(), "WriteToRegistry");
  // A double put by a client is stored in its short form, not with the six decimals of a default
  // such as 1486.600000.
  EXPECT_EQ(key(ConfigKey::Configuration).readString("ReferenceEnergy"), "1253.6");
  auto values = com::getProperty(configurator.get(), "Values");
  // The variant named values owns the collection and must live as long as its raw pointer is used.
  EXPECT_EQ(com::getProperty(values.pdispVal, "Count").toLong(), 68);
}

}  // namespace
