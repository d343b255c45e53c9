#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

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

TEST_F(KeyedTreeTest, ClearedTreeTakesItsKeysAgain) {
  tree.clearNodes();
  EXPECT_EQ(tree.node("PSurface"), nullptr);
  tree.addNode("", "PSurface", "Surface");
  EXPECT_EQ(tree.topLevelItemCount(), 1);
}

TEST_F(KeyedTreeTest, CancelledLabelEditKeepsTheAcceptedText) {
  std::vector<QString> offered;
  QObject::connect(&tree, &KeyedTree::afterLabelEdit, [&](QTreeWidgetItem*, const QString& text, bool& cancel) {
    offered.push_back(text);
    cancel = text.compare("surface", Qt::CaseInsensitive) == 0;
  });
  QTreeWidgetItem* project = tree.node("PSurface");

  project->setText(0, "Thin films");
  project->setText(0, "SURFACE");

  EXPECT_EQ(project->text(0), "Thin films");
  EXPECT_EQ(offered, (std::vector<QString>{"Thin films", "SURFACE"}));
}

TEST_F(KeyedTreeTest, EditsThroughTheEditorReachTheListeners) {
  tree.show();
  QString offered;
  QObject::connect(&tree, &KeyedTree::afterLabelEdit,
                   [&](QTreeWidgetItem*, const QString& text, bool&) { offered = text; });
  QTreeWidgetItem* node = tree.node("E12");
  tree.setCurrentItem(node);
  tree.editItem(node);
  auto* editor = tree.findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("Wide scan");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the editor commits through a queued call
  EXPECT_EQ(offered, "Wide scan");
  EXPECT_EQ(node->text(0), "Wide scan");
}

}  // namespace
}  // namespace ui
