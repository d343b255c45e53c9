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

  // While a batch lasts the tree is not painted and new top-level nodes, built up apart from
  // the tree, wait; they join it at the batch's end, also when the batch ends by an error.
  class Batch {
   public:
    explicit Batch(BrowserWindow& window);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    BrowserWindow& window_;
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
  bool batched_ = false;
  QList<QTreeWidgetItem*> waiting_;
};

}  // namespace serialize
