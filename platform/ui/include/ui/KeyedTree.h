#pragma once
// A tree whose nodes are found by unique keys, each with a tag. A label edited by a person
// is offered to the afterLabelEdit listeners, any of which may cancel it.
#include <QHash>
#include <QTreeWidget>

namespace ui {

class KeyedTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit KeyedTree(QWidget* parent = nullptr);

  // Adds a node under the node of parentKey (top level when empty); a key in use is error 35602.
  QTreeWidgetItem* addNode(const QString& parentKey, const QString& key, const QString& text,
                           const QString& tag = {});
  // The node of that key, or null.
  QTreeWidgetItem* node(const QString& key) const { return nodes_.value(key); }
  static QString key(const QTreeWidgetItem* node);
  static QString tag(const QTreeWidgetItem* node);
  // Removes the node with its children; an unknown key is error 35601.
  void removeNode(const QString& key);
  void clearNodes();

 signals:
  void afterLabelEdit(QTreeWidgetItem* node, const QString& text, bool& cancel);

 private:
  void forget(QTreeWidgetItem* node);
  void onItemChanged(QTreeWidgetItem* node);

  QHash<QString, QTreeWidgetItem*> nodes_;
};

}  // namespace ui
