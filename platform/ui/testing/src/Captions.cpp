/*
 * Checks that the captions on a form can be read whole. For each child widget shown on the form,
 * captionWidths() works out the width the caption needs and the width the widget gives it, with a
 * separate measure for each kind of widget. Kinds it does not know make it return false, and they
 * are skipped for the overlap test as well. clippedCaptions() then looks for siblings lying across
 * the widget and returns one line per finding, so an empty vector means that nothing was found.
 * Geometry is read as it stands, so the form's layout must be settled before the call.
 */
#include "uitesting/Captions.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>

namespace ui::testing {
namespace {

// The width the widget's caption needs and the width it has; false for a widget without one.
bool captionWidths(const QWidget& widget, QString& text, int& needed, int& has) {
  const QFontMetrics metrics = widget.fontMetrics();
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
    if (label->text().isEmpty() || label->wordWrap()) return false;
    text = label->text();
    needed = metrics.horizontalAdvance(text);
    has = label->contentsRect().width();
  } else if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
    QStyleOptionButton option;
    option.initFrom(button);
    // The ampersand marks the shortcut letter and takes no room on the button, so it must not add
    // to the width.
    text = QString(button->text()).remove('&');
    needed = metrics.horizontalAdvance(text);
    has = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
  } else if (qobject_cast<const QRadioButton*>(&widget) || qobject_cast<const QCheckBox*>(&widget)) {
    const auto* option = static_cast<const QAbstractButton*>(&widget);
    if (option->text().isEmpty()) return false;
    text = option->text();
    // The size hint counts the indicator and its spacing as well as the text, so it is compared
    // with the whole width of the widget.
    needed = option->sizeHint().width();
    has = option->width();
  } else if (const auto* frame = qobject_cast<const QGroupBox*>(&widget)) {
    if (frame->title().isEmpty()) return false;
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = frame->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect title = frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
    text = frame->title();
    // The title's left offset is counted at both ends: a title starting at 9 px with 100 px of
    // text needs a frame 118 px wide.
    needed = 2 * title.left() + metrics.horizontalAdvance(text);
    has = frame->width();
  } else if (const auto* tabs = qobject_cast<const QTabBar*>(&widget)) {
    text = tabs->tabText(0);
    // The bar is measured as a whole, all its tabs together; the first tab's text only names it in
    // the message.
    needed = tabs->sizeHint().width();
    has = tabs->width();
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> clippedCaptions(const QWidget& form) {
  std::vector<std::string> clipped;
  for (const QWidget* widget : form.findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(&form)) continue;
    QString text;
    int needed = 0, has = 0;
    if (!captionWidths(*widget, text, needed, has)) continue;
    const std::string name = widget->objectName().toStdString() + " \"" + text.toStdString() + "\"";
    if (needed > has) clipped.push_back(name + " needs " + std::to_string(needed) + " px, has " + std::to_string(has));
    // A frame holds what stands on it: it covers nothing and nothing covers it.
    if (qobject_cast<const QGroupBox*>(widget)) continue;
    for (const QObject* object : widget->parentWidget()->children()) {
      const auto* sibling = qobject_cast<const QWidget*>(object);
      if (!sibling || sibling == widget || sibling->isWindow() || !sibling->isVisibleTo(&form) ||
          qobject_cast<const QGroupBox*>(sibling))
        continue;
      const QRect covered = sibling->geometry() & widget->geometry();
      // An overlap of up to 2 px is let pass, so borders that touch do not count: columns 0 to 49
      // and 48 to 99 share two.
      if (covered.width() > 2 && covered.height() > 2)
        clipped.push_back(name + " is covered by " + sibling->objectName().toStdString());
    }
  }
  return clipped;
}

}  // namespace ui::testing
