#pragma once
// What other programs read of an exported file: xyconv (xylib) of a VAMAS file, checked against
// the file itself.
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vornexport::test {

// What a program prints on its standard output; the test fails when it fails.
std::string outputOf(const QString& program, const QStringList& arguments);

std::string fileText(const std::filesystem::path& file);

struct Block {
  std::string identifier;
  std::vector<std::pair<double, double>> points;
};

// The blocks as xyconv lists them: "### block #n identifier", then a line "x<TAB>y" a point.
std::vector<Block> readBlocks(const std::string& read);

// Expects xylib to find the blocks the header counts, each under its identifier, its abscissae
// from the block's start and increment and its ordinates as written.
void expectReadAsWritten(const std::string& file, const std::string& read);

// xyconv's listing of the VAMAS file, checked as above.
std::string readBack(const std::filesystem::path& file);

}  // namespace vornexport::test
