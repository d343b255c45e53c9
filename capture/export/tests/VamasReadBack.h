#pragma once
// What xyconv (xylib) reads of a VAMAS file, checked against the file itself.
#include <string>

namespace vornexport::test {

// Expects xylib to find the blocks the header counts, each under its identifier, its abscissae
// from the block's start and increment and its ordinates as written.
void expectReadAsWritten(const std::string& file, const std::string& read);

}  // namespace vornexport::test
