// Hostile files in the worksheet's own format: a file is read or refused, and what is read
// writes back to a file that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sheet/BookFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    sheet::Book book = sheet::bookFromOwnFormat(bytes);
    QByteArray written = sheet::ownFormat(book);
    if (sheet::ownFormat(sheet::bookFromOwnFormat(written)) != written) std::abort();
    sheet::xlsxFormat(book);
  } catch (const sheet::BookError&) {}
  return 0;
}
