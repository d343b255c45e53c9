/*
 * Feeds synthetic enter and leave events to plain widgets and checks which hint HintRouter passes
 * on. The fixture's handler copies each routed hint into hintBox, so a test reads the label to
 * learn what was routed and router.hint() to learn what is kept. Events go out through sendEvent,
 * which returns after delivery, so the checks can follow directly.
 */
#include <QEnterEvent>
#include <QLabel>

#include "uitesting/UiTest.h"
#include "ui/HintRouter.h"

namespace ui {
namespace {

class HintRouterTest : public testing::UiTest {
 protected:
  HintRouterTest() {
    form.setToolTip("Form");
    box.setToolTip("Peak 1");
    router.setHandler([this](const QString& hint) { hintBox.setText(hint); });
  }

  static void enter(QWidget& widget) {
    // The positions are left at zero because the tests depend on which widget is entered, not
    // where.
    QEnterEvent event({}, {}, {});
    QApplication::sendEvent(&widget, &event);
  }
  static void leave(QWidget& widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
  }

  QWidget form;
  QLabel hintBox{"Hints go here", &form};
  QWidget box{&form};
  HintRouter router;
};

TEST_F(HintRouterTest, EnteringAWidgetRoutesItsToolTipElseItsStatusTip) {
  struct Case {
    QString toolTip, statusTip, hint;
  };
  for (const Case& c : {Case{"Peak 1", "", "Peak 1"}, Case{"Peak 1", "Drag to move", "Peak 1"},
                        Case{"", "Drag to move", "Drag to move"}, Case{"", "", ""}}) {
    box.setToolTip(c.toolTip);
    box.setStatusTip(c.statusTip);
    // This text differs from every expected hint, so the last case passes only if the empty hint
    // is routed as well.
    hintBox.setText("Hints go here");
    enter(box);
    EXPECT_EQ(hintBox.text(), c.hint) << c.toolTip.toStdString() << "/" << c.statusTip.toStdString();
    EXPECT_EQ(router.hint(), c.hint);
  }
}

TEST_F(HintRouterTest, LeavingAWidgetRoutesTheHintOfItsParentAndLeavingTheWindowClearsIt) {
  enter(form);
  enter(box);
  leave(box);
  EXPECT_EQ(hintBox.text(), "Form");
  leave(form);
  EXPECT_EQ(hintBox.text(), "");
}

TEST_F(HintRouterTest, HintChangedUnderTheMouseIsRoutedAndOtherWidgetsChangesAreNot) {
  enter(box);
  box.setToolTip("Renamed");
  EXPECT_EQ(hintBox.text(), "Renamed");
  hintBox.setToolTip("Chi square");
  EXPECT_EQ(hintBox.text(), "Renamed");
}

TEST_F(HintRouterTest, ReplacedHandlerComesBackWhenPutBack) {
  QStringList previous;
  router.setHandler([&](const QString& hint) { previous << hint; });
  // setHandler returns the handler it replaces, here the one that fills previous, and that one
  // stays silent until it is put back.
  HintRouter::Handler saved = router.setHandler([this](const QString& hint) { hintBox.setText(hint); });
  enter(box);
  EXPECT_EQ(hintBox.text(), "Peak 1");
  EXPECT_TRUE(previous.isEmpty());

  router.setHandler(saved);
  enter(form);
  EXPECT_EQ(previous, QStringList{"Form"});
  EXPECT_EQ(hintBox.text(), "Peak 1");
}

TEST_F(HintRouterTest, WithoutHandlerHintsAreOnlyKept) {
  router.setHandler({});
  // The hint is still recorded, so router.hint() answers even when nobody listens.
  enter(box);
  EXPECT_EQ(router.hint(), "Peak 1");
  EXPECT_EQ(hintBox.text(), "Hints go here");
}

}  // namespace
}  // namespace ui
