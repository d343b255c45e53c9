#include "UiTest.h"
#include "com/ComError.h"
#include "ui/KeyedTree.h"

namespace ui {
namespace {

class KeyedTreeTest : public testing::UiTest {
 protected:
  KeyedTreeTest() {
    tree.addNode("", "PSurface", "Surface", "0");
    tree.addNode("PSurface", "E12", "Survey", "1");
    tree.addNode("PSurface", "E13", "Depth", "2");
  }

  long errorOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const com::ComError& e) {
      return e.vbNumber();
    }
    return 0;
  }

  KeyedTree tree;
};

TEST_F(KeyedTreeTest, NodesAreFoundByKeyWithTheirTags) {
  QTreeWidgetItem* node = tree.node("E13");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->text(0), "Depth");
  EXPECT_EQ(KeyedTree::tag(node), "2");
  EXPECT_EQ(KeyedTree::key(node->parent()), "PSurface");
}

TEST_F(KeyedTreeTest, KeyInUseAndUnknownKeysAreErrors) {
  EXPECT_EQ(errorOf([&] { tree.addNode("", "E12", "Again"); }), 35602);
  EXPECT_EQ(errorOf([&] { tree.addNode("PNone", "E14", "Orphan"); }), 35601);
  EXPECT_EQ(errorOf([&] { tree.removeNode("E99"); }), 35601);
  EXPECT_EQ(tree.topLevelItemCount(), 1);
}

TEST_F(KeyedTreeTest, RemovingANodeFreesTheKeysOfItsChildren) {
  tree.removeNode("PSurface");
  EXPECT_EQ(tree.node("E12"), nullptr);
  EXPECT_EQ(tree.topLevelItemCount(), 0);
  tree.addNode("", "E12", "Survey");
  EXPECT_NE(tree.node("E12"), nullptr);
}

}  // namespace
}  // namespace ui
