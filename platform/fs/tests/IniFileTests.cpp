#include "fs/IniFile.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

const char* const kChart =
    "; chart settings\n"
    "[Axes]\n"
    "XMin = 0.5\n"
    "Title=Fe 2p = iron\n"
    "\n"
    "[Vendor Extras]\n"
    "Opaque line\n"
    "Mode=3\n";

TEST(IniFile, SectionsAndKeysAreFoundWithoutCase) {
  const fs::IniFile ini(kChart);
  EXPECT_EQ(ini.value("AXES", "xmin"), "0.5");
  EXPECT_EQ(ini.value("axes", "TITLE"), "Fe 2p = iron");
  EXPECT_EQ(ini.value("vendor extras", "mode"), "3");
  EXPECT_TRUE(ini.hasSection("Vendor EXTRAS"));
  EXPECT_EQ(ini.value("Axes", "Mode"), std::nullopt);
  EXPECT_EQ(ini.value("Missing", "XMin"), std::nullopt);
}

TEST(IniFile, WhatItDoesNotChangeIsWrittenBackAsRead) {
  fs::IniFile ini(kChart);
  ini.set("axes", "XMIN", "2");
  ini.set("Axes", "YMax", "10");
  ini.set("Colours", "Back", "16777215");
  EXPECT_EQ(ini.text(),
            "; chart settings\n[Axes]\nXMin=2\nTitle=Fe 2p = iron\n\nYMax=10\n"
            "[Vendor Extras]\nOpaque line\nMode=3\n[Colours]\nBack=16777215\n");
}

TEST(IniFile, NumbersAreReadOnlyWhenTheWholeValueIsOne) {
  const fs::IniFile ini("[N]\na=1.25\nb=-3e2\nc=+7\nd=1,5\ne=12px\nf=\ng=nan(x\n");
  const struct {
    const char* key;
    std::optional<double> number;
  } cases[] = {{"a", 1.25}, {"b", -300}, {"c", 7}, {"d", {}}, {"e", {}}, {"f", {}}, {"g", {}}, {"h", {}}};
  for (const auto& c : cases) EXPECT_EQ(ini.number("n", c.key), c.number) << c.key;
}

TEST(IniFile, NumbersUseTheCLocaleWhateverTheProcesssLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale";
  fs::IniFile ini;
  ini.setNumber("Scale", "Step", 0.25);
  ini.set("Scale", "Width", "1.5");
  const auto step = ini.value("scale", "step");
  const auto width = ini.number("scale", "width");
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_EQ(step, "0.25");
  EXPECT_EQ(width, 1.5);
}

}  // namespace
