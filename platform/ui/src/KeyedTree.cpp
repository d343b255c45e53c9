/*
 * A tree whose nodes are found by unique keys, with label edits that can be refused and drops that
 * are reported instead of carried out. Key, tag and accepted label live in data roles of the item
 * itself, while nodes_ maps keys to items. nodes_, draggedNode_ and dropHighlight_ hold plain
 * pointers, so an item must be forgotten before it is deleted.
 */
#include "ui/KeyedTree.h"

#include <QDropEvent>
#include <QIcon>

#include "com/ComError.h"

namespace ui {
namespace {

enum Role { kKeyRole = Qt::UserRole, kTagRole, kLabelRole };
const char* const kSource = "TreeView";

}  // namespace

KeyedTree::KeyedTree(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::CopyAction);
  connect(this, &QTreeWidget::itemChanged, this, &KeyedTree::onItemChanged);
}

QTreeWidgetItem* KeyedTree::addNode(const QString& parentKey, const QString& key, const QString& text,
                                    const QString& tag) {
  // Both checks come before the item is made, so a refused call leaves the tree unchanged.
  if (nodes_.contains(key)) throw com::vbError(35602, kSource, "Key is not unique in collection");
  QTreeWidgetItem* parent = parentKey.isEmpty() ? invisibleRootItem() : node(parentKey);
  if (!parent) throw com::vbError(35601, kSource, "Element not found");
  auto* item = new QTreeWidgetItem(QStringList{text});
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setData(0, kKeyRole, key);
  item->setData(0, kTagRole, tag);
  // Set before the item joins the tree: onItemChanged then finds the label already accepted and
  // reports no edit.
  item->setData(0, kLabelRole, text);
  parent->addChild(item);
  nodes_.insert(key, item);
  return item;
}

QString KeyedTree::key(const QTreeWidgetItem* node) { return node->data(0, kKeyRole).toString(); }

QString KeyedTree::tag(const QTreeWidgetItem* node) { return node->data(0, kTagRole).toString(); }

void KeyedTree::removeNode(const QString& key) {
  QTreeWidgetItem* item = node(key);
  if (!item) throw com::vbError(35601, kSource, "Element not found");
  // Deleting an item deletes its children as well, so forget drops the whole subtree from the map
  // first.
  forget(item);
  delete item;
}

void KeyedTree::clearNodes() {
  nodes_.clear();
  draggedNode_ = nullptr;
  dropHighlight_ = nullptr;
  clear();
}

void KeyedTree::setNodeImages(QTreeWidgetItem* node, const QVariant& image, const QVariant& selectedImage) {
  if (!images_) throw com::vbError(35613, kSource, "ImageList must be initialized before it can be used");
  QIcon icon(images_->picture(image));
  // Without a selected image of its own, the node shows the same picture when selected.
  icon.addPixmap(images_->picture(selectedImage.isValid() ? selectedImage : image), QIcon::Selected);
  node->setIcon(0, icon);
}

void KeyedTree::mousePressEvent(QMouseEvent* event) {
  draggedNode_ = itemAt(event->position().toPoint());
  // A press on empty space takes the first top-level node as the dragged one; in an empty tree it
  // stays null.
  if (!draggedNode_) draggedNode_ = topLevelItem(0);
  QTreeWidget::mousePressEvent(event);
}

// The drop highlight is drawn like a selected row.
void KeyedTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem row = option;
  if (dropHighlight_ && itemFromIndex(index) == dropHighlight_) row.state |= QStyle::State_Selected;
  QTreeWidget::drawRow(painter, row, index);
}

void KeyedTree::dragEnterEvent(QDragEnterEvent* event) {
  event->setDropAction(Qt::CopyAction);
  // Accepted without asking the base class, which would judge the drag by its data.
  event->accept();
}

void KeyedTree::dragMoveEvent(QDragMoveEvent* event) {
  dropHighlight_ = itemAt(event->position().toPoint());
  event->setDropAction(Qt::CopyAction);
  event->accept();
  viewport()->update();
}

void KeyedTree::dragLeaveEvent(QDragLeaveEvent* event) {
  dropHighlight_ = nullptr;
  QTreeWidget::dragLeaveEvent(event);
}

void KeyedTree::dropEvent(QDropEvent* event) {
  dropHighlight_ = itemAt(event->position().toPoint());
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // The base class is not called, so no node is moved or copied here; the listener decides. The
  // target is null for a drop on empty space.
  emit dragDrop(draggedNode_, dropHighlight_);
  dropHighlight_ = nullptr;
}

// The label role keeps the accepted text, so that a cancelled edit can be undone.
void KeyedTree::onItemChanged(QTreeWidgetItem* node) {
  const QString accepted = node->data(0, kLabelRole).toString();
  const QString text = node->text(0);
  // itemChanged also comes for icons and other roles, and again for the two writes below; the text
  // then equals the accepted label and the call ends here.
  if (text == accepted) return;
  bool cancel = false;
  emit afterLabelEdit(node, text, cancel);
  if (cancel) {
    node->setText(0, accepted);
  } else {
    node->setData(0, kLabelRole, text);
  }
}

// Recurses through the children, so no pointer to any node of the subtree remains.
void KeyedTree::forget(QTreeWidgetItem* node) {
  nodes_.remove(key(node));
  if (node == draggedNode_) draggedNode_ = nullptr;
  if (node == dropHighlight_) dropHighlight_ = nullptr;
  for (int i = 0; i < node->childCount(); ++i) forget(node->child(i));
}

}  // namespace ui
