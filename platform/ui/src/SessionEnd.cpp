/*
 * Hands the application's commitDataRequest to queryEnd, so the QGuiApplication must exist first.
 */
#include "ui/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace ui {

SessionEnd::SessionEnd(QObject* parent) : QObject(parent) {
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &SessionEnd::queryEnd);
}

}  // namespace ui
