#include "ui/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <algorithm>
#include <map>
#include <vector>

namespace ui {
namespace {

// A neighbour this far into a control's old extent still stands to its right.
constexpr int kTouching = 2;
// Room a group box leaves about its title.
constexpr int kGroupTitlePad = 16;

QString withoutMnemonic(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

int widestLine(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

bool measuredLabel(const QLabel& label) {
  return !label.wordWrap() && !label.text().isEmpty() &&
         !(label.textFormat() == Qt::RichText ||
           (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text())));
}

// The room a label gives its text: its contents less margin and indent.
int labelRoom(const QLabel& label) {
  int indent = label.indent();
  if (indent < 0) indent = label.frameWidth() > 0 ? label.fontMetrics().horizontalAdvance('x') / 2 : 0;
  return label.contentsRect().width() - 2 * label.margin() - indent;
}

int buttonRoom(const QAbstractButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  option.icon = button.icon();
  option.iconSize = button.iconSize();
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(&button)) contents = QStyle::SE_CheckBoxContents;
  if (qobject_cast<const QRadioButton*>(&button)) contents = QStyle::SE_RadioButtonContents;
  int room = button.style()->subElementRect(contents, &option, &button).width();
  if (!button.icon().isNull()) room -= button.iconSize().width() + 4;
  return room;
}

bool holds(const QLayout& layout, const QWidget& widget) {
  if (layout.indexOf(&widget) >= 0) return true;
  for (int i = 0; i < layout.count(); ++i)
    if (const QLayout* inner = layout.itemAt(i)->layout(); inner && holds(*inner, widget)) return true;
  return false;
}

bool inLayout(const QWidget& widget) {
  const QWidget* parent = widget.parentWidget();
  return parent && parent->layout() && holds(*parent->layout(), widget);
}

bool inheritsAny(const QWidget& widget, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* name) { return widget.inherits(name); });
}

// Widgets whose children are their own parts: measured whole, never looked into.
bool opaque(const QWidget& widget) {
  return !widget.inherits("QScrollArea") &&
         inheritsAny(widget, {"QAbstractScrollArea", "QAbstractSpinBox", "QComboBox", "QTabBar", "QToolBar",
                              "QStatusBar", "QMenuBar", "QDialogButtonBox", "QCalendarWidget", "QTabWidget"});
}

// Widgets that place their children themselves: the children are fitted inside and given the
// least width they need, but never moved.
bool arranging(const QWidget& widget) {
  return inheritsAny(widget, {"QSplitter", "QStackedWidget", "QMainWindow", "QDockWidget", "QScrollArea"});
}

// Widths and places changed by the fitting under way.
int changes = 0;

void widen(QWidget& widget, int width) {
  ++changes;
  const bool fixed = widget.minimumWidth() == widget.maximumWidth();
  if (widget.maximumWidth() < width) widget.setMaximumWidth(width);
  if (fixed || inLayout(widget) || widget.minimumWidth() > width) widget.setMinimumWidth(width);
  if (widget.isWindow() || !inLayout(widget)) widget.resize(width, widget.height());
}

int fit(QWidget& widget);
int arrangedShortfall(QWidget& widget);

// What a child lacks after its own parts are fitted: a tab widget for its pages and tab bar, an
// arranging widget for its children, a container for what it holds; an opaque widget nothing.
int partsShortfall(QWidget& child) {
  if (auto* tabs = qobject_cast<QTabWidget*>(&child))
    return std::max(arrangedShortfall(*tabs), tabs->tabBar()->sizeHint().width() - tabs->width());
  if (arranging(child)) return arrangedShortfall(child);
  return opaque(child) ? 0 : fit(child);
}

// Fits each child of an arranging widget inside and gives it the least width it needs; what
// the widget then lacks to give every child its least.
int arrangedShortfall(QWidget& widget) {
  QList<QWidget*> children = widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  if (auto* scroll = qobject_cast<QScrollArea*>(&widget); scroll && scroll->widget()) children = {scroll->widget()};
  if (auto* tabs = qobject_cast<QTabWidget*>(&widget)) {
    children.clear();
    for (int i = 0; i < tabs->count(); ++i) children.push_back(tabs->widget(i));
  }
  int lacking = 0;
  for (QWidget* child : children) {
    if (!child || child->isWindow()) continue;
    const int by = partsShortfall(*child);
    if (by > 0) {
      child->setMinimumWidth(child->width() + by);
      ++changes;
      lacking = std::max(lacking, by);
    }
  }
  if (lacking == 0 || qobject_cast<QScrollArea*>(&widget)) return 0;
  if (QLayout* layout = widget.layout()) layout->invalidate();
  return std::max(0, widget.minimumSizeHint().width() - widget.width());
}

std::vector<QWidget*> placedChildren(QWidget& container) {
  std::vector<QWidget*> out;
  for (QWidget* child : container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow()) out.push_back(child);
  std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
  return out;
}

// Fits the children of a container and grows it to keep them; what it grew by.
int fit(QWidget& container) {
  const std::vector<QWidget*> children = placedChildren(container);
  std::map<QWidget*, QRect> before;
  for (QWidget* c : children) before[c] = c->geometry();
  std::map<QWidget*, int> grown;
  for (QWidget* c : children) {
    // A layout gives its controls the room their texts ask for unless the program narrowed
    // them: only what is placed by hand is widened for its own text.
    grown[c] = std::max(inLayout(*c) ? 0 : textShortfall(*c), partsShortfall(*c));
  }
  // Each control moves by the most that the controls before it on its left grew and moved.
  std::map<QWidget*, int> moved;
  bool changed = false;
  for (QWidget* c : children) {
    int shift = 0;
    for (QWidget* left : children)
      if (left != c && before[left].right() - kTouching < before[c].left() && (grown[left] || moved[left]))
        shift = std::max(shift, moved[left] + grown[left]);
    moved[c] = inLayout(*c) ? 0 : shift;
    changed = changed || shift || grown[c];
  }
  QLayout* layout = container.layout();
  if (layout) layout->invalidate();
  const int layoutLacks = layout ? layout->totalMinimumSize().width() - container.width() : 0;
  if (!changed) return std::max(0, layoutLacks);
  int oldRight = 0;
  for (QWidget* c : children) oldRight = std::max(oldRight, before[c].right() + 1);
  // The container keeps its margin beside its children; one already beyond it keeps its overhang.
  const int margin = std::max(0, container.width() - oldRight);
  int lacking = 0;
  for (QWidget* c : children) {
    if (!grown[c] && !moved[c]) continue;
    if (grown[c] && before[c].width() + grown[c] > c->width()) widen(*c, before[c].width() + grown[c]);
    if (moved[c]) {
      c->move(before[c].x() + moved[c], before[c].y());
      ++changes;
    }
    const int room = std::max(container.width() - margin, before[c].right() + 1);
    lacking = std::max(lacking, c->geometry().right() + 1 - room);
  }
  return std::max(lacking, layoutLacks);
}

// Column headings narrower than their texts widen where the columns may be sized.
void widenHeadings(QWidget& window) {
  for (QHeaderView* header : window.findChildren<QHeaderView*>()) {
    if (header->orientation() != Qt::Horizontal || !header->model()) continue;
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int section = 0; section < header->count(); ++section) {
      const QHeaderView::ResizeMode mode = header->sectionResizeMode(section);
      if (header->isSectionHidden(section) || (mode != QHeaderView::Interactive && mode != QHeaderView::Fixed))
        continue;
      const QString text = header->model()->headerData(section, Qt::Horizontal).toString();
      const int needed = header->fontMetrics().horizontalAdvance(text) + margin;
      if (header->sectionSize(section) >= needed) continue;
      header->resizeSection(section, needed);
      ++changes;
    }
  }
}

}  // namespace

QString shownText(const QWidget& control) {
  if (const auto* label = qobject_cast<const QLabel*>(&control))
    return measuredLabel(*label) ? (label->buddy() ? withoutMnemonic(label->text()) : label->text()) : QString();
  if (qobject_cast<const QPushButton*>(&control) || qobject_cast<const QCheckBox*>(&control) ||
      qobject_cast<const QRadioButton*>(&control))
    return withoutMnemonic(static_cast<const QAbstractButton&>(control).text());
  if (const auto* group = qobject_cast<const QGroupBox*>(&control)) return withoutMnemonic(group->title());
  return {};
}

int textShortfall(const QWidget& control) {
  const QString text = shownText(control);
  if (text.isEmpty()) return 0;
  const int needed = widestLine(control.fontMetrics(), text);
  int room = control.width();
  if (const auto* label = qobject_cast<const QLabel*>(&control))
    room = labelRoom(*label);
  else if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
    room = buttonRoom(*button);
  else
    room = control.width() - kGroupTitlePad;
  return std::max(0, needed - room);
}

void fitToTexts(QWidget& window) {
  changes = 0;
  widenHeadings(window);
  QWidget* content = &window;
  if (auto* main = qobject_cast<QMainWindow*>(&window); main && main->centralWidget()) content = main->centralWidget();
  const int lacking = fit(*content);
  if (lacking > 0) widen(*content, content->width() + lacking);
  if (content != &window && window.width() < content->width()) widen(window, window.width() + lacking);
  if (changes == 0) return;
  // The new least widths take effect now, not at the next layout pass.
  for (QSplitter* splitter : window.findChildren<QSplitter*>()) splitter->refresh();
  for (QLayout* layout : window.findChildren<QLayout*>()) layout->activate();
}

}  // namespace ui
