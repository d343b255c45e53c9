// Hostile files in the worksheet's own format: a file is read or refused, and what is read
// writes a file that reads back the same, byte for byte in every text and format, and
// writes an .xlsx or refuses with the book's error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "sheet/BookFile.h"
#include "testing/TempMachineRoot.h"

namespace {

bool sameText(const sheet::Book& a, const sheet::Book& b) {
  if (a.formats() != b.formats() || a.definedNames() != b.definedNames() || a.numSheets() != b.numSheets())
    return false;
  for (int i = 0; i < a.numSheets(); ++i) {
    const sheet::Sheet &s = a.sheets()[i], &t = b.sheets()[i];
    if (s.name != t.name || s.columns != t.columns || s.objects != t.objects || s.print != t.print) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::optional<sheet::Book> book;
  try {
    book = sheet::bookFromOwnFormat(bytes);
  } catch (const sheet::BookError&) { return 0; }
  // A file the book wrote is one it reads: a refusal here ends the run.
  QByteArray written = sheet::ownFormat(*book);
  sheet::Book read = sheet::bookFromOwnFormat(written);
  if (sheet::ownFormat(read) != written || !sameText(*book, read)) std::abort();
  static const testing::TempMachineRoot machineRoot;
  try {
    sheet::writeEx(*book, (machineRoot.path() / "book.xlsx").string(), sheet::FileType::Xlsx);
  } catch (const sheet::BookError&) {}
  return 0;
}
