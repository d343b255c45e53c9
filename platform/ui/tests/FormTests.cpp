/*
 * Exercises forms through their whole life: loaded by name, shown plain or modal, placed in twips,
 * asked with QueryUnload and unloaded. TestForm records its events in the global `events`, which
 * the fixture clears, and runs `onClick` at a click, so a test can act from within a form's own
 * event. Handlers for modal forms and message boxes are queued on `script` before the call that
 * opens them, because that call does not return until they are answered. Unloading does not delete
 * a form at once; deleteUnloaded() completes it.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <vector>

#include "uitesting/UiTest.h"
#include "trace/Trace.h"
#include "ui/Form.h"
#include "ui/Forms.h"
#include "ui/SlotGuard.h"
#include "ui/Twips.h"

namespace {

using namespace ui;
using ui::testing::UiTest;

std::vector<std::string> events;

// A form with a button whose click runs `onClick`, recording its events.
class TestForm : public Form {
 public:
  explicit TestForm(std::string name) : Form(std::move(name)) {
    button = new QPushButton("OK", this);
    text = new QLineEdit(this);
    text->move(0, 40);
    // Exceptions must not pass through Qt's signal delivery; guarded() catches what `onClick`
    // throws and it is shown in a message box.
    QObject::connect(button, &QPushButton::clicked, guarded([this] {
                       if (onClick) onClick();
                     }));
  }

  std::function<void()> onClick;
  bool cancelUnload = false;
  QPushButton* button;
  QLineEdit* text;

 protected:
  void formLoad() override { events.push_back(name() + " Load"); }
  void queryUnload(bool& cancel) override {
    events.push_back(name() + " QueryUnload");
    cancel = cancelUnload;
  }
  void formUnload() override { events.push_back(name() + " Unload"); }
};

// The cast holds because the fixture defines both names with makers that return a TestForm.
TestForm& testForm(const std::string& name) { return static_cast<TestForm&>(forms().load(name)); }

// Sends the deferred deletions directly, since processEvents() alone may leave them waiting.
void deleteUnloaded() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class FormTest : public UiTest {
 protected:
  FormTest() {
    events.clear();
    // The lambda keeps a pointer to a string literal, which stays valid after the loop ends.
    for (const char* name : {"frmMain", "frmOptions"}) forms().define(name, [name] { return new TestForm(name); });
  }
  ~FormTest() override {
    // Forms still loaded are removed so that the next test starts with none. Each name is looked
    // up afresh because deleting an owner also deletes the forms it owns.
    for (const char* name : {"frmMain", "frmOptions"})
      if (Form* form = forms().find(name)) delete form;
  }
};

TEST_F(FormTest, FormsAreFoundByNameWithoutCaseAndLoadedOnce) {
  EXPECT_FALSE(isFormLoaded("FRMMAIN"));
  TestForm& form = testForm("frmmain");
  form.text->setText("kept");
  EXPECT_TRUE(isFormLoaded("FrmMain"));
  EXPECT_EQ(&testForm("FRMMAIN"), &form);
  EXPECT_EQ(testForm("frmMain").text->text(), "kept");
  EXPECT_EQ(events, (std::vector<std::string>{"frmMain Load"}));
  EXPECT_THROW(forms().load("frmNowhere"), std::exception);
}

TEST_F(FormTest, QueryUnloadCancelsAndOtherwiseTheFormGoes) {
  TestForm& form = testForm("frmMain");
  QPointer<Form> pointer(&form);
  form.cancelUnload = true;
  EXPECT_FALSE(forms().unload("frmMain"));
  EXPECT_TRUE(isFormLoaded("frmMain"));
  form.cancelUnload = false;
  EXPECT_TRUE(forms().unload("FRMMAIN"));
  EXPECT_FALSE(isFormLoaded("frmMain"));
  deleteUnloaded();
  EXPECT_TRUE(pointer.isNull());
  // The refused attempt leaves a QueryUnload with no Unload after it; the second attempt adds
  // both.
  EXPECT_EQ(events,
            (std::vector<std::string>{"frmMain Load", "frmMain QueryUnload", "frmMain QueryUnload", "frmMain Unload"}));
  EXPECT_TRUE(forms().unload("frmMain"));  // not loaded: nothing to do
}

TEST_F(FormTest, ClosingTheWindowAsksQueryUnload) {
  TestForm& form = testForm("frmMain");
  form.show();
  form.cancelUnload = true;
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isShown());
  form.cancelUnload = false;
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(isFormLoaded("frmMain"));
  deleteUnloaded();
}

TEST_F(FormTest, PlacementIsInTwips) {
  TestForm& form = testForm("frmMain");
  // A pixel is 15 twips here: 1500 / 15 = 100 and 750 / 15 = 50 for the place, 4500 / 15 = 300 and
  // 3000 / 15 = 200 for the size.
  form.move(1500, 750);
  form.resize(4500, 3000);
  EXPECT_EQ(form.pos(), QPoint(100, 50));
  EXPECT_EQ(form.size(), QSize(300, 200));
  EXPECT_EQ(form.left(), 1500);
  EXPECT_EQ(form.top(), 750);
  EXPECT_EQ(form.width(), 4500);
  EXPECT_EQ(form.height(), 3000);
}

TEST_F(FormTest, AModalFormOpenedInsideAnotherIsAnsweredByName) {
  TestForm& main = testForm("frmMain");
  QString chosen;
  main.onClick = [&] {
    TestForm& options = testForm("frmOptions");
    // The modal call returns once the form is hidden. It is still loaded then, so its text can be
    // read.
    options.show(true, &main);
    chosen = options.text->text();
  };
  // The handlers nest. The first one's click runs `onClick`, which opens the second form; the
  // second handler types and hides it, `chosen` is filled, and only then does the first go on to
  // its check and hide the main form.
  script
      .expectForm("FRMMAIN",
                  [&](ModalDialog&) {
                    QTest::mouseClick(main.button, Qt::LeftButton);
                    EXPECT_EQ(chosen, "Al Ka");
                    main.hide();
                  })
      .expectForm("frmoptions", [](ModalDialog& dialog) {
        auto& options = static_cast<TestForm&>(dialog);
        EXPECT_TRUE(options.isModal());
        QTest::keyClicks(options.text, "Al Ka");
        options.hide();
      });
  main.show(true);
  EXPECT_FALSE(main.isShown());
  EXPECT_EQ(testForm("frmOptions").parentWidget(), &main);
}

TEST_F(FormTest, UnloadFromTheFormsOwnEventInItsModalLoop) {
  TestForm& form = testForm("frmMain");
  QPointer<Form> pointer(&form);
  // The form is unloaded while its own click handler and modal loop are still running, so its
  // deletion has to wait until show() has returned.
  form.onClick = [&form] { form.unload(); };
  script.expectForm("frmMain", [&](ModalDialog&) { QTest::mouseClick(form.button, Qt::LeftButton); });
  form.show(true);
  EXPECT_FALSE(isFormLoaded("frmMain"));
  deleteUnloaded();
  EXPECT_TRUE(pointer.isNull());
  EXPECT_EQ(events.back(), "frmMain Unload");
}

TEST_F(FormTest, AnUnexpectedBoxInAFormFailsWithItsText) {
  std::vector<std::string> failures;
  static std::vector<std::string>* sink;
  // The hook's lambda captures nothing, so it reaches this test's vector through a static pointer.
  sink = &failures;
  const auto previous = trace::setCheckHook([](std::string_view text) { sink->emplace_back(text); });
  TestForm& form = testForm("frmMain");
  form.onClick = [] { msgBox("The spectrometer does not answer", vbRetryCancel); };
  form.show();
  QTest::mouseClick(form.button, Qt::LeftButton);
  // The earlier hook is put back before the comparison, so the hook no longer writes to a vector
  // that is about to go.
  trace::setCheckHook(previous);
  EXPECT_EQ(failures, (std::vector<std::string>{"unexpected MsgBox \"The spectrometer does not answer\""}));
}

TEST_F(FormTest, WhatAnEventThrowsIsShownThroughTheService) {
  TestForm& form = testForm("frmMain");
  form.onClick = [] { throw std::runtime_error("Invalid peak width"); };
  script.expectMsgBox("Invalid peak width", vbOK);
  form.show();
  QTest::mouseClick(form.button, Qt::LeftButton);
  // Nothing left pending shows that the expected box did open.
  EXPECT_EQ(script.pending(), 0u);
}

TEST_F(FormTest, ReturnPressesTheFocusedButtonElseTheDefaultOne) {
  TestForm& form = testForm("frmMain");
  auto* cancel = new QPushButton("Cancel", &form);
  cancel->move(100, 0);
  int oks = 0, cancels = 0;
  form.onClick = [&] { ++oks; };
  QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancels; });
  form.button->setDefault(true);
  form.show();
  // Keyboard focus takes effect only in the active window, so the form is activated before
  // setFocus().
  form.activateWindow();
  form.text->setFocus();
  QTest::keyClick(form.text, Qt::Key_Return);
  EXPECT_EQ(oks, 1) << "Return in a text box presses the default button";
  cancel->setFocus();
  QTest::keyClick(cancel, Qt::Key_Return);
  EXPECT_EQ(cancels, 1) << "Return on a button presses it";
  EXPECT_EQ(oks, 1);
  form.button->setEnabled(false);
  form.text->setFocus();
  QTest::keyClick(form.text, Qt::Key_Enter);
  EXPECT_EQ(oks, 1) << "a disabled default button is not pressed";
}

TEST_F(FormTest, ARememberedPlacementIsTakenElseTheFormIsCentred) {
  TestForm& form = testForm("frmMain");
  // The base class's resize() takes pixels, while the form's own takes twips.
  form.QWidget::resize(200, 100);
  form.place({});
  const QPoint centre = form.screen()->availableGeometry().center();
  // Centres are rounded to whole pixels on both axes, so a small difference is allowed.
  EXPECT_LE((form.geometry().center() - centre).manhattanLength(), 2);
  form.place({1500, 750, 4500, 3000});
  EXPECT_EQ(form.geometry(), QRect(100, 50, 300, 200));
  const Placement kept = form.placement();
  EXPECT_EQ(kept.left, 1500);
  EXPECT_EQ(kept.height, 3000);
}

TEST_F(FormTest, AnOwnedFormIsPlacedInItsOwnersClientAreaAndKeptOnTheScreen) {
  QWidget owner;
  owner.setGeometry(120, 80, 400, 300);
  owner.show();
  TestForm& form = testForm("frmOptions");
  form.QWidget::resize(150, 100);
  form.setOwner(&owner);
  EXPECT_EQ(form.parentWidget(), &owner);
  EXPECT_TRUE(form.isWindow());
  form.show();
  form.moveInOwner(1500, 750);
  // The owner's client area starts at (120, 80), so an offset of 1500 by 750 twips, 100 by 50 px,
  // leads to (220, 130).
  EXPECT_EQ(form.pos(), owner.mapToGlobal(QPoint(100, 50))) << "at the owner's point, not the screen's";
  const QRect screen = form.screen()->availableGeometry();
  // An offset as large as the screen would put the form beyond its lower right corner.
  form.moveInOwner(ui::pixelsToTwips(screen.width()), ui::pixelsToTwips(screen.height()));
  EXPECT_TRUE(screen.contains(form.frameGeometry())) << "past the screen's corner it is moved back on";
  owner.move(300, 200);
  form.moveInOwner(1500, 750);
  EXPECT_EQ(form.pos(), owner.mapToGlobal(QPoint(100, 50))) << "the owner moved, the place follows it";
}

TEST_F(FormTest, AnOwnedFormThatNothingPlacedOpensBesideItsOwnerAndAPlacedOneWhereItWasPut) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget owner;
  const struct {
    const char* where;
    QRect owner;
  } cases[] = {
      {"owner on the left", {screen.left(), screen.top() + 100, 300, 300}},
      {"owner on the right", {screen.right() - 299, screen.top() + 100, 300, 300}},
      {"owner along the bottom", {screen.left(), screen.bottom() - 199, screen.width(), 200}},
      {"owner filling the screen", screen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    owner.setGeometry(c.owner);
    owner.show();
    TestForm& form = testForm("frmOptions");
    form.QWidget::resize(200, 150);
    form.show(false, &owner);
    const QRect frame = form.frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y();
    if (c.owner == screen)
      EXPECT_EQ(frame.center(), c.owner.center()) << "no room beside: over its middle";
    else
      EXPECT_FALSE(frame.intersects(QRect(owner.mapToGlobal(QPoint(0, 0)), owner.size())));
    // Deleted at once rather than unloaded, so that the next case loads a new form that nothing
    // has placed yet.
    delete &form;
  }
  TestForm& placed = testForm("frmOptions");
  // An explicit move() counts as placing, so show() leaves the form at 300 / 15 = 20 and 150 / 15
  // = 10 instead of beside its owner.
  placed.move(300, 150);
  placed.show(false, &owner);
  EXPECT_EQ(placed.pos(), QPoint(20, 10));
}

}  // namespace
