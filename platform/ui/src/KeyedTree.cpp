#include "ui/KeyedTree.h"

#include "com/ComError.h"

namespace ui {
namespace {

enum Role { kKeyRole = Qt::UserRole, kTagRole, kLabelRole };
const char* const kSource = "TreeView";

}  // namespace

KeyedTree::KeyedTree(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  connect(this, &QTreeWidget::itemChanged, this, &KeyedTree::onItemChanged);
}

QTreeWidgetItem* KeyedTree::addNode(const QString& parentKey, const QString& key, const QString& text,
                                    const QString& tag) {
  if (nodes_.contains(key)) throw com::vbError(35602, kSource, "Key is not unique in collection");
  QTreeWidgetItem* parent = parentKey.isEmpty() ? invisibleRootItem() : node(parentKey);
  if (!parent) throw com::vbError(35601, kSource, "Element not found");
  auto* item = new QTreeWidgetItem(QStringList{text});
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setData(0, kKeyRole, key);
  item->setData(0, kTagRole, tag);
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
  forget(item);
  delete item;
}

void KeyedTree::clearNodes() {
  nodes_.clear();
  clear();
}

// The label role keeps the accepted text, so that a cancelled edit can be undone.
void KeyedTree::onItemChanged(QTreeWidgetItem* node) {
  const QString accepted = node->data(0, kLabelRole).toString();
  const QString text = node->text(0);
  if (text == accepted) return;
  bool cancel = false;
  emit afterLabelEdit(node, text, cancel);
  if (cancel) {
    node->setText(0, accepted);
  } else {
    node->setData(0, kLabelRole, text);
  }
}

void KeyedTree::forget(QTreeWidgetItem* node) {
  nodes_.remove(key(node));
  for (int i = 0; i < node->childCount(); ++i) forget(node->child(i));
}

}  // namespace ui
