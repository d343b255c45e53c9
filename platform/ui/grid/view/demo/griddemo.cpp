// Shows a script-grid-like sheet and a bound grid with its navigator over a temporary
// database. With --screenshot FILE it saves the window as a picture and ends.
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <string>

#include "dao/DBEngine.h"
#include "data/BoundControls.h"
#include "data/BoundGrid.h"
#include "data/Navigator.h"
#include "grid/SheetView.h"
#include "ui/ColourNumbers.h"

namespace {

using namespace ui::grid;

constexpr vb::Colour kGrey = 8421504;
constexpr vb::Colour kLightGrey = 12632256;
constexpr vb::Colour kYellow = 65535;
constexpr long kRegions = 8;

// Leaves BlockMode on, so settings that follow reach the whole block until write() turns it off.
void address(Sheet& sheet, long col, long row, long col2, long row2) {
  sheet.Col(col);
  sheet.Row(row);
  sheet.Col2(col2);
  sheet.Row2(row2);
  sheet.BlockMode(true);
}

void write(Sheet& sheet, long col, long row, const std::string& text) {
  sheet.BlockMode(false);
  sheet.Col(col);
  sheet.Row(row);
  sheet.Text(text);
}

// Three rows a region: captions, values, and a grey spacer row.
void layOutScript(Sheet& sheet) {
  sheet.ReDraw(false);
  sheet.MaxCols(25);
  sheet.MaxRows(3 * kRegions);
  // Grey and locked is the base for the whole sheet. The region loop unlocks and recolours only
  // its caption and value rows, so the spacer rows keep this look.
  address(sheet, -1, -1, -1, -1);
  sheet.BackColor(kGrey);
  sheet.Lock(true);
  sheet.Action(ActionClear);
  for (long col = 1; col <= 25; ++col) write(sheet, col, 0, col == 1 ? "Function" : "Option " + std::to_string(col));
  for (long region = 0; region < kRegions; ++region) {
    // Region 0 takes rows 1 and 2 with spacer 3; region 7 takes 22 and 23 with spacer 24, the last
    // row.
    long caption = 3 * region + 1;
    address(sheet, 1, caption, 25, caption + 1);
    sheet.BackColor(vb::vbWindowBackground);
    sheet.Lock(false);
    sheet.CellBorderStyle(BorderStyleSolid);
    sheet.CellBorderType(BorderLeft | BorderRight | BorderTop | BorderBottom);
    sheet.CellBorderColor(kLightGrey);
    // The border settings above have no effect on the block until this action applies them.
    sheet.Action(ActionSetBorder);

    // Column 0 is the row header, so the region's numbered button sits beside its caption row.
    address(sheet, 0, caption, 0, caption);
    sheet.CellType(CellTypeButton);
    sheet.TypeButtonText(std::to_string(region + 1));
    sheet.TypeButtonColor(region == 2 ? kYellow : kLightGrey);

    address(sheet, 1, caption + 1, 1, caption + 1);
    sheet.CellType(CellTypeComboBox);
    sheet.TypeComboBoxList("Survey\tResHi\tDepth Profile\tEtch\t");
    // For a combo box, Value is the index into the list, so the list must be set first. Region 5
    // gives 5 % 4 = 1, "ResHi".
    sheet.Value(std::to_string(region % 4));
    for (long col = 2; col <= 25; ++col) write(sheet, col, caption, col % 4 == 0 ? "Scanned" : "Scans/Time");
    // Columns 4, 8 and so on to 24 are those captioned "Scanned" just above; both loops must keep
    // the same step.
    for (long col = 4; col <= 25; col += 4) {
      address(sheet, col, caption + 1, col, caption + 1);
      sheet.CellType(CellTypeCheckBox);
      sheet.Text(region % 2 ? "1" : "0");
    }
    for (long col : {2L, 3L, 5L}) {
      address(sheet, col, caption + 1, col, caption + 1);
      sheet.CellType(CellTypeNumber);
      // Region 0 shows 102, 103 and 105, region 7 shows 802, 803 and 805.
      sheet.Text(std::to_string(100 * (region + 1) + col));
    }
    // Locks two cells again after the region's block was unlocked, so this must come after that
    // step. One Text call fills both.
    address(sheet, 6, caption + 1, 7, caption + 1);
    sheet.BackColor(vb::vbApplicationWorkspace);
    sheet.Lock(true);
    sheet.Text("fixed");
  }
  sheet.ColWidth(-1, 9);
  // Measured once the texts are in place, and set after the -1 call, which would otherwise reset
  // column 1 to 9.
  sheet.ColWidth(1, sheet.MaxTextColWidth(1) + 2);
  sheet.ColsFrozen(1);
  sheet.ReDraw(true);
}

std::shared_ptr<dao::Database> regionDatabase(const std::string& path) {
  auto db = dao::DBEngine::instance().CreateDatabase(path);
  auto table = db->CreateTableDef("tblDepthProfile");
  auto id = table->CreateField("ID", dao::dbLong);
  // The engine numbers the records itself, which is why the INSERT below names no ID.
  id->Attributes(dao::dbAutoIncrField);
  table->Fields().Append(id);
  table->Fields().Append(table->CreateField("RegionName", dao::dbText, 50));
  table->Fields().Append(table->CreateField("CBE", dao::dbDouble));
  table->Fields().Append(table->CreateField("ScanType", dao::dbBoolean));
  table->Fields().Append(table->CreateField("WW", dao::dbDouble));
  table->Fields().Append(table->CreateField("Res#", dao::dbLong));
  db->TableDefs().Append(table);
  const char* names[] = {"C 1s", "O 1s", "N 1s", "Si 2p", "Fe 2p", "Au 4f"};
  // One parameter query serves all six records: each pass sets the three parameters and executes
  // it again. Res# needs brackets because of its # sign.
  auto add = db->CreateQueryDef("",
                                "PARAMETERS pname Text, pcbe Double, pscan Bit; INSERT INTO tblDepthProfile "
                                "(RegionName, CBE, ScanType, WW, [Res#]) VALUES (pname, pcbe, pscan, 20, 2)");
  double energies[] = {285, 531, 399, 99, 707, 84};
  for (int i = 0; i < 6; ++i) {
    add->Parameters("pname")->Value(com::Variant(names[i]));
    add->Parameters("pcbe")->Value(com::Variant(energies[i]));
    // True for even i, so C 1s, N 1s and Fe 2p are marked as scanned.
    add->Parameters("pscan")->Value(com::Variant(i % 2 == 0));
    add->Execute();
  }
  return db;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Deletes the folder when destroyed. It is declared before the database, so it goes after it and
  // the file isn't removed while still open.
  QTemporaryDir folder;
  auto db = regionDatabase(folder.filePath("regions.mdb").toStdString());

  // The sheet and the data control outlive the window that shows them.
  Sheet sheet;
  ui::data::DataControl data;
  QWidget window;
  window.setWindowTitle("griddemo");
  // The layout belongs to the window, and widgets added to it become the window's children, so the
  // window deletes what is created with new here.
  auto* layout = new QVBoxLayout(&window);

  auto* sheetView = new SheetView(sheet);
  layOutScript(sheet);
  layout->addWidget(new QLabel("Script grid"));
  layout->addWidget(sheetView, 3);

  auto* grid = new ui::data::BoundGrid;
  grid->DataSource(&data);
  data.Recordset(db->OpenRecordset("SELECT * FROM tblDepthProfile ORDER BY ID"));
  // Columns are numbered from 0 in field order, so 0 is ID and 3 is ScanType. They are set after
  // the recordset is opened, and applyColumns() then passes the settings on.
  grid->Columns(0).Visible = false;
  grid->Columns(3).Caption = "Scanned?";
  grid->applyColumns();
  auto* navigator = new ui::data::Navigator(data);
  auto* name = new ui::data::BoundTextBox;
  name->DataField("RegionName");
  name->DataSource(&data);
  // Captures locals of main by reference, which stay alive while the event loop runs.
  // AbsolutePosition counts from 0, hence the + 1.
  data.notices.reposition = [&] {
    navigator->Caption(std::to_string(data.Recordset()->AbsolutePosition() + 1) + " of " +
                       std::to_string(data.Recordset()->RecordCount()));
  };
  // Comes after the handler is set, so that this move can fill the navigator's caption; no handler
  // was in place when the recordset was opened.
  data.MoveNext();
  layout->addWidget(new QLabel("Region Definitions"));
  layout->addWidget(grid, 2);
  layout->addWidget(navigator);
  layout->addWidget(name);

  window.resize(1100, 800);
  window.show();
  if (argc == 3 && std::string(argv[1]) == "--screenshot") {
    // Lets pending layout and paint events run before the picture is taken. The exit code is 0 if
    // the file was saved and 1 if not.
    QApplication::processEvents();
    return window.grab().save(argv[2]) ? 0 : 1;
  }
  return app.exec();
}
