/*
 * Joins a cell grid and a row of sheet tabs into one widget that follows a Book. Changes in the
 * book reach it through an observer that queues a refresh, and choosing a tab sets the book's
 * sheet. The book must outlive the view, whose destructor still calls it.
 */
#include "sheet/qt/SheetView.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "SheetGrid.h"
#include "sheet/qt/SheetPainter.h"

namespace sheet {

SheetView::SheetView(Book& book, QWidget* parent)
    : QWidget(parent), book_(book), grid_(new SheetGrid(book, this)), tabs_(new QTabBar(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(grid_, 1);
  layout->addWidget(tabs_);
  tabs_->setShape(QTabBar::RoundedSouth);
  // Tabs count from 0 and sheets from 1; an index of -1 means that no tab is left.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0) book_.setSheet(index + 1);
  });
  book_.setTextWidth(textWidthTwips);
  book_.setObserver([this] {
    // Many changes in one go cost a single refresh, run once control returns to the event loop.
    if (refreshPending_) return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          refreshPending_ = false;
          refresh();
        },
        Qt::QueuedConnection);
  });
  refresh();
}

// The observer captures this view, so it must be unhooked before the view is gone.
SheetView::~SheetView() {
  book_.setObserver(nullptr);
  book_.setTextWidth(nullptr);
}

QWidget* SheetView::cellArea() { return grid_; }
QLineEdit* SheetView::editor() { return grid_->editor(); }
QWidget* SheetView::control(int id) { return grid_->control(id); }
QRect SheetView::rangeRect(const Range& range) const { return grid_->rangeRect(range); }

void SheetView::refresh() {
  {
    // Without the blocker, removing or selecting tabs here would call setSheet and change the book
    // during its own refresh.
    QSignalBlocker quiet(tabs_);
    while (tabs_->count() > book_.numSheets()) tabs_->removeTab(tabs_->count() - 1);
    for (int i = 0; i < book_.numSheets(); ++i) {
      QString name = QString::fromStdString(book_.sheetName(i + 1));
      if (i < tabs_->count())
        tabs_->setTabText(i, name);
      else
        tabs_->addTab(name);
    }
    tabs_->setCurrentIndex(book_.sheet() - 1);
  }
  tabs_->setVisible(book_.view().showTabs);
  grid_->refresh();
}

}  // namespace sheet
