/*
 * Checks the Scofield table editor: its layout arithmetic, its columns, and that edits reach the
 * database when the window closes. The fixture copies programdb.mdb into the temporary program
 * folder and loads the form on it. Tests change the form through its grid and data control, then
 * read the table again through a separate database object, so they compare what was stored and not
 * what the grid shows.
 */
#include <QCloseEvent>
#include <QPointer>

#include "ExportTest.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "ui/Forms.h"
#include "ui/Twips.h"
#include "vornexport/frmScofield.h"

namespace vornexport::test {
namespace {

struct LayoutCase {
  QSize inner;
  std::optional<ScofieldLayout> layout;
};

// For 7000 x 5000 the grid height is 5000 - 435 - 405 - 40 = 4120, which is also where the
// navigator starts. The button sits 20 twips from the right and bottom edges: 7000 - 1365 - 20 =
// 5615 and 5000 - 435 - 20 = 4545. The limit is exclusive, so 2000 in either direction gives no
// layout.
TEST(ScofieldLayoutTable, PlacesTheGridTheButtonAndTheNavigatorAbove2000Twips) {
  const QSize done(1365, 435);
  for (const LayoutCase& c : {
           LayoutCase{{7000, 5000}, ScofieldLayout{{0, 0, 7000, 4120}, {5615, 4545}, {0, 4120}}},
           LayoutCase{{2001, 2001}, ScofieldLayout{{0, 0, 2001, 1121}, {616, 1546}, {0, 1121}}},
           LayoutCase{{2000, 5000}, std::nullopt},
           LayoutCase{{7000, 2000}, std::nullopt},
       })
    EXPECT_EQ(scofieldLayout(c.inner, done, 405), c.layout) << c.inner.width() << " x " << c.inner.height();
}

class ScofieldEditor : public ExportTest {
 protected:
  ScofieldEditor() {
    // The copy has to be in place before Load(), and it keeps the edits out of the source
    // database.
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "programdb.mdb",
                               fs::programFolder() / "programdb.mdb");
    form = &frmScofield::Load();
    form->show();
  }
  ~ScofieldEditor() override {
    if (form) delete form.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The stored rows, in order: element and cross-section.
  static std::vector<std::pair<std::string, double>> storedRows() {
    auto db = dao::DBEngine::instance().OpenDatabase((fs::programFolder() / "programdb.mdb").string());
    auto rows = db->OpenRecordset("select * from Scofield", dao::dbOpenSnapshot);
    std::vector<std::pair<std::string, double>> out;
    for (; !rows->Eof(); rows->MoveNext())
      out.emplace_back((*rows)["Element"].Value().toString(), (*rows)["CrossSec"].Value().toDouble());
    return out;
  }

  QPointer<frmScofield> form;
};

TEST_F(ScofieldEditor, ShowsTheTableInItsStoredOrderUnderTheirCaptions) {
  EXPECT_EQ(form->windowTitle(), "Scofield Table Editor");
  EXPECT_EQ(form->UpdateBtn->text(), "&Done");
  EXPECT_EQ(form->SSDBData1->Caption(), "Scofield Navigator");
  std::vector<std::string> captions;
  for (int col = 0; col < form->SSDBGrid1->ColumnCount(); ++col)
    captions.push_back(form->SSDBGrid1->Columns(col).Caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Element", "Atomic", "TipicalEv", "CrossSec", "Lbe", "Ube", "Symbol",
                                                "Name", "Principle"}));
  // The caption and the bound field differ here, and the binding has to use the field's own
  // spelling.
  EXPECT_EQ(form->SSDBGrid1->Columns(6).DataField, "Symol");
  const auto stored = storedRows();
  ASSERT_FALSE(stored.empty());
  ASSERT_EQ(form->SSDBGrid1->model()->rowCount(), static_cast<int>(stored.size()));
  EXPECT_EQ(form->SSDBGrid1->storedValue(0, 0).toString(), stored[0].first);
}

TEST_F(ScofieldEditor, DoneAndTheCloseBoxStoreThePendingChangeWithoutAddingRows) {
  const auto before = storedRows();
  struct Case {
    const char* how;
    std::function<void(frmScofield&)> leave;
  } cases[] = {{"Done", [](frmScofield& f) { f.UpdateBtn->click(); }},
               {"close box", [](frmScofield& f) { f.close(); }}};
  // Raised by one after each pass, from 1.25 to 2.25, so the second case cannot succeed on the
  // value the first one stored.
  double crossSection = 1.25;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    if (!form) {
      form = &frmScofield::Load();
      form->show();
    }
    ASSERT_TRUE(form->Data1->moveTo(1));
    // Column 3 is CrossSec. The edit is left pending on the second row, so leaving the form has to
    // store it.
    ASSERT_TRUE(form->SSDBGrid1->editCell(3, com::Variant(crossSection)));
    c.leave(*form);
    EXPECT_FALSE(ui::isFormLoaded("frmScofield"));
    // Carries out the deferred deletion, which clears the QPointer and makes the next pass load a
    // new form.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto after = storedRows();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_DOUBLE_EQ(after[1].second, crossSection);
    EXPECT_EQ(after[1].first, before[1].first);
    EXPECT_EQ(after[0], before[0]);
    crossSection += 1;
  }
}

// The form is resized in twips, while the child geometry is in pixels. The sizes are multiples of
// 15, the twips in one pixel at 96 dpi. At a width of 1995 the grid keeps its previous geometry,
// and it follows the window again at 9000.
TEST_F(ScofieldEditor, LaysItselfOutOnlyWhileLargerThan2000Twips) {
  form->resize(7005, 5010);
  QCoreApplication::processEvents();
  const QRect grid = form->SSDBGrid1->geometry();
  EXPECT_EQ(grid.topLeft(), QPoint(0, 0));
  EXPECT_EQ(grid.width(), ui::twipsToPixels(7005));
  EXPECT_EQ(form->SSDBData1->y(), grid.height());
  EXPECT_EQ(form->UpdateBtn->x() + form->UpdateBtn->width(), form->QWidget::width() - ui::twipsToPixels(20));
  form->resize(1995, 5010);
  QCoreApplication::processEvents();
  EXPECT_EQ(form->SSDBGrid1->geometry(), grid);
  form->resize(9000, 6000);
  QCoreApplication::processEvents();
  EXPECT_EQ(form->SSDBGrid1->width(), ui::twipsToPixels(9000));
}

}  // namespace
}  // namespace vornexport::test
