// The typed ini values: what they write, and what they read back from hand-edited files.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "layoutor/PropInterfaces.h"

namespace PH_PropSettings {
namespace {

TEST(IniValue, WritesTheValueAndItsFlagUnderTwoKeysWhateverTheFlag) {
  fs::IniFile ini;
  TIniIntegerInterface colour("ChartLegend", "Color", 0);
  // Bit 31 is set, so as a signed number this is -2147483648 + 5 = -2147483643, the text expected
  // in the file. The cast back to unsigned below gives the same bits.
  colour.m_value.prop = static_cast<std::int32_t>(0x80000005u);
  colour.WriteIni(ini);
  EXPECT_EQ(ini.text(), "[ChartLegend]\nColor=-2147483643\nColor_doModify=0\n");
  TIniIntegerInterface back("ChartLegend", "Color", 0);
  back.ReadIni(ini);
  EXPECT_EQ(static_cast<std::uint32_t>(back.m_value.prop), 0x80000005u);
}

TEST(IniValue, AMissingOrUnreadableKeyGivesTheDefaultAndAFalseFlag) {
  // Value and flag are read independently. "12px" and "1,5" are refused whole rather than read as
  // 12 or 1, yet their flags 1 and 2 count as true; the word "true" is accepted neither as a value
  // nor as a flag.
  const fs::IniFile ini("[S]\nB=true\nB_doModify=true\nI=12px\nI_doModify=1\nF=1,5\nF_doModify=2\n");
  TIniBoolInterface b("S", "B", false);
  TIniIntegerInterface i("S", "I", 0);
  TIniFloatInterface f("S", "F", 0.0);
  TIniStringInterface s("S", "Name", "0");
  b.ReadIni(ini);
  i.ReadIni(ini);
  f.ReadIni(ini);
  s.ReadIni(ini);
  EXPECT_FALSE(b.m_value.prop);
  EXPECT_FALSE(b.m_value.doModify);
  EXPECT_EQ(i.m_value.prop, 0);
  EXPECT_TRUE(i.m_value.doModify);
  EXPECT_EQ(f.m_value.prop, 0.0);
  EXPECT_TRUE(f.m_value.doModify);
  EXPECT_EQ(s.m_value.prop, "0");
  EXPECT_FALSE(s.m_value.doModify);
}

// Line breaks and backslashes are escaped anywhere, blanks and tabs only at the ends of the text.
// In "\t a\tb \t" the inner tab therefore stays as it is, while the outer tabs and blanks become
// \t and \s.
TEST(IniValue, TextsKeepTheirLineBreaksAndBackslashesOnOneLine) {
  const struct {
    std::string held;
    std::string stored;
  } cases[] = {{"A\r\nB\r\n", "A\\r\\nB\\r\\n"},
               {"[Chart]\r\nClipPoints_doModify=1\r\n", "[Chart]\\r\\nClipPoints_doModify=1\\r\\n"},
               {"C:\\temp\\n", "C:\\\\temp\\\\n"},
               {"", ""},
               {"#,##0.0", "#,##0.0"},
               {" A title ", "\\sA title\\s"},
               {"\t a\tb \t", "\\t\\sa\tb\\s\\t"},
               {"  ", "\\s\\s"},
               {" \\s ", "\\s\\\\s\\s"}};
  for (const auto& c : cases) {
    fs::IniFile ini;
    TIniStringInterface text("ChartHeader", "Caption", "0");
    text.m_value.prop = c.held;
    text.WriteIni(ini);
    EXPECT_EQ(ini.value("ChartHeader", "Caption"), c.stored);
    // Parsing the written text anew shows that a value holding "[Chart]" and a line break opens no
    // section of its own.
    const fs::IniFile reread(ini.text());
    EXPECT_EQ(reread.text(), ini.text());
    TIniStringInterface back("ChartHeader", "Caption", "0");
    back.ReadIni(reread);
    EXPECT_EQ(back.m_value.prop, c.held);
  }
}

// A single backslash before an inner t or s does not come from the writer, which doubles
// backslashes and leaves inner tabs and blanks alone. Such text is kept as it stands.
TEST(IniValue, AHandWrittenTextWithoutEscapesReadsAsWritten) {
  const fs::IniFile ini("[S]\nA=C:\\temp\nB=trailing \\\nC=a\\tb\nD=x\\s\\sy\n");
  for (const auto& [key, expected] :
       {std::pair{"A", "C:\\temp"}, {"B", "trailing \\"}, {"C", "a\\tb"}, {"D", "x\\s\\sy"}}) {
    TIniStringInterface text("S", key, "0");
    text.ReadIni(ini);
    EXPECT_EQ(text.m_value.prop, expected) << key;
  }
}

TEST(IniValue, FloatsAreTheShortestCTextThatReadsBackEqual) {
  // Copied into a string, because a later setlocale call may overwrite the buffer returned.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  // German uses a decimal comma, so number formatting that follows the C locale would show up in
  // the comma check below.
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  const double values[] = {0.1, -1234.5678, 1e-300, std::numeric_limits<double>::max(), 2.0 / 3.0};
  for (double value : values) {
    fs::IniFile ini;
    TIniFloatInterface f("ChartAxisLeft", "Maximum", 0.0);
    f.m_value.prop = value;
    f.WriteIni(ini);
    EXPECT_EQ(ini.value("ChartAxisLeft", "Maximum")->find(','), std::string::npos);
    TIniFloatInterface back("ChartAxisLeft", "Maximum", 0.0);
    back.ReadIni(ini);
    EXPECT_EQ(back.m_value.prop, value);
  }
  // The locale belongs to the whole process and must be restored before the skip, which returns
  // from the test.
  std::setlocale(LC_ALL, before.c_str());
  if (!german) GTEST_SKIP() << "no de_DE locale";
}

}  // namespace
}  // namespace PH_PropSettings
