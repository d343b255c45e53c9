#pragma once
// The browser's window: a tree filling it, with an object for each node that hosts may keep.
#include <QTreeWidget>
#include <functional>
#include <string>
#include <unordered_map>

#include "NodeObject.h"

namespace serialize {

class BrowserWindow : public QWidget {
 public:
  BrowserWindow();
  ~BrowserWindow() override;

  // The tree is not painted while nodes are removed and added.
  class Batch {
   public:
    explicit Batch(BrowserWindow& window) : tree_(*window.tree_) { tree_.setUpdatesEnabled(false); }
    ~Batch() { tree_.setUpdatesEnabled(true); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    QTreeWidget& tree_;
  };

  // Appends a node under parent (at the root when null).
  NodeObject& addNode(NodeObject* parent, const std::string& text);
  // Removes every node; their objects fail from then on.
  void clearNodes();
  NodeObject* selectedNode() const;
  // Selects the node and scrolls it into view.
  void select(NodeObject& node);
  NodeObject* nodeOf(QTreeWidgetItem* item) const;
  QTreeWidget& tree() const { return *tree_; }

  std::function<void(NodeObject&)> nodeClicked;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTreeWidget* tree_;
  std::unordered_map<QTreeWidgetItem*, com::ComPtr<NodeObject>> nodes_;
};

}  // namespace serialize
