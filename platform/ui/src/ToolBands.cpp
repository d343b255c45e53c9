/*
 * Builds tool bars and popup menus out of named bands and tools. ToolBands makes the tools,
 * whether for a band or loose, through makeTool, which forwards their signals to its own, so a
 * listener needs to connect only once. A popup band keeps its tools in a hidden tool bar as well
 * as in its menu, because lookups read the tool bar's actions. layOut fills the whole structure
 * from tables.
 */
#include "ui/ToolBands.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {
namespace {

template <class Item>
Item* findByName(const std::vector<Item*>& items, const QString& name) {
  // Case is ignored, the first of several equal names wins, and no match gives null.
  const auto found = std::find_if(items.begin(), items.end(), [&](const Item* item) {
    return item->name().compare(name, Qt::CaseInsensitive) == 0;
  });
  return found == items.end() ? nullptr : *found;
}

}  // namespace

Tool::Tool(const QString& name, ToolKind kind, const QString& caption, QObject* parent)
    : QWidgetAction(parent), kind_(kind) {
  setObjectName(name);
  setCaption(caption);
  setCheckable(kind == ToolKind::Check);
  switch (kind) {
    case ToolKind::Text:
      edit_ = new QLineEdit;
      setDefaultWidget(edit_);
      connect(edit_, &QLineEdit::textChanged, this, [this] { emit textChanged(this); });
      break;
    case ToolKind::Combo:
      combo_ = new QComboBox;
      setDefaultWidget(combo_);
      connect(combo_, &QComboBox::currentIndexChanged, this, [this] { emit changed(this); });
      break;
    case ToolKind::Label:
      setDefaultWidget(new QLabel(caption));
      // The label follows the action's own text; the qualified call is needed because Tool::text()
      // answers from text_ here.
      connect(this, &QAction::changed, this,
              [this] { static_cast<QLabel*>(defaultWidget())->setText(QAction::text()); });
      break;
    default: break;
  }
  connect(this, &QAction::triggered, this, [this](bool checked) {
    // QAction flips a checkable action before triggered arrives. For a tool that is not of the
    // Check kind the flip is undone: unchecked becomes true, arrives as true, and is set back to
    // false, so its mark changes only through the program.
    if (kind_ != ToolKind::Check && isCheckable()) QAction::setChecked(!checked);
    emit clicked(this);
  });
}

void Tool::setChecked(bool checked) {
  setCheckable(true);
  QAction::setChecked(checked);
}

void Tool::setSubBand(Band* band) {
  setMenu(band->menu());
  // The button keeps the caption's access key, which opens the band as a click does.
  setIconText(caption());
  // Only buttons that already exist are set up, so the tool must be on its band's tool bar before
  // this call.
  for (QObject* shown : associatedObjects()) {
    auto* bar = qobject_cast<QToolBar*>(shown);
    auto* button = bar ? qobject_cast<QToolButton*>(bar->widgetForAction(this)) : nullptr;
    if (!button) continue;
    button->setPopupMode(QToolButton::InstantPopup);
    button->installEventFilter(this);
  }
}

bool Tool::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Shortcut) return QWidgetAction::eventFilter(watched, event);
  static_cast<QToolButton*>(watched)->showMenu();
  // Returning true keeps the button from also handling the access key itself.
  return true;
}

QString Tool::text() const {
  if (edit_) return edit_->text();
  if (combo_) return combo_->currentText();
  return text_;
}

void Tool::setText(const QString& text) {
  if (edit_) {
    edit_->setText(text);
  } else if (combo_) {
    // A text that is not in the list gives -1, which clears the selection.
    combo_->setCurrentIndex(combo_->findText(text));
  } else {
    text_ = text;
  }
}

Band::Band(const QString& name, const QString& caption, BandType type, ToolBands& bands)
    : QToolBar(caption, &bands), bands_(bands) {
  setObjectName(name);
  if (type == BandType::Popup) {
    hide();
    menu_ = new QMenu(caption, this);
    // aboutToShow comes before the menu appears, so a bandOpen handler can still alter its tools.
    connect(menu_, &QMenu::aboutToShow, &bands_, [this] { emit bands_.bandOpen(this); });
  }
}

Tool* Band::addTool(const QString& name, ToolKind kind, const QString& caption) {
  Tool* tool = bands_.makeTool(name, kind, caption, this);
  addAction(tool);
  if (menu_) menu_->addAction(tool);
  return tool;
}

Tool* Band::tool(const QString& name) const { return findByName(tools(), name); }

void Band::removeTool(const QString& name) {
  if (Tool* found = tool(name)) {
    removeAction(found);
    // The tool leaves the band at once but is deleted from the event loop, so a handler of its own
    // clicked signal can remove it.
    found->deleteLater();
  }
}

std::vector<Tool*> Band::tools() const {
  std::vector<Tool*> result;
  for (QAction* action : actions()) {
    if (auto* tool = qobject_cast<Tool*>(action)) result.push_back(tool);
  }
  return result;
}

ToolBands::ToolBands(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

Band* ToolBands::addBand(const QString& name, const QString& caption, BandType type) {
  auto* band = new Band(name, caption, type, *this);
  if (type == BandType::Docked) layout()->addWidget(band);
  bands_.push_back(band);
  return band;
}

Band* ToolBands::band(const QString& name) const { return findByName(bands_, name); }

Tool* ToolBands::addTool(const QString& name, ToolKind kind, const QString& caption) {
  Tool* tool = makeTool(name, kind, caption, this);
  looseTools_.push_back(tool);
  return tool;
}

// Searches loose tools only; a tool made on a band is found through that band.
Tool* ToolBands::tool(const QString& name) const { return findByName(looseTools_, name); }

void ToolBands::recalcLayout() {
  layout()->activate();
  adjustSize();
  emit relaidOut();
}

Tool* ToolBands::makeTool(const QString& name, ToolKind kind, const QString& caption, QObject* owner) {
  auto* tool = new Tool(name, kind, caption, owner);
  connect(tool, &Tool::clicked, this, &ToolBands::click);
  connect(tool, &Tool::changed, this, &ToolBands::change);
  connect(tool, &Tool::textChanged, this, &ToolBands::textChange);
  return tool;
}

void layOut(ToolBands& bar, std::span<const BandLayout> bands, std::span<const ToolLayout> tools) {
  // Bands come first, so that a tool may open a band listed anywhere in the table.
  for (const BandLayout& band : bands) bar.addBand(band.name, band.caption, band.type);
  for (const ToolLayout& row : tools) {
    Band* band = *row.band ? bar.band(row.band) : nullptr;
    // A row with an empty or unknown band name becomes a loose tool.
    Tool* tool = band ? band->addTool(row.name, ToolKind::Button, row.caption)
                      : bar.addTool(row.name, ToolKind::Button, row.caption);
    tool->setTip(row.tip);
    tool->setStatusTip(row.description);
    tool->setGroupMark(row.groupMark);
    // Done last, when the tool already has its button; a name given here must be that of an added
    // band.
    if (*row.opens) tool->setSubBand(bar.band(row.opens));
  }
}

}  // namespace ui
