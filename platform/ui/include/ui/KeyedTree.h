#pragma once
// A tree whose nodes are found by unique keys, each with a tag. A label edited by a person
// is offered to the afterLabelEdit listeners, any of which may cancel it. Nodes show pictures of
// the attached image list. A drag carries the node pressed last and drops on the drop highlight.
#include <QHash>
#include <QTreeWidget>

#include "ui/ImageList.h"

namespace ui {

class KeyedTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit KeyedTree(QWidget* parent = nullptr);

  // Adds a node under the node of parentKey (top level when empty); a key in use is error 35602.
  QTreeWidgetItem* addNode(const QString& parentKey, const QString& key, const QString& text, const QString& tag = {});
  // The node of that key, or null.
  QTreeWidgetItem* node(const QString& key) const { return nodes_.value(key); }
  static QString key(const QTreeWidgetItem* node);
  static QString tag(const QTreeWidgetItem* node);
  // Removes the node with its children; an unknown key is error 35601.
  void removeNode(const QString& key);
  void clearNodes();

  // The list is not owned and must outlive the tree.
  void setImageList(const ImageList* images) { images_ = images; }
  // Pictures by index or key; the selected picture defaults to the image. Without a list: error 35613.
  void setNodeImages(QTreeWidgetItem* node, const QVariant& image, const QVariant& selectedImage = {});

  // The node under the pointer at the last press, or the first node when the press hit none.
  QTreeWidgetItem* draggedNode() const { return draggedNode_; }
  // The node under a drag moving over the tree; null over no node.
  QTreeWidgetItem* dropHighlight() const { return dropHighlight_; }

 signals:
  void afterLabelEdit(QTreeWidgetItem* node, const QString& text, bool& cancel);
  // A drop copies: the tree itself changes nothing. The target is null when dropped on no node.
  void dragDrop(QTreeWidgetItem* dragged, QTreeWidgetItem* target);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  void forget(QTreeWidgetItem* node);
  void onItemChanged(QTreeWidgetItem* node);

  QHash<QString, QTreeWidgetItem*> nodes_;
  const ImageList* images_ = nullptr;
  QTreeWidgetItem* draggedNode_ = nullptr;
  QTreeWidgetItem* dropHighlight_ = nullptr;
};

}  // namespace ui
