#include "ui/Events.h"

#include <QCoreApplication>

namespace ui {

void doEvents() { QCoreApplication::processEvents(); }

}  // namespace ui
