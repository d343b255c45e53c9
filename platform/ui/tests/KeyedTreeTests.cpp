/*
 * Exercises a tree whose nodes are reached by string key, from adding and removing nodes to
 * pictures, dragging and label edits. The base fixture builds a small tree, and two derived
 * fixtures add an image list or a visible window with drag events. Failures are compared as error
 * numbers through errorOf. Drops and label edits are observed through the tree's signals, whose
 * listeners decide what happens next.
 */
#include <QCoreApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include "uitesting/UiTest.h"
#include "com/ComError.h"
#include "ui/KeyedTree.h"

namespace ui {
namespace {

class KeyedTreeTest : public testing::UiTest {
 protected:
  // Every test starts with one top-level node and two children under it, which the counts below
  // rely on.
  KeyedTreeTest() {
    tree.addNode("", "PSurface", "Surface", "0");
    tree.addNode("PSurface", "E12", "Survey", "1");
    tree.addNode("PSurface", "E13", "Depth", "2");
  }

  // Gives the number of the ComError that the call throws, or 0 when it throws nothing. An
  // exception of another type passes through and fails the test.
  long errorOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const com::ComError& e) { return e.vbNumber(); }
    return 0;
  }

  KeyedTree tree;
};

QImage filled(Qt::GlobalColor colour) {
  // Going through a pixmap gives the image the same format as the pictures read back from the
  // list. QImage counts images of different formats as unequal.
  QPixmap picture(16, 16);
  picture.fill(colour);
  return picture.toImage();
}

class KeyedTreeImageTest : public KeyedTreeTest {
 protected:
  KeyedTreeImageTest() {
    images.add("project", QPixmap::fromImage(filled(Qt::red)));
    images.add("recipe", QPixmap::fromImage(filled(Qt::blue)));
    images.add("open", QPixmap::fromImage(filled(Qt::green)));
    tree.setImageList(&images);
  }

  QImage shown(const QString& key, QIcon::Mode mode) {
    // Reads the icon the way a view does, through the decoration role, then renders it for the
    // given mode.
    auto icon = tree.node(key)->data(0, Qt::DecorationRole).value<QIcon>();
    return icon.pixmap(QSize(16, 16), mode).toImage();
  }

  ImageList images;
};

TEST_F(KeyedTreeImageTest, PicturesAreFoundByIndexOrKey) {
  EXPECT_EQ(images.picture(1).toImage(), filled(Qt::red));
  EXPECT_EQ(images.picture(3).toImage(), filled(Qt::green));
  EXPECT_EQ(images.picture("recipe").toImage(), filled(Qt::blue));
  // Indexes run from 1 to 3 here, so 0 and 4 lie just outside and give 35600. A key that is not
  // found gives 35601, and keys compare with case, so Recipe does not find recipe.
  const std::vector<std::pair<QVariant, long>> wrong{{0, 35600}, {4, 35600}, {"Recipe", 35601}, {"", 35601}};
  for (const auto& [indexOrKey, number] : wrong)
    EXPECT_EQ(errorOf([&, &key = indexOrKey] { images.picture(key); }), number) << indexOrKey.toString().toStdString();
}

TEST_F(KeyedTreeImageTest, NodeShowsItsImageAndItsSelectedImage) {
  // Without a second picture the node shows the same one when selected.
  tree.setNodeImages(tree.node("PSurface"), "project");
  // The two pictures may be named differently: index 2 is recipe, blue, and open is green.
  tree.setNodeImages(tree.node("E12"), 2, "open");

  EXPECT_EQ(shown("PSurface", QIcon::Normal), filled(Qt::red));
  EXPECT_EQ(shown("PSurface", QIcon::Selected), filled(Qt::red));
  EXPECT_EQ(shown("E12", QIcon::Normal), filled(Qt::blue));
  EXPECT_EQ(shown("E12", QIcon::Selected), filled(Qt::green));
}

TEST_F(KeyedTreeImageTest, ImagesNeedAListAndAKnownPicture) {
  EXPECT_EQ(errorOf([&] { tree.setNodeImages(tree.node("E12"), "missing"); }), 35601);
  tree.setImageList(nullptr);
  // Without a list even a valid index fails, and with a different number than an unknown picture.
  // Neither failed call leaves an icon on the node.
  EXPECT_EQ(errorOf([&] { tree.setNodeImages(tree.node("E12"), 1); }), 35613);
  EXPECT_TRUE(tree.node("E12")->icon(0).isNull());
}

class KeyedTreeDragTest : public KeyedTreeTest {
 protected:
  KeyedTreeDragTest() {
    tree.addNode("", "PFilms", "Films", "3");
    // The tree is expanded and shown so that each node has a rectangle to aim at, and it is tall
    // enough to leave empty space below the four rows.
    tree.resize(200, 300);
    tree.expandAll();
    tree.show();
    mime.setText("drag");
  }

  QPoint at(const QString& key) { return tree.visualItemRect(tree.node(key)).center(); }
  // A point 5 pixels above the bottom edge, under the last row.
  QPoint nowhere() { return {10, tree.viewport()->height() - 5}; }

  // Qt delivers moves and drops to the widget that accepted the enter.
  void moveOver(QPoint point) {
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &enter);
    QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &move);
    // The move is accepted over empty space too, so a drop there is possible.
    EXPECT_TRUE(move.isAccepted());
  }

  void dropAt(QPoint point) {
    QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &drop);
    // Copy and move are both offered and the tree settles on copy. Qt item views delete the
    // dragged rows after a move, and here the nodes must stay.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  }

  QMimeData mime;
};

TEST_F(KeyedTreeDragTest, PressChoosesTheDraggedNode) {
  EXPECT_EQ(tree.draggedNode(), nullptr);
  QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, at("E13"));
  EXPECT_EQ(tree.draggedNode(), tree.node("E13"));
  QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at("E13"));

  // A press on empty space picks PSurface, the first node, and not E13 from the press before.
  QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, nowhere());
  EXPECT_EQ(tree.draggedNode(), tree.node("PSurface"));
}

TEST_F(KeyedTreeDragTest, PressInAnEmptyTreeDragsNothing) {
  tree.clearNodes();
  QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, nowhere());
  EXPECT_EQ(tree.draggedNode(), nullptr);
}

TEST_F(KeyedTreeDragTest, DragOverHighlightsTheNodeUnderThePointer) {
  moveOver(at("PFilms"));
  EXPECT_EQ(tree.dropHighlight(), tree.node("PFilms"));
  moveOver(nowhere());
  EXPECT_EQ(tree.dropHighlight(), nullptr);
}

// The tree only reports a drop and leaves any change to the listener. The dragged node stays E12
// through both drops, and a drop on empty space has a null target. The highlight is gone
// afterwards.
TEST_F(KeyedTreeDragTest, DropReportsTheDraggedNodeAndTheTargetAndChangesNothing) {
  std::vector<std::pair<QTreeWidgetItem*, QTreeWidgetItem*>> drops;
  QObject::connect(&tree, &KeyedTree::dragDrop,
                   [&](QTreeWidgetItem* dragged, QTreeWidgetItem* target) { drops.emplace_back(dragged, target); });
  QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, at("E12"));

  moveOver(at("PFilms"));
  dropAt(at("PFilms"));
  moveOver(nowhere());
  dropAt(nowhere());

  using Drop = std::pair<QTreeWidgetItem*, QTreeWidgetItem*>;
  EXPECT_EQ(drops, (std::vector<Drop>{{tree.node("E12"), tree.node("PFilms")}, {tree.node("E12"), nullptr}}));
  EXPECT_EQ(tree.dropHighlight(), nullptr);
  EXPECT_EQ(tree.node("PSurface")->childCount(), 2);
  EXPECT_EQ(tree.node("PFilms")->childCount(), 0);
}

TEST_F(KeyedTreeDragTest, RemovedNodesAreNoLongerDraggedOrHighlighted) {
  QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, at("E13"));
  moveOver(at("E13"));
  // Only the parent is named, yet the child E13 is deleted with it, so the tree must drop its
  // pointers to that child as well.
  tree.removeNode("PSurface");
  EXPECT_EQ(tree.draggedNode(), nullptr);
  EXPECT_EQ(tree.dropHighlight(), nullptr);
}

TEST_F(KeyedTreeTest, NodesAreFoundByKeyWithTheirTags) {
  QTreeWidgetItem* node = tree.node("E13");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->text(0), "Depth");
  EXPECT_EQ(KeyedTree::tag(node), "2");
  EXPECT_EQ(KeyedTree::key(node->parent()), "PSurface");
}

TEST_F(KeyedTreeTest, KeyInUseAndUnknownKeysAreErrors) {
  // Keys are unique in the whole tree: E12 sits under PSurface and still blocks a top-level node
  // of that name.
  EXPECT_EQ(errorOf([&] { tree.addNode("", "E12", "Again"); }), 35602);
  EXPECT_EQ(errorOf([&] { tree.addNode("PNone", "E14", "Orphan"); }), 35601);
  EXPECT_EQ(errorOf([&] { tree.removeNode("E99"); }), 35601);
  // The failed calls left no half-added node behind.
  EXPECT_EQ(tree.topLevelItemCount(), 1);
}

TEST_F(KeyedTreeTest, RemovingANodeFreesTheKeysOfItsChildren) {
  tree.removeNode("PSurface");
  EXPECT_EQ(tree.node("E12"), nullptr);
  EXPECT_EQ(tree.topLevelItemCount(), 0);
  // Adding E12 again would give 35602 if its key had outlived the parent's removal.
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
    // Setting cancel makes the tree put back the last accepted text.
    cancel = text.compare("surface", Qt::CaseInsensitive) == 0;
  });
  QTreeWidgetItem* project = tree.node("PSurface");

  project->setText(0, "Thin films");
  // Text set from code is offered like a typed edit. Restoring the old text is not offered again,
  // so the list ends with two entries.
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
  // editItem creates the line edit as a descendant of the tree, so it can be found there and typed
  // into.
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
