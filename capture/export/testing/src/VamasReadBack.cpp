/*
 * Checks an exported VAMAS file by letting an independent reader, xylib's xyconv, list it and
 * comparing the listing with the file's own lines. readBack does the whole round: it runs the
 * program, parses the listing into blocks and walks the file block by block. Mismatches are
 * reported as GoogleTest failures and not as return values.
 */
#include "vornexporttesting/VamasReadBack.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace vornexport::test {
namespace {

// Only lines closed by CR LF count. Text behind the last one is dropped, so "a\r\nb\r\nc" gives
// "a" and "b", and a file with bare line feeds gives no lines.
std::vector<std::string> linesOf(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(file.substr(start, end - start));
  return lines;
}

// The tolerance has a fixed and a relative part, since the listing may print fewer digits than the
// file: for 1000000 it is 0.000001 + 0.001.
void expectClose(double read, const std::string& written) {
  const double value = std::stod(written);
  EXPECT_NEAR(read, value, 1e-6 + 1e-9 * std::fabs(value)) << "written " << written;
}

}  // namespace

std::string outputOf(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // Waits up to two minutes, as the exit code and the output are read right after.
  process.waitForFinished(120000);
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << program.toStdString();
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput().toStdString();
}

std::string fileText(const std::filesystem::path& file) {
  // Binary mode keeps the CR LF pairs, which linesOf needs, from being translated on Windows.
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string readBack(const std::filesystem::path& file) {
  // The final dash sends the listing to standard output, where outputOf collects it.
  std::string read = outputOf(XYCONV, {"-t", "vamas", QString::fromStdString(file.string()), "-"});
  expectReadAsWritten(fileText(file), read);
  return read;
}

std::vector<Block> readBlocks(const std::string& read) {
  std::vector<Block> blocks;
  std::istringstream in(read);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("### block #")) {
      // The prefix is 11 characters long, so the search starts at the block number. In "### block
      // #2 C 1s" the space is found at 12 and the identifier is "C 1s".
      blocks.push_back({line.substr(line.find(' ', 11) + 1), {}});
    } else if (!line.empty() && line[0] != '#' && !blocks.empty()) {
      // Reached only inside a block; comments, blank lines and anything before the first block are
      // passed over.
      std::istringstream point(line);
      double x = 0, y = 0;
      point >> x >> y;
      blocks.back().points.emplace_back(x, y);
    }
  }
  return blocks;
}

void expectReadAsWritten(const std::string& file, const std::string& read) {
  // The header's 22 lines end with the block count; a block's 50 lines before its ordinates hold
  // its identifier first, the abscissa start and increment at 34 and 35 and the ordinate count at 47.
  const std::vector<std::string> lines = linesOf(file);
  // The 22 header lines and at least the closing line; without them the index 21 below could lie
  // outside the vector.
  ASSERT_GE(lines.size(), 23u);
  const std::vector<Block> blocks = readBlocks(read);
  ASSERT_EQ(blocks.size(), std::stoul(lines[21])) << read;
  std::size_t at = 22;
  for (const Block& block : blocks) {
    SCOPED_TRACE("block " + block.identifier);
    // Each length is asserted before the lines are indexed, so a file cut short fails the test and
    // does not read past the end.
    ASSERT_GE(lines.size(), at + 50);
    EXPECT_EQ(block.identifier, lines[at]);
    const std::size_t count = std::stoul(lines[at + 47]);
    ASSERT_EQ(block.points.size(), count);
    ASSERT_GE(lines.size(), at + 50 + count);
    if (count > 0) expectClose(block.points[0].first, lines[at + 34]);
    if (count > 1) expectClose(block.points[1].first - block.points[0].first, lines[at + 35]);
    for (std::size_t i = 0; i < count; ++i) expectClose(block.points[i].second, lines[at + 50 + i]);
    // Steps over the block's fixed lines and its ordinates: a first block with 3 ordinates starts
    // at 22 and the next one at 75.
    at += 50 + count;
  }
  // After the last block the position must be on the closing line, so a wrong ordinate count or
  // extra lines show up here.
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at], "end of experiment");
}

}  // namespace vornexport::test
