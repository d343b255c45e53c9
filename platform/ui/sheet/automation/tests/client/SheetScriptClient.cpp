// A script client in its own process: knows the workbook only by its ProgID and its members
// only by name. Reads the book file given, writes a cell from a formula over what it found,
// and writes the book back; on an error prints the error's text and exits with 1.
#include <cstdio>

#include "com/Com.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  try {
    auto book = com::createObject<IDispatch>("VCF150Ctl.F1Book");
    com::callMethod(book.get(), "ReadEx", {argv[1]});
    com::invokeByName(book.get(), "FormulaRC", DISPATCH_PROPERTYPUT, {2, 1, argv[2]});
    com::Variant row(0L), col(0L);
    com::callMethod(book.get(), "GetActiveCell", {com::Variant::byRef(&row), com::Variant::byRef(&col)});
    com::invokeByName(book.get(), "NumberRC", DISPATCH_PROPERTYPUT, {3, 1, row.toLong() * 100 + col.toLong()});
    com::callMethod(book.get(), "WriteEx", {argv[1], 5});
    return 0;
  } catch (const com::ComError& e) {
    std::printf("%s", e.description().c_str());
    return 1;
  }
}
