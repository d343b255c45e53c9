/*
 * Checks how a caption is looked up in a list and how typed text such as 1,3-5 becomes table
 * positions. The parser puts its complaints and questions to the user through dialogs, which the
 * tests script before the call. It reads count as the table size and on success overwrites it with
 * the number of positions, so every case sets it afresh. Element 0 of the result is not a
 * position, and -1 in element 1 marks a failed check, which leaves count as it was.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dialogstesting/ScriptedDialogs.h"
#include "vorncore/PositionList.h"
#include "vorncore/RowOptions.h"

namespace vorncore {
namespace {

TEST(GetParmIndex, FindsCaptionsWithoutCase) {
  // Result 0 also means not found, so the caption in slot 0 can't be told from a missing one:
  // "ignored" gives 0 just as "Pass" does. The caption lbe stands at 2 and 5 and the first wins.
  // Blanks are not trimmed, so "LBE " is found at 3.
  const std::vector<std::string> captions{"ignored", "Scans/time", "lbe", "LBE ", "Ube", "lbe", ""};
  struct Case {
    const char* parm;
    short expected;
  } cases[] = {{"Scans/Time", 1}, {"LBE", 2}, {"UBE", 4}, {"LBE ", 3}, {"Pass", 0}, {"ignored", 0}};
  for (const auto& c : cases) EXPECT_EQ(GetParmIndex(captions, c.parm), c.expected) << c.parm;
  EXPECT_EQ(GetParmIndex({}, "LBE"), 0);
}

const std::string kLeading =
    "Must have a leading number to interpret positions. eg 1,3-5 etc\r\n"
    "Comas and dashs must be seperated.  eg: no use of 1,3,,5 or 1,3,-5";
const std::string kFirst = "The first character in the position specification must be a number.  eg 1,3-5";
const std::string kTriple = "You may not have a Position list of the form 3-6-8.  Replace with form 3-8.";

struct ListCase {
  const char* list;
  long count;
  std::vector<long> positions;  // empty: the check fails
  std::optional<std::string> message;
};

TEST(ParsePositionList, Lists) {
  // Blank text counts as ALL. A comma at the end is accepted, but an empty entry between commas is
  // not. A range may start and end on the same position, but 5-3 fails because it runs backward.
  const ListCase cases[] = {
      {"ALL", 5, {1, 2, 3, 4, 5}, {}},
      {"aLl", 5, {1, 2, 3, 4, 5}, {}},
      {"   ", 5, {1, 2, 3, 4, 5}, {}},
      {"1,3-5", 5, {1, 3, 4, 5}, {}},
      {"3-3", 5, {3}, {}},
      {"1-3,", 5, {1, 2, 3}, {}},
      {" 2 , 4 ", 5, {2, 4}, {}},
      {",1", 5, {}, kFirst},
      {"-1", 5, {}, kFirst},
      {"3-6-8", 9, {}, kTriple},
      {"1,3,,5", 5, {}, kLeading},
      {"1,3,-5", 5, {}, kLeading},
      {"1,x", 5, {}, kLeading},
      {"5-3", 5, {}, kLeading},
      {"1-", 5, {}, kLeading},
      {"7",
       5,
       {},
       "One of the Positions specified exceeds the largest table position Pos:5.\r\n"
       "Please correct the position entry and try again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    // Made anew for each case, so no expected dialog or transcript line carries over to the next.
    ui::ScriptedDialogs dialogs;
    if (c.message) dialogs.expectMsgBox(*c.message, ui::vbOK);
    long count = c.count;
    auto result = ParsePositionList(c.list, count);
    if (c.positions.empty()) {
      // Guards the read of element 1 below.
      ASSERT_GE(result.size(), 2u);
      EXPECT_EQ(result[1], -1);
      EXPECT_EQ(count, c.count);
    } else {
      EXPECT_EQ(std::vector<long>(result.begin() + 1, result.end()), c.positions);
      EXPECT_EQ(count, static_cast<long>(c.positions.size()));
    }
    EXPECT_EQ(dialogs.pending(), 0u);
    if (c.message) { EXPECT_EQ(dialogs.transcript().size(), 1u); }
  }
}

const std::string kRepeats =
    "The number of Positions specified exceeds the Number of Positions in the Table.\r\n"
    "The largest table position Number is POS3.\r\n"
    "If you are repeating positions, what is the total number of repeats?";

TEST(ParsePositionList, RepeatsWidenTheTable) {
  struct Case {
    std::optional<std::string> answer;
    std::vector<long> positions;
  } cases[] = {{"3", {1, 2, 3, 1, 2, 3}}, {"NONE", {}}, {"none", {}}, {"", {}}, {std::nullopt, {}}, {"-2", {}}};
  // Six entries against a table of three make the parser ask for repeats. With the answer 3 the
  // list is taken as typed and count becomes 6, the number of positions. NONE in either case,
  // blank text, a cancelled box and a negative number fail the check.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.value_or("(cancelled)"));
    ui::ScriptedDialogs dialogs;
    dialogs.expectInputBox(kRepeats, c.answer);
    long count = 3;
    auto result = ParsePositionList("1,2,3,1,2,3", count);
    if (c.positions.empty()) {
      EXPECT_EQ(result[1], -1);
      EXPECT_EQ(count, 3);
    } else {
      EXPECT_EQ(std::vector<long>(result.begin() + 1, result.end()), c.positions);
      EXPECT_EQ(count, 6);
    }
    EXPECT_EQ(dialogs.pending(), 0u);
  }
}

TEST(ParsePositionList, ARangeAsksWithPOSAndItsEndEntryWithPosAgainWhenStillShort) {
  ui::ScriptedDialogs dialogs;
  // The answer 1 leaves a table of 2 still short of position 4, so a second question follows. With
  // 2 the four positions fit.
  dialogs.expectInputBox("The largest table position Number is POS2.", "1");
  dialogs.expectInputBox("The largest table position Number is Pos:2.", "2");
  long count = 2;
  auto result = ParsePositionList("1-4", count);
  EXPECT_EQ(std::vector<long>(result.begin() + 1, result.end()), (std::vector<long>{1, 2, 3, 4}));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(dialogs.pending(), 0u);
}

}  // namespace
}  // namespace vorncore
