#pragma once
// A menu and tool bar control: bands and tools addressed by name without regard to case.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QWidget>
#include <QWidgetAction>
#include <span>
#include <vector>

namespace ui {

class Band;
class ToolBands;

enum class ToolKind { Button, Check, Label, Text, Combo };
// A docked band is a tool bar; a pop-up band is a menu that a tool opens.
enum class BandType { Docked, Popup };

// One tool: its action shows it on a band; text and combo tools carry their edit widget.
class Tool : public QWidgetAction {
  Q_OBJECT
 public:
  Tool(const QString& name, ToolKind kind, const QString& caption, QObject* parent);

  QString name() const { return objectName(); }
  ToolKind kind() const { return kind_; }
  QString caption() const { return QAction::text(); }
  void setCaption(const QString& caption) { QAction::setText(caption); }
  QString tip() const { return toolTip(); }
  void setTip(const QString& tip) { setToolTip(tip); }
  // The group a designer files the tool under.
  const QString& category() const { return category_; }
  void setCategory(const QString& category) { category_ = category; }
  // Buttons show a check mark too, but only a check tool changes it when clicked.
  void setChecked(bool checked);
  // The edit text of text and combo tools, else a text kept with the tool.
  QString text() const;
  void setText(const QString& text);
  int id() const { return id_; }
  void setId(int id) { id_ = id; }
  int groupMark() const { return groupMark_; }
  void setGroupMark(int mark) { groupMark_ = mark; }
  QComboBox* combo() const { return combo_; }
  QLineEdit* edit() const { return edit_; }
  // The pop-up band this tool opens: a click opens it at once, and so does Alt with the
  // caption's underlined letter.
  void setSubBand(Band* band);

 signals:
  void clicked(Tool* tool);
  void changed(Tool* tool);
  void textChanged(Tool* tool);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ToolKind kind_;
  QString text_;
  QString category_;
  int id_ = 0;
  int groupMark_ = 0;
  QLineEdit* edit_ = nullptr;
  QComboBox* combo_ = nullptr;
};

// A band of tools, shown as a tool bar or, for a pop-up band, as its menu.
class Band : public QToolBar {
  Q_OBJECT
 public:
  Band(const QString& name, const QString& caption, BandType type, ToolBands& bands);

  QString name() const { return objectName(); }
  QString caption() const { return windowTitle(); }
  int pixelHeight() const { return height(); }
  Tool* addTool(const QString& name, ToolKind kind, const QString& caption = {});
  // The first tool of that name, or null.
  Tool* tool(const QString& name) const;
  void removeTool(const QString& name);
  std::vector<Tool*> tools() const;
  QMenu* menu() const { return menu_; }

 private:
  ToolBands& bands_;
  QMenu* menu_ = nullptr;
};

// The whole control: bands stacked in order, tools on no band, and the events of every tool.
// Listeners of an event are called in the order they connected.
class ToolBands : public QWidget {
  Q_OBJECT
 public:
  explicit ToolBands(QWidget* parent = nullptr);

  Band* addBand(const QString& name, const QString& caption, BandType type = BandType::Docked);
  Band* band(const QString& name) const;
  const std::vector<Band*>& bands() const { return bands_; }
  // Tools on no band.
  Tool* addTool(const QString& name, ToolKind kind, const QString& caption = {});
  Tool* tool(const QString& name) const;
  void recalcLayout();

 signals:
  void click(Tool* tool);
  void change(Tool* tool);
  void textChange(Tool* tool);
  // A pop-up band is about to open.
  void bandOpen(Band* band);
  void relaidOut();

 private:
  friend class Band;
  Tool* makeTool(const QString& name, ToolKind kind, const QString& caption, QObject* owner);

  std::vector<Band*> bands_;
  std::vector<Tool*> looseTools_;
};

// A stored layout of bands and of button tools, laid out in order.
struct BandLayout {
  const char* name;
  const char* caption;
  BandType type;
};

struct ToolLayout {
  const char* band;  // empty: a tool on no band
  const char* name;
  const char* caption;
  const char* tip;
  const char* opens;  // the pop-up band the tool opens, or empty
  const char* description = "";
  int groupMark = 0;
};

void layOut(ToolBands& bar, std::span<const BandLayout> bands, std::span<const ToolLayout> tools);

}  // namespace ui
