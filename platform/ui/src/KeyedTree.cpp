#include "ui/KeyedTree.h"

#include "com/ComError.h"

namespace ui {
namespace {

enum Role { kKeyRole = Qt::UserRole, kTagRole };
const char* const kSource = "TreeView";

}  // namespace

KeyedTree::KeyedTree(QWidget* parent) : QTreeWidget(parent) { setHeaderHidden(true); }

QTreeWidgetItem* KeyedTree::addNode(const QString& parentKey, const QString& key, const QString& text,
                                    const QString& tag) {
  if (nodes_.contains(key)) throw com::vbError(35602, kSource, "Key is not unique in collection");
  QTreeWidgetItem* parent = parentKey.isEmpty() ? invisibleRootItem() : node(parentKey);
  if (!parent) throw com::vbError(35601, kSource, "Element not found");
  auto* item = new QTreeWidgetItem(parent, QStringList{text});
  item->setData(0, kKeyRole, key);
  item->setData(0, kTagRole, tag);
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

void KeyedTree::forget(QTreeWidgetItem* node) {
  nodes_.remove(key(node));
  for (int i = 0; i < node->childCount(); ++i) forget(node->child(i));
}

}  // namespace ui
