// "Browse for experiment." used as a user uses it, offscreen, over a project database fixture.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "BrowseForm.h"
#include "LoadSaveDocTest.h"
#include "ui/Twips.h"

namespace viewer::test {
namespace {

class BrowseFormTest : public LoadSaveDocTest {
 protected:
  // The rows cover a project without experiments, one with two, and one whose name of 200
  // characters is longer than the form keeps. They are written before the form is made.
  BrowseFormTest() {
    auto db = dao::DBEngine::instance().OpenDatabase(path);
    const std::string longName(200, 'L');
    for (const auto& [project, experiment, comment] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"Alpha", "", ""}, {"Beta", "e1", "first"}, {"Beta", "e2", "second"}, {longName, "x", "long"}}) {
      // Parameters carry the values, so the names need no quoting. IIf stores an empty experiment
      // name as Null, which is how "Alpha" comes to be a project with no children.
      auto query = db->CreateQueryDef("",
                                      "PARAMETERS p Text(255), e Text(255), c Text(255); INSERT INTO DataSets "
                                      "(docId, [Project Name], [experiment name], [Experiment Comment]) VALUES "
                                      "(Null, [p], IIf([e] = '', Null, [e]), [c]);");
      query->Parameters("p")->Value(Variant(project));
      query->Parameters("e")->Value(Variant(experiment));
      query->Parameters("c")->Value(Variant(comment));
      query->Execute();
    }
    form = new BrowseForm;
  }
  // The form is let go through unload(); the fixture does not delete it.
  ~BrowseFormTest() override { form->unload(); }

  QTreeWidgetItem* node(const std::string& text) {
    // The search goes through all levels, so it finds experiments as well as projects. With no
    // match the result is null, and with several it is the first.
    const auto found = form->treeView().findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
    return found.empty() ? nullptr : found.front();
  }
  // The signal is emitted directly, so the item need not be visible or scrolled into view.
  void click(QTreeWidgetItem* item) { emit form->treeView().itemClicked(item, 0); }

  BrowseForm* form;
};

TEST_F(BrowseFormTest, TheWindowAsDrawn) {
  EXPECT_EQ(form->windowTitle().toStdString(), "Browse for experiment.");
  EXPECT_EQ(form->width(), 4935);
  EXPECT_EQ(form->height(), 3810);
  EXPECT_EQ(form->pasteButton().text().toStdString(), "&Paste");
  EXPECT_EQ(form->cancelButton().text().toStdString(), "&Cancel");
  EXPECT_FALSE(form->windowFlags() & Qt::WindowSystemMenuHint);
}

TEST_F(BrowseFormTest, ProjectsAndTheirExperimentsAsATree) {
  // Opening the database must leave the working directory of the process as it was.
  const auto folder = std::filesystem::current_path();
  form->setDatabasePath(path);
  EXPECT_EQ(std::filesystem::current_path(), folder);
  ASSERT_EQ(form->treeView().topLevelItemCount(), 3);
  QTreeWidgetItem* alpha = node("Alpha");
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->childCount(), 0);
  EXPECT_EQ(alpha->data(0, Qt::UserRole).toString().toStdString(), "PAlpha");
  QTreeWidgetItem* beta = node("Beta");
  ASSERT_EQ(beta->childCount(), 2);
  EXPECT_TRUE(beta->child(0)->data(0, Qt::UserRole).toString().startsWith("E"));

  click(node("e2"));
  EXPECT_EQ(form->proj, "Beta");
  EXPECT_EQ(form->exp, "e2");
  EXPECT_EQ(form->desc, "second");
  // A click on a project changes proj alone; exp and desc keep the values of the experiment
  // clicked before.
  click(alpha);
  EXPECT_EQ(form->proj, "Alpha");
  EXPECT_EQ(form->exp, "e2");
  EXPECT_EQ(form->desc, "second");
  click(node(std::string(200, 'L')));
  EXPECT_EQ(form->proj, std::string(150, 'L'));
}

TEST_F(BrowseFormTest, TheSamePathDoesNotFillAgain) {
  form->setDatabasePath(path);
  form->olddbname = path;
  // The tree is emptied by hand, so a second fill would show up as new items.
  form->treeView().clear();
  form->setDatabasePath(path);
  EXPECT_EQ(form->treeView().topLevelItemCount(), 0);
}

TEST_F(BrowseFormTest, SplitRunsOfAProjectGiveTheAccessMessage) {
  {
    // Sorted by comment, the rows run Alpha, Beta e1, the long name, Beta e2. Beta comes back
    // after another project, so its node is added twice and the second key clashes. The message
    // has to be expected before the path is set, because setting it fills the tree.
    auto db = dao::DBEngine::instance().OpenDatabase(path);
    db->QueryDefs().Delete("qryListProjects");
    db->CreateQueryDef("qryListProjects",
                       "SELECT [Project Name], [experiment name], [Experiment Comment], ID AS firstofID FROM DataSets "
                       "ORDER BY [Experiment Comment]");
  }
  dialogs.expectMsgBox("An error occured while trying to access project database: " + path +
                           ".  The error was 'Key is not unique in collection'.",
                       ui::vbOK);
  form->setDatabasePath(path);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_GE(form->treeView().topLevelItemCount(), 2);
}

TEST_F(BrowseFormTest, PasteAndCancelCloseTheWindowWithTheirFlags) {
  QPushButton* buttons[] = {&form->pasteButton(), &form->cancelButton()};
  // The flag is 1 for paste and 2 for cancel, one more than the button's place in the array. The
  // same form is shown again for the second round.
  for (int flag = 1; flag <= 2; ++flag) {
    form->show();
    QTest::mouseClick(buttons[flag - 1], Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->exitflag, flag);
  }
}

TEST_F(BrowseFormTest, TheBrowseButtonFillsFromTheChosenFile) {
  dialogs.expectOpenFile("", path);
  QTest::mouseClick(&form->dbBrowse(), Qt::LeftButton);
  EXPECT_EQ(form->DatabasePath(), path);
  EXPECT_EQ(form->treeView().topLevelItemCount(), 3);
}

TEST_F(BrowseFormTest, RawProjectsAndOnlyTheRawPrefixes) {
  // A prefix outside the permitted ones is refused with an error. "Raw" is accepted and finds no
  // projects, since the fixture's rows went into DataSets. It is set before the path, which starts
  // the fill.
  EXPECT_THROW(form->setPrefix("Raw; DROP"), com::ComError);
  form->setPrefix("Raw");
  form->setDatabasePath(path);
  EXPECT_EQ(form->treeView().topLevelItemCount(), 0);
}

}  // namespace
}  // namespace viewer::test
