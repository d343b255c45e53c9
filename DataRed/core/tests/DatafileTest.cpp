/*
 * Checks how DataControlBlock reads a file of blocks into a tree. Each block is a header of
 * "key=value" lines closed by "!", then its payload: child blocks for a node, binary or
 * text-written numbers for an array, lines for a text block. The tests build such bytes by hand,
 * write them below the machine root and read them back through ReadFile, or through
 * ReadBlockFromFile where several top-level blocks share one stream. Besides the values they pin
 * what a failed read leaves behind: status, message boxes, dump file and memory taken.
 */
#include "spectrelcore/Datafile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "spectrelcore/SpectrelError.h"
#include "testing/MachineRootTest.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace {

// The closing "!" is added here with its CR LF, so a test of an unterminated header has to spell
// out its bytes.
std::string headerOf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text.append(line).append("\r\n");
  return text + "!\r\n";
}

// Copies the values as they lie in memory, so the element type has to match the width that the
// block's type number calls for.
template <class T>
std::string binary(std::initializer_list<T> values) {
  std::string bytes(values.size() * sizeof(T), '\0');
  std::memcpy(bytes.data(), std::data(values), bytes.size());
  return bytes;
}

// Files go below the fixture's machine root, and the same name overwrites the earlier file.
class DatafileTest : public testing::MachineRootTest {
 protected:
  std::filesystem::path write(const std::string& bytes, const char* name = "data.mrs") {
    std::filesystem::path path = machineRootPath() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // A mismatch is recorded without stopping, and the block is returned after a failed read too, so
  // tests can look at what was left in it. Each call rewrites data.mrs.
  std::unique_ptr<DataControlBlock> readFrom(const std::string& bytes, bool expectOk = true) {
    auto block = std::make_unique<DataControlBlock>();
    EXPECT_EQ(block->ReadFile(write(bytes)), expectOk);
    return block;
  }

  static std::string dump() {
    // Opened as binary so that the CR LF pairs the tests search for are not translated.
    std::ifstream in(DumpFilePath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// The header line "=comment", with nothing before the equals sign, is not kept. Links run both
// ways: parent and prev have to match firstChild and next.
TEST_F(DatafileTest, ReadsANodeWithAnArrayAndATextChild) {
  std::string bytes = headerOf({"type=0", "head_count=2", "data=Spectrum", "=comment"}) +
                      headerOf({"type=3", "array_size=3", "data=Data Array"}) + binary<std::int32_t>({7, -2, 40}) +
                      headerOf({"type=9", "line_count=2"}) + "first line\r\nsecond\r\n";
  auto root = readFrom(bytes);
  EXPECT_EQ(root->readStatus, kBlockReadComplete);
  EXPECT_EQ(root->type, BlockType::Node);
  EXPECT_EQ(root->count, 2);
  EXPECT_EQ(root->header, (std::vector<std::string>{"type=0", "head_count=2", "data=Spectrum"}));
  DataControlBlock* array = root->firstChild.get();
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->parent, root.get());
  EXPECT_EQ(array->Longs(), (std::vector<std::int32_t>{7, -2, 40}));
  DataControlBlock* text = array->next.get();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->prev, array);
  EXPECT_EQ(text->lines, (std::vector<std::string>{"first line", "second"}));
  // The search ignores case but not spaces.
  EXPECT_EQ(root->FindBlock("DATA=data array"), array);
  EXPECT_EQ(root->FindBlock("data = Data Array"), nullptr);
}

TEST_F(DatafileTest, HeaderKeysAreReadAsTheReaderKnowsThem) {
  // A count before "type" counts for a node only; "type" keeps its low 8 bits.
  auto node = readFrom(headerOf({"head_count=1", "type=0"}) + headerOf({"type=3", "array_size=0"}));
  EXPECT_EQ(node->count, 1);
  ASSERT_NE(node->firstChild, nullptr);
  // The size came before the type and is dropped, so the array is empty and the read succeeds with
  // no payload.
  auto array = readFrom(headerOf({"array_size=3", "type=3"}));
  EXPECT_EQ(array->count, 0);
  // 265 is 256 + 9, and the low 8 bits leave 9, a text block. The header itself keeps the text
  // "265".
  auto text = readFrom(headerOf({"type=265", "line_count=1"}) + "x\r\n");
  EXPECT_EQ(text->type, BlockType::Text);
  EXPECT_EQ(text->HeaderValue("TYPE"), "265");
  // "type " with a space is another key, so the lookup goes on to the second line. A missing key
  // does not count as one with an empty value.
  auto spaced = readFrom(headerOf({"type =3", "type=0"}));
  EXPECT_EQ(spaced->HeaderValue("type"), "0");
  EXPECT_TRUE(spaced->HeaderIs("type", "0"));
  EXPECT_FALSE(spaced->HeaderIs("missing", ""));
}

// Leading blanks are skipped, reading stops at the first character that is no digit, a line
// without a number gives 0, and values beyond 32 bits stop at the nearest limit. Too few lines
// make the read fail.
TEST_F(DatafileTest, TextWrittenArraysBecomeLongsOrDoubles) {
  auto ints = readFrom(headerOf({"type=12", "array_size=5"}) + "  -5\r\n12abc\r\nx\r\n2147483648\r\n-9999999999\r\n");
  EXPECT_EQ(ints->type, BlockType::Long);
  EXPECT_EQ(ints->Longs(), (std::vector<std::int32_t>{-5, 12, 0, 2147483647, -2147483647 - 1}));
  auto reals = readFrom(headerOf({"type=15", "array_size=2"}) + "1.5e1\r\n-2.5\r\n");
  EXPECT_EQ(reals->type, BlockType::Double);
  ASSERT_TRUE(reals->ConvertToLong());
  EXPECT_EQ(reals->Longs(), (std::vector<std::int32_t>{15, -2}));
  readFrom(headerOf({"type=13", "array_size=3"}) + "1\r\n", false);
  readFrom(headerOf({"type=10", "array_size=1"}), false);
}

TEST_F(DatafileTest, ConvertToLongRoundsAndRefusesWhatDoesNotFit) {
  auto doubles = readFrom(headerOf({"type=5", "array_size=4"}) + binary<double>({-3.5, 0.49, 1.5, -0.7}));
  ASSERT_TRUE(doubles->ConvertToLong());
  // Half is added and the fraction cut off: -3.5 becomes -3, -0.7 becomes -0.2 and then 0, and 1.5
  // becomes 2. A round-half-away function would give -4 and -1 instead.
  EXPECT_EQ(doubles->Longs(), (std::vector<std::int32_t>{-3, 0, 2, 0}));

  // As a float 2147483647 is stored as 2147483648, one too many for a signed 32-bit value. A
  // single misfit refuses the whole block, which keeps its type and its 8 bytes.
  auto floats = readFrom(headerOf({"type=4", "array_size=2"}) + binary<float>({1.0f, 2147483647.0f}));
  EXPECT_FALSE(floats->ConvertToLong());
  EXPECT_EQ(floats->type, BlockType::Float);
  EXPECT_EQ(floats->elements.size(), 8u);

  auto ulongs = readFrom(headerOf({"type=8", "array_size=1"}) + binary<std::uint32_t>({2147483648u}));
  EXPECT_FALSE(ulongs->ConvertToLong());

  // Narrow types widen by their own signedness: the byte -1 stays -1, while the unsigned 65535
  // does not turn negative.
  auto small = readFrom(headerOf({"type=1", "array_size=2"}) + binary<std::int8_t>({-1, 5}));
  ASSERT_TRUE(small->ConvertToLong());
  EXPECT_EQ(small->Longs(), (std::vector<std::int32_t>{-1, 5}));
  auto unsignedShorts = readFrom(headerOf({"type=7", "array_size=1"}) + binary<std::uint16_t>({65535}));
  ASSERT_TRUE(unsignedShorts->ConvertToLong());
  EXPECT_EQ(unsignedShorts->Longs(), (std::vector<std::int32_t>{65535}));

  auto text = readFrom(headerOf({"type=9", "line_count=0"}));
  EXPECT_FALSE(text->ConvertToLong());
}

// Five reads fail but just three boxes are scripted. No pending entry and a transcript of three
// show that the number is exact, not which read raised which box.
TEST_F(DatafileTest, EachAbortedReadShowsOneBoxAndSilentFailuresNone) {
  ui::ScriptedDialogs script;
  script.expectMsgBox("DataControlBlock abort", ui::vbOK)
      .expectMsgBox("DataControlBlock abort", ui::vbOK)
      .expectMsgBox("DataControlBlock abort", ui::vbOK);
  readFrom("type=3\r\narray_size=1\r\n!\nrest", false);
  readFrom(headerOf({"type=3", "array_size=4"}) + binary<std::int32_t>({1}), false);
  readFrom(headerOf({"type=9", "line_count=3"}) + "one\r\n", false);
  readFrom(headerOf({"type=13", "array_size=3"}) + "1\r\n", false);
  readFrom(headerOf({"type=10", "array_size=1"}), false);
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(script.transcript().size(), 3u);
}

TEST_F(DatafileTest, UnterminatedHeaderWritesTheDumpInTheDataFolder) {
  // The "!" is followed by a bare LF instead of CR LF, so it does not close the header and the
  // reader runs into the end of the file.
  auto block = readFrom("type=3\r\narray_size=1\r\n!\nrest", false);
  EXPECT_EQ(block->readStatus, 0u);
  std::string text = dump();
  EXPECT_NE(text.find("Reading file "), std::string::npos);
  EXPECT_NE(text.find("Error: ReadHeader failed to read line\r\n\r\n"), std::string::npos);
  // The dump belongs at DumpFilePath; one in the working directory would mean the path was not
  // used.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "DcbRead.dmp"));
}

TEST_F(DatafileTest, ShortTextBlockWritesTheDumpWithTheRestOfTheFile) {
  readFrom(headerOf({"type=9", "line_count=3"}) + "one\r\n", false);
  EXPECT_NE(dump().find("Error: Unable to read text line"), std::string::npos);
  readFrom(headerOf({"type=3", "array_size=4"}) + binary<std::int32_t>({1}), false);
}

// One line of 300 characters counts as two of the block's lines, the first cut at 254. That is why
// line_count=2 is met by a single line in the file.
TEST_F(DatafileTest, LongTextLinesContinueInTheNextLine) {
  std::string longLine(300, 'a');
  auto block = readFrom(headerOf({"type=9", "line_count=2"}) + longLine + "\r\n");
  ASSERT_EQ(block->lines.size(), 2u);
  EXPECT_EQ(block->lines[0].size(), 254u);
}

// After a block, blank lines and lines starting with "!" are skipped. A line starting with a form
// feed announces another block, and one starting with 0x1A ends the blocks. Both reads share one
// stream, since its position carries over from the first to the second.
TEST_F(DatafileTest, TopLevelBlocksAreSeparatedByFormFeedLines) {
  std::string bytes = headerOf({"type=3", "array_size=0"}) + "\r\n!anything\r\n\x0Cmore text\r\n" +
                      headerOf({"type=3", "array_size=1"}) + binary<std::int32_t>({9}) + "\x1A\r\n";
  DataFileStream file(write(bytes));
  DataControlBlock first;
  EXPECT_EQ(first.ReadBlockFromFile(file), kAnotherBlockFollows);
  EXPECT_EQ(first.readStatus, kBlockReadComplete);
  DataControlBlock second;
  EXPECT_EQ(second.ReadBlockFromFile(file), kEndOfBlocks);
  EXPECT_EQ(second.Longs(), (std::vector<std::int32_t>{9}));

  // Any other line between blocks is an error, and the message quotes it without its line end.
  DataFileStream bad(write(headerOf({"type=3", "array_size=0"}) + "garbage\r\n", "bad.mrs"));
  DataControlBlock block;
  try {
    block.ReadBlockFromFile(bad);
    FAIL() << "no exception";
  } catch (const SpectrelError& e) {
    EXPECT_STREQ(e.what(), "ReadBlockFromFile: unexpected line encountered <garbage>");
  }
}

// On success the old content of the list is replaced, and "=x" is left out as in a full read. If
// the header has no end or the file does not exist, the list stays as it was.
TEST_F(DatafileTest, ReadFirstHeaderLoadsTheFirstHeaderOnly) {
  std::vector<std::string> lines{"kept"};
  EXPECT_TRUE(ReadFirstHeader(write(headerOf({"type=0", "=x", "data=Multiple RegionS"}) + "junk"), lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"type=0", "data=Multiple RegionS"}));
  std::vector<std::string> untouched{"kept"};
  EXPECT_FALSE(ReadFirstHeader(write("type=0\r\n", "short.mrs"), untouched));
  EXPECT_FALSE(ReadFirstHeader(machineRootPath() / "missing.mrs", untouched));
  EXPECT_EQ(untouched, (std::vector<std::string>{"kept"}));
}

// 2147483647 doubles would take about 16 GB, so memory has to grow with the bytes really present
// and not with the count in the header.
TEST_F(DatafileTest, CountsBeyondTheEndOfTheFileFailWithoutAllocatingForThem) {
  for (const std::string& header :
       {headerOf({"type=5", "array_size=2147483647"}), headerOf({"type=3", "array_size=99999999999"}) + "abc",
        headerOf({"type=15", "array_size=2147483647"}) + "1.5\r\n",
        headerOf({"type=12", "array_size=2147483647"}) + "7\r\n"}) {
    auto block = readFrom(header, false);
    // elements holds bytes, so the limit is eight times the size of the small file.
    EXPECT_LE(block->elements.capacity(), 8 * header.size()) << header;
  }
  // The failed array has been read to the end, so the blocks end there.
  DataFileStream file(write(headerOf({"type=4", "array_size=2147483647"}) + "\x0C\r\n"));
  DataControlBlock block;
  // The form feed was consumed as array data; had it been left in the stream, it would have
  // announced another block.
  EXPECT_EQ(block.ReadBlockFromFile(file), kEndOfBlocks);
  EXPECT_EQ(block.readStatus, 0u);
}

// Files far deeper and wider than any instrument writes.
class DatafileShapeTest : public DatafileTest {
 protected:
  // Large enough that one stack frame per block would be likely to exhaust the stack.
  static constexpr int kBlocks = 100000;
};

// A header without a type is read as a node, so each block holds the next one. Freeing is tested
// as well, when root goes out of scope at the end.
TEST_F(DatafileShapeTest, DeepNestingIsReadSearchedAndFreedWithoutRecursion) {
  std::string bytes;
  for (int i = 0; i < kBlocks; ++i) bytes += headerOf({"head_count=1"});
  bytes += headerOf({"type=3", "array_size=1", "data=Deep"}) + binary<std::int32_t>({5});
  auto root = readFrom(bytes);
  DataControlBlock* deepest = root->FindBlock("data=deep");
  ASSERT_NE(deepest, nullptr);
  EXPECT_EQ(deepest->Longs(), (std::vector<std::int32_t>{5}));
  int depth = 0;
  for (const DataControlBlock* block = deepest; block->parent; block = block->parent) ++depth;
  EXPECT_EQ(depth, kBlocks);
}

// Blocks of type 3 without a size are empty arrays, so the file is headers only. Walking back over
// prev has to meet each of the other 99,999 siblings.
TEST_F(DatafileShapeTest, LongSiblingChainsAreReadInOrderAndSearched) {
  std::string bytes = headerOf({"head_count=" + std::to_string(kBlocks)});
  for (int i = 0; i < kBlocks - 1; ++i) bytes += headerOf({"type=3"});
  bytes += headerOf({"type=3", "data=Last"});
  auto root = readFrom(bytes);
  EXPECT_EQ(root->FindBlock("data=missing"), nullptr);
  DataControlBlock* last = root->FindBlock("data=Last");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last, root->lastChild);
  EXPECT_EQ(last->next, nullptr);
  int before = 0;
  for (const DataControlBlock* block = last->prev; block; block = block->prev) ++before;
  EXPECT_EQ(before, kBlocks - 1);
}

TEST_F(DatafileTest, FindBlockSearchesSiblingsBeforeChildrenAndLaterChildrenFirst) {
  // root -> {a -> {a1}, b -> {b1}}; a1 and b1 hold the same line, b1 is searched first.
  std::string bytes = headerOf({"type=0", "head_count=2"}) + headerOf({"type=0", "head_count=1", "name=a"}) +
                      headerOf({"type=3", "x=1", "name=a1"}) + headerOf({"type=0", "head_count=1", "name=b"}) +
                      headerOf({"type=3", "x=1", "name=b1"});
  auto root = readFrom(bytes);
  // From the root the search looks at a and b first, then goes into b before a, so b1 is found
  // although a1 comes first in the file.
  DataControlBlock* found = root->FindBlock("x=1");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->HeaderValue("name"), "b1");
  // Started on a child, the search covers its later siblings too and not just its own subtree.
  EXPECT_EQ(root->firstChild->FindBlock("name=b")->HeaderValue("name"), "b");
}

}  // namespace
