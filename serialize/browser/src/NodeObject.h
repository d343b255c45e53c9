#pragma once
// A node of the browser's tree as hosts hold it: its text and tag while the node is in the
// tree. Once the node is removed every member fails with error 91.
#include <QTreeWidgetItem>

#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/Serdalon.h"

namespace serialize {

class NodeObject : public com::Object<INodeImpl<NodeObject>, com::SupportsErrorInfo<INode>> {
 public:
  explicit NodeObject(QTreeWidgetItem* item) : item_(item) {}
  TARNEX_DECL_INODE

  // The node; error 91 once it is removed.
  QTreeWidgetItem& item() const;
  void setTag(com::Variant tag) { tag_ = std::move(tag); }
  const com::Variant& tagValue() const;
  void detach() { item_ = nullptr; }

 private:
  QTreeWidgetItem* item_;
  com::Variant tag_;
};

// The node a tag holds; error 91 when it holds none, or one that is removed.
NodeObject& nodeIn(const VARIANT& tag);

}  // namespace serialize
