/*
 * Checks that controls placed for a narrower font grow to their captions, and that neighbours,
 * frames, tab pages and the window make room for them. Tests either call fitToTexts directly or
 * show the window and let the fit happen then. textShortfall is the common measure: above 0 when a
 * text lacks room, 0 when it fits.
 */
#include "ui/TextFit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>

#include "uitesting/UiTest.h"
#include "ui/Twips.h"
#include "ui/WindowFit.h"

namespace ui {
namespace {

// Returns the control with its own type, so the fixture can create, parent and place it in one
// expression.
template <class Control>
Control* at(Control* control, int leftTwips, int topTwips, int widthTwips, int heightTwips) {
  control->setGeometry(twipsToPixels(leftTwips), twipsToPixels(topTwips), twipsToPixels(widthTwips),
                       twipsToPixels(heightTwips));
  return control;
}

// A design made where the font was narrower: every caption too wide for its control.
class TextFitTest : public testing::UiTest {
 protected:
  // Both text boxes start at 780 to form a column. The frame ends at 120 + 1200 = 1320 twips and
  // the OK button starts at 1440, so a growing frame must push it. Positions inside the frame are
  // relative to the frame.
  TextFitTest() {
    window.resize(twipsToPixels(6000), twipsToPixels(3000));
    source = at(new QLabel("Current Source File", &window), 120, 120, 600, 255);
    sourceBox = at(new QLineEdit(&window), 780, 120, 3000, 285);
    name = at(new QLabel("Proj Name:", &window), 120, 480, 500, 255);
    nameBox = at(new QLineEdit(&window), 780, 480, 3000, 285);
    browse = at(new QPushButton("Browse...", &window), 3840, 120, 400, 285);
    frame = at(new QGroupBox("Background", &window), 120, 900, 1200, 1400);
    shirley = at(new QRadioButton("Shirley", frame), 120, 240, 500, 255);
    linear = at(new QRadioButton("Linear", frame), 120, 540, 900, 255);
    differentiate = at(new QCheckBox("Differentiate Mode", frame), 120, 840, 700, 255);
    beside = at(new QPushButton("OK", &window), 1440, 900, 900, 375);
  }

  QWidget window;
  QLabel *source, *name;
  QLineEdit *sourceBox, *nameBox;
  QPushButton *browse, *beside;
  QGroupBox* frame;
  QRadioButton *shirley, *linear;
  QCheckBox* differentiate;
};

TEST_F(TextFitTest, ControlsGrowToTheirTextsAndTheirNeighboursMoveAlong) {
  const std::vector<QWidget*> captions{source, name, browse, frame, shirley, differentiate};
  // If these captions already fitted in the font in use, the checks after the fit would prove
  // nothing.
  for (QWidget* c : captions) ASSERT_GT(textShortfall(*c), 0) << shownText(*c).toStdString();
  const QRect linearBefore = linear->geometry();
  const int gap = sourceBox->x() - source->geometry().right();
  fitToTexts(window);
  for (QWidget* c : window.findChildren<QWidget*>()) EXPECT_EQ(textShortfall(*c), 0) << shownText(*c).toStdString();
  EXPECT_EQ(linear->geometry(), linearBefore) << "what fits stays as it was";
  EXPECT_EQ(sourceBox->x(), nameBox->x()) << "the text boxes move as one column";
  EXPECT_GE(sourceBox->x() - source->geometry().right(), gap);
  // QRect::right is the last column inside, x + width - 1, so the + 1 lets controls touch but not
  // overlap.
  EXPECT_GE(nameBox->x(), name->geometry().right() + 1);
  EXPECT_GE(browse->x(), sourceBox->geometry().right() + 1);
  EXPECT_GE(beside->x(), frame->geometry().right() + 1) << "the button beside the grown frame moves";
  // Both sides are in the frame's own coordinates, because the check box is its child.
  EXPECT_GE(frame->contentsRect().right(), differentiate->geometry().right());
  // Grandchildren are left out because their geometry is relative to the frame and cannot be
  // compared with the window's width.
  for (QWidget* c : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    EXPECT_LE(c->geometry().right(), window.width()) << c->metaObject()->className();
}

TEST_F(TextFitTest, AFixedSizeWindowAndAFrameWhoseLayoutLacksRoomGrowToo) {
  // Fixing the size sets minimum and maximum alike, so the fit has to raise both for the window to
  // grow. Their equality afterwards shows that it is still fixed.
  window.setFixedSize(window.size());
  fitToTexts(window);
  EXPECT_GE(window.width(), browse->geometry().right());
  EXPECT_EQ(window.minimumWidth(), window.maximumWidth());

  // A frame placed by hand whose layout asks for more room than the design gave it.
  auto* box = at(new QGroupBox(&window), 4400, 120, 600, 420);
  // The layout installs itself on the box and makes the added buttons its children, so they are
  // created without a parent.
  auto* row = new QHBoxLayout(box);
  auto* recipe = new QRadioButton("Recipe");
  auto* experiment = new QRadioButton("Experiment");
  row->addWidget(recipe);
  row->addWidget(experiment);
  window.show();
  // Lets events queued by showing the window run before anything is measured.
  QApplication::processEvents();
  EXPECT_EQ(textShortfall(*recipe), 0) << "fitted as the window was shown";
  EXPECT_EQ(textShortfall(*experiment), 0);
  EXPECT_GE(window.width(), box->geometry().right());
}

TEST_F(TextFitTest, TabPagesAreFittedInsideTheirTabWidget) {
  auto* tabs = at(new QTabWidget(&window), 120, 120, 3000, 2000);
  auto* page = new QWidget;
  tabs->addTab(page, "Peaks");
  auto* wide = at(new QLabel("Remove Primary Region from display", page), 60, 60, 1500, 255);
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(textShortfall(*wide), 0);
  // The tab widget sizes its pages, so the page can only stay this wide if the tab widget itself
  // has grown.
  EXPECT_GE(page->width(), wide->geometry().right());
}

TEST_F(TextFitTest, AWindowShownPartlyOffTheScreenIsMovedOntoIt) {
  const QRect room = window.screen()->availableGeometry();
  // Leaves roughly 50 columns and 20 rows of the window on the screen.
  window.move(room.right() - 50, room.bottom() - 20);
  window.show();
  QApplication::processEvents();
  EXPECT_TRUE(room.contains(window.frameGeometry().topLeft()));
  // A window wider than the screen cannot fit, so its right edge may then run past the screen as
  // long as it starts at the left.
  EXPECT_LE(window.frameGeometry().right(), std::max(room.right(), room.left() + window.frameGeometry().width()));
}

}  // namespace
}  // namespace ui
