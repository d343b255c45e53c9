/*
 * Checks message boxes, input boxes, the font dialog and file filters against real Qt dialogs. A
 * dialog call blocks in its own modal loop, so a test first queues an answer with whenShown and
 * then makes the call. The queued lambda inspects the dialog and closes it, and the call's result
 * is compared afterwards. The filter test opens no window and needs no fixture.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "uitesting/UiTest.h"
#include "ui/QtDialogs.h"

namespace {

using namespace ui;
using ui::testing::UiTest;

class QtDialogsTest : public UiTest {
 protected:
  // Runs `answer` on the modal window that the next call shows.
  template <class Window, class Answer>
  void whenShown(Answer answer) {
    // A zero timer fires when an event loop next runs, which is the modal loop of the dialog call
    // that follows. The answer is captured by copy because whenShown has returned by then.
    QTimer::singleShot(0, [answer] {
      auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
      // Leaves only this lambda, before a null window could be dereferenced.
      ASSERT_NE(window, nullptr);
      answer(*window);
    });
  }

  QtDialogs person;
};

TEST_F(QtDialogsTest, ABoxShowsTheStylesButtonsAndReturnKeyAnswersTheDefault) {
  // A style combines a button set, a default button and an icon. For example, vbYesNoCancel |
  // vbDefaultButton2 | vbQuestion gives three buttons and the question icon, and Return answers
  // with the second button.
  const struct {
    int style;
    int buttons;
    QMessageBox::Icon icon;
  } cases[] = {
      {vbOKOnly, 1, QMessageBox::NoIcon},
      {vbOKCancel | vbDefaultButton2 | vbCritical, 2, QMessageBox::Critical},
      {vbAbortRetryIgnore | vbDefaultButton3 | vbExclamation, 3, QMessageBox::Warning},
      {vbYesNoCancel | vbDefaultButton2 | vbQuestion, 3, QMessageBox::Question},
      {vbYesNo | vbInformation, 2, QMessageBox::Information},
      {vbRetryCancel | vbDefaultButton2, 2, QMessageBox::NoIcon},
  };
  for (const auto& c : cases) {
    whenShown<QMessageBox>([c](QMessageBox& box) {
      EXPECT_EQ(box.buttons().size(), c.buttons);
      EXPECT_EQ(box.icon(), c.icon);
      EXPECT_EQ(box.text(), "Save changes?");
      EXPECT_EQ(box.windowTitle(), "Tarnex");
      QTest::keyClick(&box, Qt::Key_Return);
    });
    // The answer comes from a key press in the box and the expectation from the style alone, so
    // the two ways of finding the default must agree.
    EXPECT_EQ(msgBox("Save changes?", c.style), msgBoxDefault(c.style)) << c.style;
  }
}

TEST_F(QtDialogsTest, TheButtonClickedIsTheAnswer) {
  whenShown<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Ignore)->click(); });
  EXPECT_EQ(msgBox("Board not found", vbAbortRetryIgnore, "Setup"), vbIgnore);
}

TEST_F(QtDialogsTest, ABoxOpensCentredOnItsOwnersClientAreaNotOverItsToolbar) {
  // A main window near the screen's corner whose toolbar takes its top third.
  QMainWindow owner;
  auto* toolbar = new QWidget;
  toolbar->setFixedHeight(160);
  owner.setMenuWidget(toolbar);
  owner.setCentralWidget(new QWidget);
  // The toolbar takes 160 of the 480 pixels, which leaves a client area of 600 by 320. Its centre
  // lies 80 pixels below the window's, so a box centred on the whole window would fail.
  owner.setGeometry(20, 10, 600, 480);
  owner.show();
  for (const char* prompt :
       {"Saved.", "A longer message that takes a wider box than the first one did, on one line."}) {
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    whenShown<QMessageBox>([&owner, toolbar](QMessageBox& box) {
      const QRect client(owner.centralWidget()->mapToGlobal(QPoint(0, 0)), owner.centralWidget()->size());
      const QRect frame = box.frameGeometry();
      EXPECT_EQ(box.parentWidget(), &owner);
      // Allows about one pixel of rounding on each axis, since QRect::center works in whole
      // pixels.
      EXPECT_LE((frame.center() - client.center()).manhattanLength(), 2)
          << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
      EXPECT_FALSE(frame.intersects(QRect(toolbar->mapToGlobal(QPoint(0, 0)), toolbar->size())));
      EXPECT_TRUE(box.screen()->availableGeometry().contains(frame));
      box.accept();
    });
    msgBox(prompt, vbOKOnly);
  }
}

TEST_F(QtDialogsTest, AnInputBoxGivesTheTextOrNothingWhenCancelled) {
  whenShown<QInputDialog>([](QInputDialog& dialog) {
    EXPECT_EQ(dialog.textValue(), "0.5");
    dialog.setTextValue("0.25");
    dialog.accept();
  });
  EXPECT_EQ(inputBox("Step?", {}, "0.5"), "0.25");
  // Cancelling gives nullopt even though the box still holds the default 0.5.
  whenShown<QInputDialog>([](QInputDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(inputBox("Step?", {}, "0.5"), std::nullopt);
}

TEST_F(QtDialogsTest, TheFontDialogOffersSizes8To18AndGivesTheChoice) {
  // Asking for plain QDialog accepts its subclasses too, so the test needs just the object names
  // of the child controls.
  whenShown<QDialog>([](QDialog& dialog) {
    auto* size = dialog.findChild<QComboBox*>("size");
    ASSERT_NE(size, nullptr);
    QStringList offered;
    for (int i = 0; i < size->count(); ++i) offered << size->itemText(i);
    EXPECT_EQ(offered, QString("8 9 10 11 12 13 14 15 16 17 18").split(' '));
    EXPECT_EQ(size->currentText(), "10");
    size->setCurrentText("14");
    dialog.findChild<QCheckBox*>("bold")->setChecked(true);
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("underline")->isChecked());
    dialog.findChild<QCheckBox*>("strikeout")->setChecked(true);
    dialog.accept();
  });
  // Italic and underline start on, bold and strikeout off. The lambda turns on the last two, so
  // four true flags show that initial styles are kept and changes are read back.
  const auto font = person.chooseFont({"Sans Serif", 10, false, true, true, false});
  ASSERT_TRUE(font.has_value());
  EXPECT_EQ(font->size, 14);
  EXPECT_TRUE(font->bold);
  EXPECT_TRUE(font->italic);
  EXPECT_TRUE(font->underline);
  EXPECT_TRUE(font->strikeout);
}

TEST_F(QtDialogsTest, TheFontDialogStartsWithinTheSizesOfferedAndCancelGivesNothing) {
  // 4 is raised to 8 and 30 lowered to 18, while 8 and 18 are the bounds themselves and stay.
  for (int initial : {4, 8, 18, 30}) {
    whenShown<QDialog>([initial](QDialog& dialog) {
      EXPECT_EQ(dialog.findChild<QComboBox*>("size")->currentText().toInt(),
                std::clamp(initial, kMinFontSize, kMaxFontSize));
      dialog.reject();
    });
    EXPECT_EQ(person.chooseFont({"Sans Serif", initial, false, false}), std::nullopt) << initial;
  }
}

TEST(QtFileFilter, CommonDialogFiltersInQtsForm) {
  // Bars separate descriptions from patterns in turn. In the third row the two pairs are joined by
  // ";;" and the semicolon in "*.vms;*.dat" becomes a space; a lone pattern such as "*.mdb" passes
  // unchanged.
  const struct {
    const char* filter;
    const char* qt;
  } cases[] = {
      {"*.mdb", "*.mdb"},
      {"Databases (*.mdb)|*.mdb", "Databases (*.mdb)"},
      {"Spectra|*.vms;*.dat|All files|*.*", "Spectra (*.vms *.dat);;All files (*.*)"},
  };
  for (const auto& c : cases) EXPECT_EQ(qtFileFilter(c.filter), c.qt) << c.filter;
}

}  // namespace
