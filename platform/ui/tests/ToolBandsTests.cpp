/*
 * Exercises bands of tools that are found by name whatever the case, and whose clicks, text
 * changes and combo changes come out as signals of the ToolBands object holding them. The fixture
 * shows one band with an Open tool, and the tests add more at run time. Others attach a popup band
 * to a tool and check that it opens as a menu, and that bandOpen listeners can alter its tools
 * first.
 */
#include <QApplication>
#include <QSignalSpy>
#include <QTimer>
#include <functional>
#include <QTest>
#include <QToolButton>

#include "uitesting/UiTest.h"
#include "ui/ToolBands.h"

namespace ui {
namespace {

class ToolBandsTest : public testing::UiTest {
 protected:
  ToolBandsTest() {
    file = bands.addBand("FMPopup", "File Menu");
    file->addTool("FMOpen", ToolKind::Button, "&Open");
    bands.show();
  }

  // A tool is an action whose parent is its band, and the band knows the button it shows for that
  // action. This serves tools on a visible band; entries of a popup band are clicked in their menu
  // instead.
  void press(Tool* tool) {
    auto* button = qobject_cast<QToolButton*>(qobject_cast<Band*>(tool->parent())->widgetForAction(tool));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }

  ToolBands bands;
  Band* file;
};

TEST_F(ToolBandsTest, ToolAddedAtRunTimeIsFoundByAnotherCaseAndClickReachesListenersInOrder) {
  file->addTool("Mnu1", ToolKind::Button, "C:\\data\\one.mdb");
  bands.recalcLayout();
  std::vector<std::string> calls;
  QObject::connect(&bands, &ToolBands::click,
                   [&](Tool* tool) { calls.push_back("form " + tool->name().toStdString()); });
  QObject::connect(&bands, &ToolBands::click,
                   [&](Tool* tool) { calls.push_back("mode " + tool->name().toStdString()); });

  // The lookup ignores case, but the tool keeps the name it was given, as the recorded "Mnu1"
  // shows.
  Tool* found = bands.band("fmpopup")->tool("MNU1");
  ASSERT_NE(found, nullptr);
  press(found);

  EXPECT_EQ(calls, (std::vector<std::string>{"form Mnu1", "mode Mnu1"}));
}

TEST_F(ToolBandsTest, ClickChangesTheCheckOfCheckToolsOnly) {
  Tool* button = file->addTool("mnuZoom", ToolKind::Button, "Normal");
  Tool* check = file->addTool("mnuMarkers", ToolKind::Check, "Markers");
  // Starting checked shows that a click leaves a Button's check alone, since a toggle would turn
  // it false. The Check tool does toggle, and seen shows it has done so before listeners are told.
  button->setChecked(true);
  std::vector<bool> seen;
  QObject::connect(&bands, &ToolBands::click, [&](Tool* tool) { seen.push_back(tool->isChecked()); });

  press(button);
  press(check);

  EXPECT_TRUE(button->isChecked());
  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(seen, (std::vector<bool>{true, true}));
}

TEST_F(ToolBandsTest, RemovedToolIsGoneAndUnknownNamesFindNothing) {
  file->addTool("Mnu2", ToolKind::Button);
  file->removeTool("mnu2");
  EXPECT_EQ(file->tool("Mnu2"), nullptr);
  EXPECT_EQ(bands.band("nowhere"), nullptr);
  // What remains is the fixture's own FMOpen.
  EXPECT_EQ(file->tools().size(), 1u);
}

TEST_F(ToolBandsTest, EditToolsTellTextChangeAndComboToolsTellChange) {
  Band* text = bands.addBand("mnuAreaText", " Text Properties");
  Tool* colour = text->addTool("mnuColor", ToolKind::Combo);
  colour->combo()->addItems({"Black", "Blue", "Red"});
  Tool* name = bands.addTool("mnuDocName", ToolKind::Text, "Doc Name:");
  // Created after the combo is filled, so the spies count nothing but the two setText calls. One
  // entry in each shows that a combo tool reports change alone and a text tool textChange alone.
  QSignalSpy changes(&bands, &ToolBands::change);
  QSignalSpy texts(&bands, &ToolBands::textChange);

  colour->setText("Red");
  name->setText("C:\\a.mdb:Doc");

  ASSERT_EQ(changes.size(), 1);
  EXPECT_EQ(changes[0][0].value<Tool*>(), colour);
  EXPECT_EQ(colour->text(), "Red");
  ASSERT_EQ(texts.size(), 1);
  EXPECT_EQ(bands.tool("MNUDOCNAME")->text(), "C:\\a.mdb:Doc");
}

TEST_F(ToolBandsTest, ButtonsKeepTheirTextIdAndGroupMark) {
  Tool* entry = file->addTool("mnuMR1", ToolKind::Button);
  entry->setGroupMark(99);
  entry->setId(4);
  entry->setText("Database=Surface");
  // Text and caption are stored apart: setting the caption last must leave "Database=Surface" in
  // place.
  entry->setCaption("Surface");
  EXPECT_EQ(entry->groupMark(), 99);
  EXPECT_EQ(entry->id(), 4);
  EXPECT_EQ(entry->text(), "Database=Surface");
  EXPECT_EQ(entry->caption(), "Surface");
}

TEST_F(ToolBandsTest, HiddenBandKeepsItsToolsAndHeightComesFromTheBar) {
  Band* tools = bands.addBand("mnuTools", "Tools");
  tools->addTool("mnuAdd", ToolKind::Button, "Add");
  tools->setVisible(false);
  bands.recalcLayout();
  EXPECT_TRUE(tools->isHidden());
  EXPECT_NE(tools->tool("mnuadd"), nullptr);
  EXPECT_GT(file->pixelHeight(), 0);
}

TEST_F(ToolBandsTest, ToolOpensItsPopupBandWhichIsToldBeforeItShows) {
  Band* fileBand = bands.addBand("mnuFileBand", "File Band", BandType::Popup);
  fileBand->addTool("mnuMR1", ToolKind::Button)->setGroupMark(99);
  file->addTool("mnuFile", ToolKind::Button, "&File")->setSubBand(fileBand);
  // The entry is added without a caption, so the "Surface" found at the end can only come from
  // this listener, which picks it by its group mark.
  QObject::connect(&bands, &ToolBands::bandOpen, [](Band* opened) {
    for (Tool* tool : opened->tools()) {
      if (tool->groupMark() == 99) tool->setCaption("Surface");
    }
  });
  QSignalSpy clicks(&bands, &ToolBands::click);

  auto* menu = file->tool("MNUFILE")->menu<QMenu*>();
  ASSERT_EQ(menu, fileBand->menu());
  menu->popup(QPoint(10, 10));
  // The click position comes from the menu's laid out geometry, so the menu has to be on screen
  // first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  Tool* entry = fileBand->tool("mnumr1");
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());

  EXPECT_EQ(entry->caption(), "Surface");
  // A popup band appears as a menu and not as a bar among the others.
  EXPECT_FALSE(fileBand->isVisibleTo(&bands));
  ASSERT_EQ(clicks.size(), 1);
  EXPECT_EQ(clicks[0][0].value<Tool*>(), entry);
}

// The band that opens while `open` runs, closed again at once.
QWidget* bandOpenedBy(const std::function<void()>& open) {
  // The look at the popup is queued before open runs, because open may block in the menu's own
  // event loop; closing the popup then lets it return. If open does not block, processEvents gives
  // the timer its turn while the captured local is still alive. The result is null when nothing
  // popped up.
  QWidget* shown = nullptr;
  QTimer::singleShot(0, [&] {
    shown = QApplication::activePopupWidget();
    if (shown) shown->close();
  });
  open();
  QApplication::processEvents();
  return shown;
}

TEST_F(ToolBandsTest, AClickAndAltWithTheUnderlinedLetterOpenTheBandAtOnce) {
  Band* fileBand = bands.addBand("mnuFileBand", "File Band", BandType::Popup);
  fileBand->addTool("mnuMR1", ToolKind::Button, "Surface");
  Tool* opener = file->addTool("mnuFile", ToolKind::Button, "&File");
  opener->setSubBand(fileBand);
  bands.recalcLayout();
  bands.resize(400, 60);
  bands.activateWindow();
  // Key shortcuts work only in the active window, so the Alt presses below depend on this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&bands));
  auto* button = qobject_cast<QToolButton*>(file->widgetForAction(opener));
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  EXPECT_EQ(button->text(), "&File") << "the access key is underlined";

  EXPECT_EQ(bandOpenedBy([&] { QTest::keyClick(&bands, Qt::Key_F, Qt::AltModifier); }), fileBand->menu());
  EXPECT_EQ(bandOpenedBy([&] { QTest::mouseClick(button, Qt::LeftButton); }), fileBand->menu());
  // No caption here marks G as its access key, so this press must open nothing.
  EXPECT_EQ(bandOpenedBy([&] { QTest::keyClick(&bands, Qt::Key_G, Qt::AltModifier); }), nullptr);
}

}  // namespace
}  // namespace ui
