// The text boxes' settings in the designer's settings file.
#include <gtest/gtest.h>

#include "ColumnNumbers.h"

#include "layoutor/TextBoxPref.h"
#include "trace/Trace.h"

namespace layoutor {
namespace {

TEST(TextBoxPref, AfterConstructionAndFromAnEmptyFile) {
  // A new object and one read from an empty file differ: the background goes from white to 0, and
  // the column list from empty to the section's default order.
  TextBoxPref fresh(kPeakFitSection);
  EXPECT_EQ(fresh.backgroundColour, 0xFFFFFF);
  EXPECT_EQ(fresh.centre, 5040);
  EXPECT_EQ(fresh.top, 2160);
  EXPECT_EQ(fresh.backgroundMode, bmMatchChart);
  EXPECT_FALSE(fresh.autoGenerate);
  EXPECT_EQ(fresh.columns.Count(), 0u);

  for (const auto& [section, order, columns] :
       {std::tuple{kPeakFitSection, kPeakFitColumns, std::vector<int>{23, 7, 10, 8}},
        std::tuple{kCompTableSection, kCompTableColumns, std::vector<int>{23, 7, 10, 8, 26, 20, 9, 15}}}) {
    TextBoxPref read(section);
    // The face set before reading must survive a file without a font name, while the other font
    // fields end at TextFont's defaults.
    read.font.name = "Current Face";
    read.ReadFromIni(fs::IniFile(), order);
    EXPECT_EQ(read.backgroundColour, 0);
    EXPECT_EQ(read.backgroundMode, bmMatchChart);
    EXPECT_EQ(read.centre, 5040);
    EXPECT_EQ(read.top, 2160);
    EXPECT_EQ(columnsOf(read.columns), columns);
    TextFont expected;
    expected.name = "Current Face";
    EXPECT_EQ(read.font, expected);
  }
}

TEST(TextBoxPref, EveryKeyOfBothBoxesRoundTrips) {
  fs::IniFile ini;
  TextBoxPref peaks(kPeakFitSection), composition(kCompTableSection);
  // After the name come size, charset, colour, pitch and the four style flags. The flags are
  // written as digits in the order bold, italic, underline, strikeout, so these give 1010.
  peaks.font = {"DejaVu Serif", 12, 0, 0x0000FF, 2, true, false, true, false};
  // Colours are stored in decimal: 0xF96F2A becomes 16346922.
  peaks.backgroundColour = 0xF96F2A;
  peaks.centre = 7000;
  peaks.top = 0;
  peaks.backgroundMode = bmSpecificColour;
  peaks.autoGenerate = true;
  // The arguments are the column and then its place counted from 1, so the two calls give the
  // order 26,3.
  peaks.columns.SetPosition(26, 1);
  peaks.columns.SetPosition(3, 2);
  composition.font = {"DejaVu Sans", 18, 238, 0x808080, 1, false, true, false, true};
  composition.backgroundMode = bmTransparent;
  trace::CaptureSink trace;
  peaks.WriteToIni(ini);
  composition.WriteToIni(ini);
  EXPECT_EQ(trace.lines(), (std::vector<std::string>{"TextBoxPref::WriteToIni: TextBoxPeakFit autogen = true",
                                                     "TextBoxPref::WriteToIni: TextBoxCompTable autogen = false"}));
  EXPECT_EQ(ini.text(),
            "[TextBoxPeakFit]\nBackgroundColor=16346922\nBackgroundMode=2\nAutoGenerate=1\nCenter=7000\nTop=0\n"
            "ColumnOrder=26,3\n"
            "[TextBoxPeakFitFont]\nCharset=0\nColor=255\nSize=12\nName=DejaVu Serif\nPitch=2\nStyle=1010\n"
            "[TextBoxCompTable]\nBackgroundColor=16777215\nBackgroundMode=0\nAutoGenerate=0\nCenter=5040\n"
            "Top=2160\nColumnOrder=\n"
            "[TextBoxCompTableFont]\nCharset=238\nColor=8421504\nSize=18\nName=DejaVu Sans\nPitch=1\nStyle=0101\n");

  // Reading starts from the written text, so the values have to survive the file format itself.
  const fs::IniFile reread(ini.text());
  for (const TextBoxPref* written : {&peaks, &composition}) {
    TextBoxPref back(written->Section());
    // Both boxes are read with the same default order, which must not show through. The
    // composition box was written with an empty ColumnOrder, and a key that is present but empty
    // means no columns, whereas a missing key means the default.
    back.ReadFromIni(reread, kCompTableColumns);
    EXPECT_EQ(back.font, written->font);
    EXPECT_EQ(back.backgroundColour, written->backgroundColour);
    EXPECT_EQ(back.centre, written->centre);
    EXPECT_EQ(back.top, written->top);
    EXPECT_EQ(back.backgroundMode, written->backgroundMode);
    EXPECT_EQ(back.autoGenerate, written->autoGenerate);
    EXPECT_EQ(columnsOf(back.columns), columnsOf(written->columns));
  }
}

TEST(TextBoxPref, HandWrittenValues) {
  const fs::IniFile ini(
      "[TextBoxPeakFit]\nAutoGenerate=7\nCenter=-5\nTop=-1\nBackgroundColor=x\n"
      "[TextBoxPeakFitFont]\nStyle=0101\nCharset=514\n"
      "[TextBoxCompTable]\nAutoGenerate=yes\n[TextBoxCompTableFont]\nStyle=1\n");
  trace::CaptureSink trace;
  TextBoxPref peaks(kPeakFitSection);
  peaks.ReadFromIni(ini, kPeakFitColumns);
  // Any number but 0 counts as true here, while the "yes" of the other box is no number and reads
  // as false.
  EXPECT_TRUE(peaks.autoGenerate);
  // Negative positions are raised to 0.
  EXPECT_EQ(peaks.centre, 0);
  EXPECT_EQ(peaks.top, 0);
  EXPECT_EQ(peaks.backgroundColour, 0);
  // Only the low byte of the charset is kept: 514 is 2 * 256 + 2, which leaves 2.
  EXPECT_EQ(peaks.font.charset, 2);
  EXPECT_FALSE(peaks.font.bold);
  EXPECT_TRUE(peaks.font.italic);
  EXPECT_FALSE(peaks.font.underline);
  EXPECT_TRUE(peaks.font.strikeout);
  TextBoxPref composition(kCompTableSection);
  composition.ReadFromIni(ini, kCompTableColumns);
  EXPECT_FALSE(composition.autoGenerate);
  // A style shorter than four digits sets the flags it has, and the rest are off: "1" is bold
  // alone.
  EXPECT_TRUE(composition.font.bold);
  EXPECT_FALSE(composition.font.italic);
  EXPECT_EQ(trace.lines(), (std::vector<std::string>{"TextBoxPref::ReadFromIni: TextBoxPeakFit autogen = true",
                                                     "TextBoxPref::ReadFromIni: TextBoxCompTable autogen = false"}));
}

TEST(TextBoxPref, ColumnOrders) {
  // A repeated column moves to its later place, so 23,7,23 gives 7,23. An unknown number such as
  // 279 is dropped with one trace line; if no column is left, the default order is used with
  // another, making three with the autogen line. An item that is not an integer, is empty or is
  // too large rejects the whole list at once, with a single line more. An empty value is a valid
  // order without columns.
  const struct {
    const char* stored;
    std::vector<int> columns;
    std::size_t traces;  // the autogen line included
  } cases[] = {
      {"23, 7", {23, 7}, 1},
      {"\"23\" 7,  10", {23, 7, 10}, 1},
      {"23,7,23", {7, 23}, 1},
      {"", {}, 1},
      {"23,279,7", {23, 7}, 2},
      {"x", {23, 7, 10, 8}, 2},
      {"23,7.5", {23, 7, 10, 8}, 2},
      {"23,,7", {23, 7, 10, 8}, 2},
      {"279", {23, 7, 10, 8}, 3},
      {"0", {23, 7, 10, 8}, 3},
      {"99999999999", {23, 7, 10, 8}, 2},
  };
  for (const auto& c : cases) {
    TextBoxPref box(kPeakFitSection);
    // A new sink for each case keeps the counts apart.
    trace::CaptureSink trace;
    box.ReadFromIni(fs::IniFile(std::string("[TextBoxPeakFit]\nColumnOrder=") + c.stored + "\n"), kPeakFitColumns);
    EXPECT_EQ(columnsOf(box.columns), c.columns) << c.stored;
    EXPECT_EQ(trace.lines().size(), c.traces) << c.stored;
  }
}

TEST(TextBoxPref, CommaText) {
  // Blanks separate items just as commas do, and blanks around a comma add nothing. Two commas in
  // a row enclose an empty item, but a comma at the end starts none. Within quotes a doubled quote
  // stands for one, and a quote that is not closed runs to the end of the text.
  const struct {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
      {"a,b", {"a", "b"}},
      {" a  b ", {"a", "b"}},
      {"a , b", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a"}},
      {"\"a b\",c", {"a b", "c"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"open", {"open"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitCommaText(c.text), c.items) << c.text;
}

TEST(TextBoxPref, AssignTakesEverythingButTheSection) {
  // The two sections differ so that copying the section as well would be noticed.
  TextBoxPref from(kPeakFitSection), to(kCompTableSection);
  from.font.size = 14;
  from.backgroundColour = 0x123456;
  from.centre = 1;
  from.top = 2;
  from.backgroundMode = bmTransparent;
  from.autoGenerate = true;
  from.columns.SetPosition(9, 1);
  // This moves the source's reading position past column 9; the copy must still begin at its first
  // column.
  from.columns.NextColumn();
  to.Assign(from);
  EXPECT_EQ(to.Section(), kCompTableSection);
  EXPECT_EQ(to.font, from.font);
  EXPECT_EQ(to.backgroundColour, 0x123456);
  EXPECT_EQ(to.centre, 1);
  EXPECT_EQ(to.top, 2);
  EXPECT_EQ(to.backgroundMode, bmTransparent);
  EXPECT_TRUE(to.autoGenerate);
  EXPECT_EQ(to.columns.NextColumn(), 9);
}

}  // namespace
}  // namespace layoutor
