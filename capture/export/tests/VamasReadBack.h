#pragma once
// What xyconv (xylib) reads of a VAMAS file, checked against the file itself.
#include <string>
#include <utility>
#include <vector>

namespace vornexport::test {

struct Block {
  std::string identifier;
  std::vector<std::pair<double, double>> points;
};

// The blocks as xyconv lists them: "### block #n identifier", then a line "x<TAB>y" a point.
std::vector<Block> readBlocks(const std::string& read);

// Expects xylib to find the blocks the header counts, each under its identifier, its abscissae
// from the block's start and increment and its ordinates as written.
void expectReadAsWritten(const std::string& file, const std::string& read);

}  // namespace vornexport::test
