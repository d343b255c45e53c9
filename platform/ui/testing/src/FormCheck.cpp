#include "uitesting/FormCheck.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStyle>
#include <QTabBar>
#include <algorithm>

#include "ui/TextFit.h"

namespace ui::testing {
namespace {

std::string described(const QWidget& control, const QString& text) {
  return std::string(control.metaObject()->className()) + " " + control.objectName().toStdString() + " \"" +
         text.toStdString() + "\"";
}

// What the control's parent cuts off of it, in pixels across.
int cutByParent(const QWidget& control) {
  const QWidget* parent = control.parentWidget();
  if (!parent || control.isWindow()) return 0;
  const QRect r = control.geometry();
  return std::max(0, r.right() - (parent->width() - 1)) + std::max(0, -r.left());
}

void checkHeadings(const QHeaderView& header, std::vector<std::string>& cut) {
  if (header.orientation() != Qt::Horizontal || !header.model() || !header.isVisibleTo(header.window())) return;
  const int margin = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
  for (int section = 0; section < header.count(); ++section) {
    if (header.isSectionHidden(section)) continue;
    const QString text = header.model()->headerData(section, Qt::Horizontal).toString();
    if (header.sectionSize(section) < header.fontMetrics().horizontalAdvance(text) + margin)
      cut.push_back(described(header, text));
  }
}

void checkTabs(const QTabBar& bar, std::vector<std::string>& cut) {
  if (!bar.isVisibleTo(bar.window())) return;
  for (int i = 0; i < bar.count(); ++i) {
    const QRect tab = bar.tabRect(i);
    const QString text = bar.tabText(i).remove('&');
    if (tab.right() >= bar.width() || tab.left() < 0 || tab.width() < bar.fontMetrics().horizontalAdvance(text))
      cut.push_back(described(bar, text));
  }
}

}  // namespace

std::vector<std::string> cutTexts(const QWidget& window) {
  std::vector<std::string> cut;
  for (const QWidget* c : window.findChildren<QWidget*>()) {
    if (!c->isVisibleTo(&window) || c->window() != &window) continue;
    if (const auto* header = qobject_cast<const QHeaderView*>(c)) checkHeadings(*header, cut);
    if (const auto* bar = qobject_cast<const QTabBar*>(c)) checkTabs(*bar, cut);
    const QString text = shownText(*c);
    if (!text.isEmpty() && textShortfall(*c) + cutByParent(*c) > 0) cut.push_back(described(*c, text));
  }
  return cut;
}

std::string offScreen(const QWidget& window, const QRect& screen) {
  const QRect frame = window.frameGeometry();
  if (screen.contains(frame)) return {};
  return window.objectName().toStdString() + " at " + std::to_string(frame.x()) + "," + std::to_string(frame.y()) +
         " " + std::to_string(frame.width()) + "x" + std::to_string(frame.height());
}

}  // namespace ui::testing
