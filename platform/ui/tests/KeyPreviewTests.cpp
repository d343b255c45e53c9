/*
 * Sends key events to a focused edit inside a form and checks that KeyPreview sees them before the
 * edit does. RecordingEdit and the form's handler write into one shared list, so the order of its
 * entries is the order of delivery. The later tests check the translation of Qt keys and modifiers
 * into the numbers the handlers receive.
 */
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "uitesting/UiTest.h"
#include "ui/KeyPreview.h"

namespace ui {
namespace {

class RecordingEdit : public QLineEdit {
 public:
  explicit RecordingEdit(std::vector<std::string>& calls) : calls_(calls) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Recorded before the base class handles the key, so a key that preview consumes leaves no
    // entry at all.
    calls_.push_back("control " + std::to_string(virtualKeyCode(event->key())));
    QLineEdit::keyPressEvent(event);
  }

 private:
  std::vector<std::string>& calls_;
};

class KeyPreviewTest : public testing::UiTest {
 protected:
  // The edit keeps a reference to calls, so calls is declared before it. The layout hands the edit
  // to the form, which is destroyed before calls.
  KeyPreviewTest() : edit(new RecordingEdit(calls)) {
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(new QLineEdit);
    layout->addWidget(edit);
    form.show();
    // Another edit stands first in the layout, so the focus is set on the recording one
    // explicitly.
    edit->setFocus();
  }

  std::vector<std::string> calls;
  QWidget form;
  RecordingEdit* edit;
};

TEST_F(KeyPreviewTest, AltEReachesTheFormOnceBeforeTheFocusedControl) {
  KeyPreview preview(form, [&](int& keyCode, int& shift) {
    calls.push_back("form " + std::to_string(keyCode) + " " + std::to_string(shift));
  });
  QTest::keyClick(edit, Qt::Key_E, Qt::AltModifier);
  // The Alt key itself comes first (18), then E.
  EXPECT_EQ(calls, (std::vector<std::string>{"form 18 4", "control 18", "form 69 4", "control 69"}));
}

TEST_F(KeyPreviewTest, KeyCodeSetToZeroConsumesTheKey) {
  KeyPreview preview(form, [&](int& keyCode, int& shift) {
    // Only E with Alt is consumed. The Alt press passes on as 18, and the second E, without Alt,
    // reaches the edit and types its letter.
    if (keyCode == 69 && shift == 4) keyCode = 0;
  });
  QTest::keyClick(edit, Qt::Key_E, Qt::AltModifier);
  QTest::keyClick(edit, Qt::Key_E);
  EXPECT_EQ(calls, (std::vector<std::string>{"control 18", "control 69"}));
  EXPECT_EQ(edit->text(), "e");
}

TEST_F(KeyPreviewTest, KeyUpGoesToItsOwnHandler) {
  std::vector<std::string> ups;
  KeyPreview preview(
      form, [](int&, int&) {},
      [&](int& keyCode, int& shift) { ups.push_back(std::to_string(keyCode) + " " + std::to_string(shift)); });
  QTest::keyRelease(edit, Qt::Key_Space, Qt::ShiftModifier);
  // Space goes up with Shift held, then Shift itself.
  EXPECT_EQ(ups, (std::vector<std::string>{"32 1", "16 0"}));
}

TEST_F(KeyPreviewTest, KeysOfOtherWindowsAndReleasesWithoutHandlerPass) {
  int seen = 0;
  KeyPreview preview(form, [&](int&, int&) { ++seen; });
  QLineEdit other;
  // A whole click goes to a window outside the form, then a lone release to the form's own edit.
  // Neither may count, since the preview was given no handler for releases.
  QTest::keyClick(&other, Qt::Key_A);
  QTest::keyRelease(edit, Qt::Key_A);
  EXPECT_EQ(seen, 0);
}

struct KeyCase {
  int qtKey;
  int virtualKey;
};

class VirtualKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(VirtualKeyTest, QtKeyMapsToTheWindowsCode) {
  EXPECT_EQ(virtualKeyCode(GetParam().qtKey), GetParam().virtualKey);
}

// Letters, digits and Space have the same number in Qt and Windows, while the arrows, Delete, F2,
// Enter and Escape need translating. A key without a counterpart gives 0.
INSTANTIATE_TEST_SUITE_P(Keys, VirtualKeyTest,
                         ::testing::Values(KeyCase{Qt::Key_E, 69}, KeyCase{Qt::Key_0, 48}, KeyCase{Qt::Key_Delete, 46},
                                           KeyCase{Qt::Key_Space, 32}, KeyCase{Qt::Key_Up, 38},
                                           KeyCase{Qt::Key_Down, 40}, KeyCase{Qt::Key_F2, 113},
                                           KeyCase{Qt::Key_Enter, 13}, KeyCase{Qt::Key_Escape, 27},
                                           KeyCase{Qt::Key_unknown, 0}));

TEST(ShiftMask, ShiftCtrlAltAdd) {
  EXPECT_EQ(shiftMask(Qt::NoModifier), 0);
  EXPECT_EQ(shiftMask(Qt::AltModifier), 4);
  EXPECT_EQ(shiftMask(Qt::ShiftModifier | Qt::ControlModifier), 3);
  // Shift 1, Ctrl 2 and Alt 4 add up to 7, and the keypad flag adds nothing.
  EXPECT_EQ(shiftMask(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier), 7);
}

}  // namespace
}  // namespace ui
