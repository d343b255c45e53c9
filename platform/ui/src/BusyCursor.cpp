/*
 * Pushes the wait cursor on Qt's override stack while an instance lives.
 */
#include "ui/BusyCursor.h"

#include <QApplication>

namespace ui {

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace ui
