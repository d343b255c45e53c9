/*
 * Measures the widgets of a window as they are laid out now and reports text that does not fit or
 * is covered. cutTexts() makes one pass over the visible widgets; unreadable() repeats that pass
 * for the other enabled tab pages, whose widgets are hidden until their page is shown, and adds
 * the window's place on the screen. unreadableForms() and BoxCheck hand it whole forms and message
 * boxes. Turning pages and showing forms runs Qt's events, so slots and timers of the program can
 * run in the middle of a check.
 */
#include "uitesting/FormCheck.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

#include "ui/Form.h"
#include "ui/Forms.h"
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
  // Both edges count. A control at x = -5 and 120 px wide has its right() at 114; in a parent 100
  // px wide it loses 114 - 99 = 15 px on the right and 5 on the left, 20 in all.
  const QRect r = control.geometry();
  return std::max(0, r.right() - (parent->width() - 1)) + std::max(0, -r.left());
}

// The visible neighbour lying over the control, if any. A group box holds what stands on it: it
// covers nothing.
const QWidget* coveringNeighbour(const QWidget& control, const QWidget& checked) {
  // A window may have no parent, so it has to leave here before parentWidget() is used.
  if (control.isWindow() || qobject_cast<const QGroupBox*>(&control)) return nullptr;
  for (const QObject* object : control.parentWidget()->children()) {
    const auto* sibling = qobject_cast<const QWidget*>(object);
    if (!sibling || sibling == &control || sibling->isWindow() || !sibling->isVisibleTo(&checked) ||
        qobject_cast<const QGroupBox*>(sibling))
      continue;
    const QRect covered = sibling->geometry() & control.geometry();
    if (covered.width() > 2 && covered.height() > 2) return sibling;
  }
  return nullptr;
}

void checkHeadings(const QHeaderView& header, std::vector<std::string>& cut) {
  if (header.orientation() != Qt::Horizontal || !header.model()) return;
  // The margin lies on both sides of the text, hence twice. With 60 px of text, a margin of 4 and
  // a section of 50, the heading lacks 60 + 8 - 50 = 18 px.
  const int margin = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
  for (int section = 0; section < header.count(); ++section) {
    if (header.isSectionHidden(section)) continue;
    const QString text = header.model()->headerData(section, Qt::Horizontal).toString();
    const int lacking = header.fontMetrics().horizontalAdvance(text) + margin - header.sectionSize(section);
    if (lacking > 0) cut.push_back(described(header, text) + " lacks " + std::to_string(lacking) + " px");
  }
}

void checkTabs(const QTabBar& bar, std::vector<std::string>& cut) {
  for (int i = 0; i < bar.count(); ++i) {
    const QRect tab = bar.tabRect(i);
    const QString text = bar.tabText(i).remove('&');
    // right() is the last pixel inside the tab, so a tab ending at bar.width() - 1 still fits. A
    // negative left means that the tab begins before the bar does.
    if (tab.right() >= bar.width() || tab.left() < 0 || tab.width() < bar.fontMetrics().horizontalAdvance(text))
      cut.push_back(described(bar, text) + " is cut at the bar's end");
  }
}

void checkText(const QWidget& control, const QString& text, std::vector<std::string>& cut) {
  // The two losses add up: 3 px short inside the control and 5 px beyond its parent's edge are
  // reported as one lack of 8 px.
  const int lacking = textShortfall(control) + cutByParent(control);
  if (lacking > 0) cut.push_back(described(control, text) + " lacks " + std::to_string(lacking) + " px");
}

// A plain label that wraps its words: a word wider than the label, or more lines than it is
// high, is cut.
void checkWrapped(const QLabel& label, std::vector<std::string>& cut) {
  // Rich text is left out because its markup would be measured as if it were words.
  if (!label.wordWrap() || label.text().isEmpty() || Qt::mightBeRichText(label.text())) return;
  const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
  const QFontMetrics metrics = label.fontMetrics();
  // Wrapping at words cannot split a long one, so the widest word is measured by itself; the
  // height of the wrapped lines would not show that it sticks out.
  int widest = 0;
  for (const QString& word : label.text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
    widest = std::max(widest, metrics.horizontalAdvance(word));
  const int high =
      metrics.boundingRect(room, Qt::TextWordWrap | static_cast<int>(label.alignment()), label.text()).height();
  if (widest > room.width())
    cut.push_back(described(label, label.text()) + " has a word " + std::to_string(widest - room.width()) +
                  " px wider than it");
  else if (high > room.height())
    cut.push_back(described(label, label.text()) + " lacks " + std::to_string(high - room.height()) +
                  " px of height for its lines");
}

// Widgets outside the changing page are seen again in each pass, so a line already in the list is
// not added twice. The order of first finding is kept.
void addNew(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (std::find(to.begin(), to.end(), line) == to.end()) to.push_back(line);
}

}  // namespace

std::vector<std::string> cutTexts(const QWidget& window) {
  std::vector<std::string> cut;
  for (const QWidget* c : window.findChildren<QWidget*>()) {
    // findChildren() also returns dialogs owned by the window and what stands on them. They have a
    // window() of their own and are left out. Comparing with window.window() lets the caller pass
    // only a part of a window.
    if (!c->isVisibleTo(&window) || c->window() != window.window()) continue;
    if (const auto* header = qobject_cast<const QHeaderView*>(c)) checkHeadings(*header, cut);
    const auto* bar = qobject_cast<const QTabBar*>(c);
    if (bar) checkTabs(*bar, cut);
    if (const auto* label = qobject_cast<const QLabel*>(c)) checkWrapped(*label, cut);
    const QString text = bar ? bar->tabText(0).remove('&') : shownText(*c);
    if (text.isEmpty()) continue;
    // A tab bar's texts were measured tab by tab above, so only its cover by a neighbour is still
    // to be tested.
    if (!bar) checkText(*c, text, cut);
    if (const QWidget* over = coveringNeighbour(*c, window))
      cut.push_back(described(*c, text) + " is covered by " + over->objectName().toStdString());
  }
  return cut;
}

std::string offScreen(const QWidget& window, const QRect& screen) {
  // The frame geometry includes the title bar and borders, so a window whose title bar is above
  // the screen is reported too.
  const QRect frame = window.frameGeometry();
  if (screen.contains(frame)) return {};
  return window.objectName().toStdString() + " at " + std::to_string(frame.x()) + "," + std::to_string(frame.y()) +
         " " + std::to_string(frame.width()) + "x" + std::to_string(frame.height());
}

std::string misplaced(const std::string& form, const QRect& host, const std::vector<ShownPlace>& served) {
  const ui::Form* shown = ui::forms().find(form);
  if (!shown || !shown->isVisible()) return form + " is not shown";
  std::string wrong = offScreen(*shown);
  const QRect frame = shown->frameGeometry();
  // Only the corner has to be in the host; the form may reach beyond the host's other edges.
  if (!host.contains(frame.topLeft()))
    wrong += " opens at " + std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " outside its host;";
  for (const ShownPlace& each : served)
    if (frame.intersects(each.rect)) wrong += " covers the " + each.name + ";";
  return wrong;
}

std::vector<std::string> unreadable(QWidget& window) {
  std::vector<std::string> found = cutTexts(window);
  for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
    if (!tabs->isVisibleTo(&window)) continue;
    // The pointer turns null if an event or slot run by a page change deletes the tab widget, and
    // the page is then not set back.
    const QPointer<QTabWidget> held(tabs);
    const int shown = tabs->currentIndex();
    for (int page = 0; page < tabs->count(); ++page) {
      // The current page was covered by the first pass, and a disabled page cannot be opened by
      // the user.
      if (page == shown || !tabs->isTabEnabled(page)) continue;
      tabs->setCurrentIndex(page);
      // The new page's pending layout has to be applied before its widgets are measured.
      QApplication::processEvents();
      addNew(found, cutTexts(window));
    }
    if (held) tabs->setCurrentIndex(shown);
  }
  if (std::string off = offScreen(window); !off.empty()) found.push_back(off + " lies off the screen");
  return found;
}

std::vector<std::string> unreadableForms(const ui::FormList& forms) {
  std::vector<std::string> found;
  for (const ui::FormMaker& maker : forms) {
    // Each form is destroyed at the end of its turn, before the next one is made.
    std::unique_ptr<QWidget> form;
    try {
      form = maker.make();
    } catch (const std::exception& e) {
      // A maker that throws costs only its own form: the reason becomes a line and the loop goes
      // on.
      found.push_back(maker.name + ": not made: " + e.what());
      continue;
    }
    form->show();
    QApplication::processEvents();
    for (const std::string& line : unreadable(*form)) found.push_back(maker.name + ": " + line);
    form->hide();
  }
  return found;
}

std::vector<std::string> names(const ui::FormList& forms) {
  std::vector<std::string> out;
  for (const ui::FormMaker& maker : forms) out.push_back(maker.name);
  return out;
}

BoxCheck::BoxCheck() : timer_(new QTimer) {
  // A message box holds up its caller in a nested event loop. The timer fires inside that loop
  // too, which lets look() reach the box from there.
  QObject::connect(timer_, &QTimer::timeout, [this] { look(); });
  timer_->start(5);
}

// Deleting the timer ends its connection, whose lambda holds `this`, so look() is not called on a
// destroyed object.
BoxCheck::~BoxCheck() { delete timer_; }

void BoxCheck::look() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box || !box->isVisible()) return;
  const std::string text = box->text().toStdString();
  boxes_.push_back(text);
  for (const std::string& line : unreadable(*box)) found_.push_back(text + ": " + line);
  // The answer comes last because it closes the box and lets the waiting caller go on. With
  // neither a default nor an escape button the box is rejected, so it does not stay open.
  if (QAbstractButton* answer = box->defaultButton() ? box->defaultButton() : box->escapeButton())
    answer->click();
  else
    box->reject();
}

}  // namespace ui::testing
