/*
 * Pins down the table of configuration entries: its order, names, types, defaults and notes, and
 * how keys and names are looked up. Sampled rows are compared with literal texts, so a change in
 * the table shows up here. Other tests change the shared record to see which defaults follow it,
 * or use an entry's place to read and write a field in a record of their own.
 */
#include "controllercore/ConfigEntries.h"

#include <gtest/gtest.h>

#include <set>

#include "controllercoretesting/ConfigTestFixture.h"

namespace {

using namespace controller;

class ConfigEntries : public BuiltInConfigTest {};

// Puts string defaults in quotes, so that text and integer defaults of the same digits stay
// distinct in the comparisons.
std::string defaultText(const ConfigEntry& entry) {
  return std::visit(
      [](const auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
          return "\"" + v + "\"";
        } else {
          return std::to_string(v);
        }
      },
      entry.defaultValue(spectrometerConfig()));
}

TEST_F(ConfigEntries, GroupsStandInTableOrderAndNamesOccurOnce) {
  const auto entries = configEntries();
  // Asserted, because the fixed positions below rely on this size: 12 + 51 + 5 = 68.
  ASSERT_EQ(entries.size(), 68u);
  std::vector<ConfigKey> keys;
  std::set<std::string> names;
  for (const ConfigEntry& entry : entries) {
    keys.push_back(entry.key);
    // The set is shared by the three groups, so a name may not occur twice even under different
    // keys.
    EXPECT_TRUE(names.insert(entry.valueName).second) << entry.valueName;
  }
  // Each count equals the length of its range, which proves that the groups are contiguous.
  EXPECT_EQ(std::count(keys.begin(), keys.begin() + 12, ConfigKey::Parameters), 12);
  EXPECT_EQ(std::count(keys.begin() + 12, keys.begin() + 63, ConfigKey::Configuration), 51);
  EXPECT_EQ(std::count(keys.begin() + 63, keys.end(), ConfigKey::Detector), 5);
  // Names on both sides of the group borders and at some inner positions catch a row that was
  // inserted, dropped or moved.
  EXPECT_EQ(entries[0].valueName, "BufferMemoryType");
  EXPECT_EQ(entries[11].valueName, "MsResSettleTime");
  EXPECT_EQ(entries[12].valueName, "DetWidthRes1");
  EXPECT_EQ(entries[41].valueName, "DeltaEvSpot5");
  EXPECT_EQ(entries[59].valueName, "UnscannedRecoveryWriteEveryNReads");
  EXPECT_EQ(entries[60].valueName, "SignatureFilePath");
  EXPECT_EQ(entries[62].valueName, "InterfaceType");
  EXPECT_EQ(entries[67].valueName, "DetConstantsRes5");
}

struct Row {
  const char* name;
  ConfigKey key;
  const char* type;
  const char* dosName;
  // The default as defaultText gives it, quotes included for a string.
  const char* byDefault;
  // Tells whether the entry has a place in the record.
  bool read;
};

// Inherits the reset, so each row sees the defaults of the built-in record.
class ConfigEntryRows : public ConfigEntries, public testing::WithParamInterface<Row> {};

TEST_P(ConfigEntryRows, HoldKeyTypeDosNameDefaultAndPlace) {
  const Row& row = GetParam();
  const ConfigEntry* entry = findConfigEntry(row.key, row.name);
  // Asserted, since the checks below dereference the entry.
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(typeText(entry->type), row.type);
  EXPECT_EQ(entry->dosName, row.dosName);
  EXPECT_EQ(defaultText(*entry), row.byDefault);
  EXPECT_EQ(entry->place.has_value(), row.read);
}

const auto P = ConfigKey::Parameters;
const auto C = ConfigKey::Configuration;
const auto D = ConfigKey::Detector;

// The detector defaults are the built-in width divided by 128 channels: 3.64117916327029 / 128
// gives 0.0284467122130491. InterfaceType is a String entry whose default is an integer, hence its
// 0 without quotes.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigEntryRows,
    testing::Values(
        Row{"BufferMemoryType", P, "String", "Buf_mem", "\"Q72\"", false},
        Row{"InterruptNumber", P, "DWORD", "Int_num", "10", false},
        Row{"GPIO14Base", P, "DWORD", "gpio14_port", "768", false}, Row{"SpotType", P, "DWORD", "Spot_type", "0", true},
        Row{"Ctl13Null", P, "DWORD", "gpio13_cnul", "16", false},
        Row{"MsResSettleTime", P, "DWORD", "res_settle_time", "12000", true},
        Row{"DetWidthRes1", C, "String", "d_width_res1", "\"3.641179\"", true},
        Row{"PassEvRes5", C, "String", "pass_ev_res5", "\"16.000000\"", true},
        Row{"SensitivityExpRes3", C, "String", "sens_ex_res3", "\"0.700000\"", true},
        Row{"V1OffsetRes1", C, "String", "V1_offset_res1", "\"60.500000\"", true},
        Row{"V1SlopeRes1", C, "String", "V1_slope_res1", "\"0.423228\"", true},
        Row{"DeltaEvSpot2", C, "String", "del_ev_spot2", "\"0.000000\"", true},
        Row{"RCode", C, "DWORD", "r_code", "1106", false}, Row{"ZCode", C, "DWORD", "z_code", "1109", false},
        Row{"Cal_V0_1500_Q46", C, "String", "cal_v0_1500_Q46", "\"163.900000\"", true},
        Row{"Cal_V1_Q41", C, "String", "cal_V1_Q41", "\"40.000000\"", true},
        Row{"DetectorGateRight", C, "DWORD", "gate_right", "128", true},
        Row{"ReferenceEnergy", C, "String", "not in DOS version", "\"1486.600000\"", true},
        Row{"UnscannedRecoveryWriteEveryNReads", C, "DWORD", "not in DOS version", "50", true},
        Row{"SignatureFilePath", C, "String", "", "\"\"", false},
        Row{"RecoveryFilePath", C, "String", "", "\"\"", false}, Row{"InterfaceType", C, "String", "", "0", false},
        Row{"DetConstantsRes1", D, "String", "", "\"0,0,0.0284467122130491\"", false},
        Row{"DetConstantsRes2", D, "String", "", "\"0,0,0.0625\"", false},
        Row{"DetConstantsRes3", D, "String", "", "\"0,0,0.11953125\"", false},
        Row{"DetConstantsRes4", D, "String", "", "\"0,0,0.16796875\"", false},
        Row{"DetConstantsRes5", D, "String", "", "\"0,0,0.011328125\"", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigEntries, NotesAreTheSystemsTexts) {
  EXPECT_EQ(findConfigEntry(P, "SupplyRange")->note, "Applies to supply type Q46 only: 0=Range-1, 1=Range1, 2=Range2.");
  EXPECT_EQ(findConfigEntry(C, "V1SlopeRes4")->note,
            "Used to calculate the V1 voltage as a function of analyzer Vr in setups where it is controlled "
            "independently.");
  EXPECT_EQ(findConfigEntry(C, "InterfaceType")->note,
            "Should be '6K4' | 'HPIB' | 'None'. Specifies the stage motion control system");
  EXPECT_EQ(findConfigEntry(D, "DetConstantsRes3")->note, "Det coefficients for res 3, comma separated text");
}

TEST_F(ConfigEntries, DefaultsFollowTheRecordAsItStands) {
  SpectrometerConfig changed;
  // Index 0 belongs to the names ending in 1.
  changed.V1OffsetRes[0] = 61.25;
  // 12.8 / 128 gives the 0.1 expected as the linear term of DetConstantsRes2.
  changed.DetWidthRes[1] = 12.8;
  changed.DetectorGateLeft = 3;
  changed.SupplyType = 2;
  replaceSpectrometerConfig(changed);
  EXPECT_EQ(defaultText(*findConfigEntry(C, "V1OffsetRes1")), "\"61.250000\"");
  EXPECT_EQ(defaultText(*findConfigEntry(D, "DetConstantsRes2")), "\"0,0,0.1\"");
  EXPECT_EQ(defaultText(*findConfigEntry(C, "DetectorGateLeft")), "3");
  // The Parameters rows offer their table defaults whatever the record holds.
  EXPECT_EQ(defaultText(*findConfigEntry(P, "SupplyType")), "0");
}

TEST_F(ConfigEntries, NamesAreFoundInTheirOwnKeyWithoutRegardToCase) {
  // Both lookups must return the same entry. Two null pointers would also be equal, so the next
  // line asks for a hit.
  EXPECT_EQ(findConfigEntry(C, "detwidthres2"), findConfigEntry(C, "DetWidthRes2"));
  EXPECT_NE(findConfigEntry(C, "DETWIDTHRES2"), nullptr);
  // The name exists, but under Configuration, so the search must stay within the key it is given.
  EXPECT_EQ(findConfigEntry(P, "DetWidthRes2"), nullptr);
  EXPECT_EQ(findConfigEntry(C, "DetWidthRes6"), nullptr);
}

TEST_F(ConfigEntries, PlacesReadAndWriteTheirField) {
  SpectrometerConfig config;
  // Copied out of the entry. A place is not tied to one record: it is given the record on each
  // call.
  const Place width = *findConfigEntry(C, "DetWidthRes3")->place;
  const Place gate = *findConfigEntry(C, "DetectorGateLeft")->place;
  EXPECT_FALSE(width.holdsInteger());
  EXPECT_TRUE(gate.holdsInteger());
  // An integer assigned to a floating-point field is converted and reads back as 7.0.
  width.assign(config, 7);
  gate.assign(config, 12);
  EXPECT_EQ(config.DetWidthRes[2], 7.0);
  EXPECT_EQ(config.DetectorGateLeft, 12);
  EXPECT_EQ(width.text(config), "7.000000");
  EXPECT_EQ(gate.text(config), "12");
  // The other direction is refused with an exception instead of cutting 1.5 down to 1.
  EXPECT_THROW(gate.assign(config, 1.5), std::bad_variant_access);
}

struct KeyName {
  const char* text;
  // Empty when the text names no key of the vocabulary.
  std::optional<ConfigKey> key;
};

class ConfigKeyNames : public testing::TestWithParam<KeyName> {};

TEST_P(ConfigKeyNames, AreOnlyTheThreeKeysOfTheVocabulary) { EXPECT_EQ(keyNamed(GetParam().text), GetParam().key); }

// The accepted texts vary the case, leave out the root or start with a backslash. A subkey, a
// parent key, another root and the empty text are refused, so a partial match is not enough.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConfigKeyNames,
    testing::Values(KeyName{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Tarnex\\Configuration", C},
                    KeyName{"hkey_local_machine\\software\\corvane\\tarnex\\configuration\\detector", D},
                    KeyName{"\\SYSTEM\\CurrentControlSet\\Services\\Acqdrv\\Acqdrv0\\Parameters", P},
                    KeyName{"SOFTWARE\\Corvane\\Tarnex\\Configuration", C},
                    KeyName{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Tarnex\\Configuration\\XRays", std::nullopt},
                    KeyName{"HKEY_CURRENT_USER\\SOFTWARE\\Corvane\\Tarnex\\Configuration", std::nullopt},
                    KeyName{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane", std::nullopt}, KeyName{"", std::nullopt}));

TEST(ConfigKeyTexts, AreTheFullKeyAndThePathBelowTheRoot) {
  EXPECT_EQ(keyText(P), "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Acqdrv\\Acqdrv0\\Parameters");
  // The path keeps its leading backslash after the root is taken off.
  EXPECT_EQ(keyPath(D), "\\SOFTWARE\\Corvane\\Tarnex\\Configuration\\Detector");
}

}  // namespace
