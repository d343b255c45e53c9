// Hostile rows of the composition table's column layout ("tblCompTblNames") through the
// layout's reader, the book's lay-out and a rebuild frame of each sheet. The input is lines
// "c<colnumber>|<heading>|<visible>|<width>|<sheet>" (serializetesting/FuzzRows.h).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "ColumnLayout.h"
#include "SheetFrame.h"
#include "com/Com.h"
#include "dao/DBEngine.h"
#include "serializetesting/FuzzRows.h"
#include "testing/TempMachineRoot.h"

namespace {

namespace stdfs = std::filesystem;
using serialize::fuzz::Table;

const Table tables[] = {{'c', "tblCompTblNames", {"colnumber", "heading", "visible", "width", "sheet"}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const testing::TempMachineRoot machineRoot;
  const auto lines = serialize::fuzz::split(std::string_view(reinterpret_cast<const char*>(data), size), '\n');
  const stdfs::path file = machineRoot.path() / "layout.mdb";
  stdfs::remove(file);
  stdfs::copy_file(stdfs::path(TARNEX_DATABASES) / "programdb.mdb", file);
  auto db = dao::DBEngine::instance().OpenDatabase(file.string());
  db->Execute("DELETE FROM tblCompTblNames");
  serialize::fuzz::addRows(*db, tables, lines);
  viewer::comptbl::ColumnLayout layout;
  try {
    layout = viewer::comptbl::ColumnLayout::read(*db);
  } catch (const std::exception&) {
    SetErrorInfo(0, nullptr);
    return 0;
  }
  sheet::Book book;
  book.setNumSheets(3);
  layout.lay(book);
  for (int sheet = 1; sheet <= 3; ++sheet) viewer::comptbl::SheetFrame frame(book, sheet, layout, sheet > 1);
  return 0;
}
