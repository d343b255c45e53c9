/*
 * Shows the project tree and pairs each tree item with a NodeObject that others may keep. addNode
 * makes both halves and nodes_ leads from the item to its object; clearNodes detaches the objects
 * before the items are deleted, so a kept object fails instead of reaching freed memory. Mouse
 * clicks and key moves both arrive as itemClicked and leave through nodeClicked. During a Batch
 * new top-level items collect in waiting_ and join the tree when it ends.
 */
#include "BrowserWindow.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/Fonts.h"
#include "ui/SlotGuard.h"

namespace serialize {
namespace {

// Takes the keyboard focus when the mouse moves over it; a node reached by the keys counts as clicked.
class FocusingTree : public QTreeWidget {
 public:
  explicit FocusingTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setMouseTracking(true);
  }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override {
    setFocus();
    QTreeWidget::mouseMoveEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(event);
    // A key that leaves the current item where it was, such as Down on the last node, must not
    // count as another click.
    if (currentItem() && currentItem() != before) emit itemClicked(currentItem(), 0);
  }
};

}  // namespace

BrowserWindow::BrowserWindow() : tree_(new FocusingTree(this)) {
  setFont(ui::formFont());
  connect(tree_, &QTreeWidget::itemClicked, this, ui::guarded([this](QTreeWidgetItem* item) {
            if (NodeObject* node = nodeOf(item); node && nodeClicked) nodeClicked(*node);
          }));
}

// Hosts may still hold node objects, so they are detached before the tree and its items go.
BrowserWindow::~BrowserWindow() { clearNodes(); }

BrowserWindow::Batch::Batch(BrowserWindow& window) : window_(window) {
  window_.tree_->setUpdatesEnabled(false);
  window_.batched_ = true;
}

BrowserWindow::Batch::~Batch() {
  window_.batched_ = false;
  window_.tree_->addTopLevelItems(window_.waiting_);
  window_.waiting_.clear();
  window_.tree_->setUpdatesEnabled(true);
}

NodeObject& BrowserWindow::addNode(NodeObject* parent, const std::string& text) {
  auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(text)});
  // Children are attached to their parent at once, even in a batch; only top-level items wait.
  if (parent)
    parent->item().addChild(item);
  else if (batched_)
    waiting_.append(item);
  else
    tree_->addTopLevelItem(item);
  auto node = com::make<NodeObject>(item);
  nodes_.emplace(item, node);
  return *node;
}

void BrowserWindow::clearNodes() {
  for (auto& [item, node] : nodes_) node->detach();
  nodes_.clear();
  // Waiting items do not belong to the tree yet, so clearing the tree would not delete them.
  qDeleteAll(waiting_);
  waiting_.clear();
  tree_->clear();
}

NodeObject* BrowserWindow::nodeOf(QTreeWidgetItem* item) const {
  auto found = nodes_.find(item);
  return found == nodes_.end() ? nullptr : found->second.get();
}

NodeObject* BrowserWindow::selectedNode() const { return nodeOf(tree_->currentItem()); }

void BrowserWindow::select(NodeObject& node) {
  tree_->setCurrentItem(&node.item());
  tree_->scrollToItem(&node.item());
}

void BrowserWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  tree_->setGeometry(rect());
}

}  // namespace serialize
