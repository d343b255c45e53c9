/*
 * Tests the Key wrapper through real hives below the fixture's machine root. They cover typed
 * values written and read back, the split between an absent value (nullopt or false) and a failure
 * (RegistryError), and the ownership of handles. Where Key would refuse to write the bytes a test
 * needs, the test first creates the value through Key and then overwrites its stored bytes with
 * storeRaw.
 */
#include "RawValue.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"

#include <gtest/gtest.h>

namespace {

using registry::Key;
using registry::RegistryError;

class RegistryKey : public testing::MachineRootTest {};

TEST_F(RegistryKey, OpenFindsOnlyExistingKeys) {
  EXPECT_FALSE(Key::open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane"));
  EXPECT_FALSE(Key::exists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane"));
  Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex");
  EXPECT_TRUE(Key::open(HKEY_LOCAL_MACHINE, "software\\corvane"));
  EXPECT_TRUE(Key::exists(HKEY_LOCAL_MACHINE, "SOFTWARE\\CORVANE\\TARNEX"));
}

TEST_F(RegistryKey, ValuesRoundTripByType) {
  Key key = Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
  key.writeString("XraySource", "Al Ka");
  key.writeString("Empty", "");
  // The largest DWORD shows that the value is not taken as signed or as an error mark.
  key.writeDword("Resolution", 0xFFFFFFFFu);
  const std::vector<BYTE> bytes = {0, 1, 2, 0, 255};
  key.writeBinary("Signature", bytes);
  key.writeMultiString("Names", {"one", "two words", "three"});
  key.writeMultiString("NoNames", {});

  // Reads through a second handle, with some names in another case, so the results come from the
  // hive and not from the writing object.
  Key reopened = *Key::open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
  EXPECT_EQ(reopened.readString("xraysource"), "Al Ka");
  EXPECT_EQ(reopened.readString("Empty"), "");
  EXPECT_EQ(reopened.readDword("RESOLUTION"), 0xFFFFFFFFu);
  EXPECT_EQ(reopened.readBinary("Signature"), bytes);
  EXPECT_EQ(reopened.readMultiString("Names"), (std::vector<std::string>{"one", "two words", "three"}));
  // An empty list reads back as an empty list, not as an absent value.
  EXPECT_EQ(reopened.readMultiString("NoNames"), std::vector<std::string>{});
  EXPECT_EQ(reopened.valueNames(),
            (std::vector<std::string>{"XraySource", "Empty", "Resolution", "Signature", "Names", "NoNames"}));
}

TEST_F(RegistryKey, MissingOrOtherTypedValuesReadAsNothing) {
  Key key = Key::create(HKEY_CURRENT_USER, "Prefs");
  key.writeDword("Number", 3);
  key.writeString("Text", "3");
  EXPECT_EQ(key.readString("Absent"), std::nullopt);
  EXPECT_EQ(key.readDword("Absent"), std::nullopt);
  // A value of another type reads as absent instead of being converted: the number 3 is not "3",
  // nor the other way round.
  EXPECT_EQ(key.readString("Number"), std::nullopt);
  EXPECT_EQ(key.readDword("Text"), std::nullopt);
  EXPECT_EQ(key.readBinary("Text"), std::nullopt);
  EXPECT_EQ(key.readMultiString("Text"), std::nullopt);
}

TEST_F(RegistryKey, HostileStoredMultiStringsEndAtTheirLastByteOrFirstEmptyString) {
  Key key = Key::create(HKEY_CURRENT_USER, "Hostile");
  const auto hive = machineRootPath() / "registry" / "HKCU.db";
  // Raw bytes and the strings expected from them. In the second case the empty string after "one"
  // ends the list, so "two" is lost; in the third the list ends before it starts.
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {std::string_view("one\0two", 7), {"one", "two"}},
      {std::string_view("one\0\0two\0\0", 10), {"one"}},
      {std::string_view("\0one\0\0", 6), {}},
      {std::string_view("", 0), {}},
  };
  for (const auto& [stored, strings] : cases) {
    // storeRaw updates an existing row, so the value is created first. It finds the row by value
    // name alone and expects one match, so the name must not occur in another key of this hive.
    key.writeBinary("Names", {});
    registry_testing::storeRaw(hive, "Names", REG_MULTI_SZ,
                               std::span(reinterpret_cast<const BYTE*>(stored.data()), stored.size()));
    EXPECT_EQ(key.readMultiString("Names"), strings);
    // The stored type is still REG_MULTI_SZ, so reading it as a single string finds nothing.
    EXPECT_EQ(key.readString("Names"), std::nullopt);
  }
  key.writeString("Text", "");
  // Expandable strings are read by readString too, and end at the first zero byte: "a\0b" gives
  // "a".
  registry_testing::storeRaw(hive, "Text", REG_EXPAND_SZ, std::span(reinterpret_cast<const BYTE*>("a\0b"), 3));
  EXPECT_EQ(key.readString("Text"), "a");
}

TEST_F(RegistryKey, ReadsLongValuesWhole) {
  Key key = Key::create(HKEY_CURRENT_USER, "Prefs");
  const std::string longText(100000, 'q');
  key.writeString("Long", longText);
  EXPECT_EQ(key.readString("Long"), longText);
}

TEST_F(RegistryKey, RefusesStringsItCannotStore) {
  Key key = Key::create(HKEY_CURRENT_USER, "Prefs");
  // An empty string in the middle would end the list early on reading, so writing it is refused.
  EXPECT_THROW(key.writeMultiString("Names", {"a", "", "b"}), RegistryError);
  EXPECT_THROW(key.writeString("Zero", std::string_view("a\0b", 3)), RegistryError);
  // The refused writes left nothing behind, not even an empty value.
  EXPECT_TRUE(key.valueNames().empty());
}

TEST_F(RegistryKey, DeletesValuesAndTrees) {
  Key root = Key::create(HKEY_LOCAL_MACHINE, "Root");
  Key::create(root.handle(), "B\\Deep").writeDword("x", 1);
  Key::create(root.handle(), "a");
  root.writeDword("Compact", 1);
  // Subkeys are sorted without regard to case. By byte value "B" would come before "a".
  EXPECT_EQ(root.subkeys(), (std::vector<std::string>{"a", "B"}));

  EXPECT_TRUE(root.deleteValue("COMPACT"));
  // The second delete returns false instead of throwing: an absent value is not a failure.
  EXPECT_FALSE(root.deleteValue("Compact"));
  EXPECT_TRUE(root.deleteTree("b"));
  EXPECT_FALSE(root.deleteTree("b"));
  EXPECT_EQ(root.subkeys(), std::vector<std::string>{"a"});
  EXPECT_FALSE(Key::exists(HKEY_LOCAL_MACHINE, "Root\\B\\Deep"));
}

TEST_F(RegistryKey, FailuresCarryTheErrorCode) {
  Key doomed = Key::create(HKEY_LOCAL_MACHINE, "Doomed");
  // An empty path deletes the opened key itself, while doomed still holds a handle to it.
  ASSERT_TRUE(Key::open(HKEY_LOCAL_MACHINE, "Doomed")->deleteTree(""));
  try {
    doomed.writeDword("Value", 1);
    FAIL() << "writing into a deleted key succeeded";
  } catch (const RegistryError& error) {
    EXPECT_EQ(error.code(), ERROR_KEY_DELETED);
    // The message names both the key and the value, so a failure can be traced to its place.
    EXPECT_NE(std::string(error.what()).find("Doomed\\Value"), std::string::npos) << error.what();
  }
  EXPECT_THROW(doomed.subkeys(), RegistryError);
  EXPECT_THROW(doomed.readString("Value"), RegistryError);
}

TEST_F(RegistryKey, MovedKeysCloseOnce) {
  Key first = Key::create(HKEY_CURRENT_USER, "Moved");
  const HKEY handle = first.handle();
  Key second = std::move(first);
  EXPECT_EQ(second.handle(), handle);
  Key third = Key::create(HKEY_CURRENT_USER, "Other");
  // third already owns a handle to "Other", so this covers assignment over an open key as well as
  // construction by move.
  third = std::move(second);
  EXPECT_EQ(third.handle(), handle);
  // Had a moved-from key closed the shared handle, this write would fail.
  third.writeDword("StillOpen", 1);
  EXPECT_EQ(third.readDword("StillOpen"), 1u);
}

}  // namespace
