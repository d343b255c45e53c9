// The programs' progress window over a conversion, on the offscreen platform: what it shows while
// the reader works, and its Stop, which ends the reader at once.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "JetImportTestSupport.h"
#include "jetimport/ConversionWindow.h"
#include "process/Worker.h"
#include "uitesting/UiTest.h"

namespace serialize::test {
namespace {

const QString title = "Converting a database made on Windows";

TEST_F(JetImportTest, TheProgressWindowShowsTheTableAndItsStopEndsTheReader) {
  ui::testing::application();
  const stdfs::path original = fixture("nwind.mdb");
  const auto names = folderNames();
  QString shown;
  QRect labelArea;
  bool textDrawn = false;
  long reader = 0;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (!widget->isVisible() || widget->windowTitle() != title) continue;
      auto* label = widget->findChild<QLabel*>();
      auto* stop = widget->findChild<QPushButton*>();
      // From the third table on: the first the timer sees of those.
      const int table = label ? label->text().section(' ', 1, 1).toInt() : 0;
      if (!stop || table < 3 || !label->text().startsWith("Table ") || !shown.isEmpty()) continue;
      shown = label->text();
      labelArea = label->geometry();
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(shown)) << shown.toStdString();
      EXPECT_TRUE(stop->isVisible());
      EXPECT_TRUE(label->text().startsWith(QString("Table %1 of 9: ").arg(table))) << shown.toStdString();
      EXPECT_EQ(widget->findChild<QProgressBar*>()->value(), table - 1);
      // The label's text is drawn: some of its pixels differ from the window's background.
      const QImage picture = widget->grab().toImage();
      const QRgb background = picture.pixel(0, 0);
      for (int x = labelArea.left(); x <= labelArea.right() && !textDrawn; ++x)
        for (int y = labelArea.top(); y <= labelArea.bottom() && !textDrawn; ++y)
          textDrawn = picture.pixel(x, y) != background;
      reader = readerProcess();
      QTest::mouseClick(stop, Qt::LeftButton);
    }
  });
  look.start(5);
  EXPECT_THROW(convertJetDatabase(original, file("converted.mdb"), templateFile(), windowsDatabaseProgress()),
               ConversionStopped);
  EXPECT_FALSE(shown.isEmpty());
  EXPECT_TRUE(textDrawn);
  EXPECT_GT(reader, 0);
  EXPECT_TRUE(ended(reader));
  EXPECT_EQ(folderNames(), names);
}

}  // namespace
}  // namespace serialize::test
