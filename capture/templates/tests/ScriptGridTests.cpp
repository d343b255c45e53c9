/*
 * Drives the template editors from a loaded script grid and checks what comes back in the grid,
 * the recipe lines and the template table. A test hands its editor steps to pressTemplateButton(),
 * which queues them, clicks the line's button and lets the steps run while the click is being
 * handled. Afterwards line() reads the stored recipe line from the program database and column()
 * the template names from the project database, so grid and storage are checked separately.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <functional>

#include "data/Navigator.h"
#include "dao/Field.h"
#include "ui/Forms.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "ui/Twips.h"
#include "uitesting/UiTest.h"
#include "vorncoretesting/RecordingPorts.h"
#include "vornscript/VornScript.h"
#include "vornscripttesting/ScriptDatabases.h"
#include "vornscripttesting/ScriptForm.h"
#include "vorntemplates/EditorKind.h"
#include "vorntemplates/TemplateEditor.h"
#include "vorntemplates/TemplateEditors.h"

namespace vorntemplates {
namespace {

using Texts = std::vector<std::string>;

// Listed as the first base of the fixture, so the application object exists before the databases
// and the form member, a widget, are constructed.
struct WithApplication {
  WithApplication() { ui::testing::application(); }
};

// A one-line recipe (Survey "Wide") shown in the script grid, its project database holding the
// Survey templates "Wide" (the default) and "Alpha"; the editors open as the operator opens them.
class ScriptGridTest : private WithApplication, public vornscript::test::ScriptDatabasesTest {
 protected:
  ScriptGridTest() {
    defineTemplateEditors({[this] { return projectDb; },
                           [](std::string&, bool& error, std::string&) {
                             error = false;
                             return 0.0;
                           }});
    form.bind(script, programDb);
    script.MainWindow(&window);
    script.RemoteDB(projectDb);
    addTemplate("Wide", "1", true);
    addTemplate("Alpha", "2", false);
    // Two identical lines, so that a test can change one and see that the other keeps its
    // template.
    addRecipe(*projectDb, "Steel", "Depth", {{"Survey", "Wide", {"LBE"}, {"1"}}, {"Survey", "Wide", {"LBE"}, {"1"}}});
    EXPECT_TRUE(script.LoadScriptType(projectPath.string(), "Steel", "Depth", true, std::nullopt, "Normal"));
  }
  ~ScriptGridTest() override {
    for (const EditorKind& kind : editorKinds())
      if (ui::Form* editor = ui::forms().find(kind.form)) delete editor;
  }

  void addTemplate(const std::string& name, const std::string& value, bool isDefault) {
    auto rs = projectDb->OpenRecordset("tblTemplate");
    rs->AddNew();
    (*rs)["TemplateType"] = com::Variant("Survey");
    (*rs)["templateName"] = com::Variant(name);
    (*rs)["o1"] = com::Variant("LBE");
    (*rs)["ov1"] = com::Variant(value);
    (*rs)["s1"] = com::Variant(true);
    (*rs)["default"] = com::Variant(isDefault);
    rs->Update();
  }

  // The operator presses the template button of the line, then works in the editor that opens.
  void pressTemplateButton(std::function<void(TemplateEditor&)> work, int k = 1) {
    // The steps are queued before the click because they have to run inside it. The lambda holds
    // references to this call's arguments, so it must have finished before the call returns.
    QTimer::singleShot(0, [&] {
      TemplateEditor* editor = nullptr;
      // Takes the first loaded editor in the order of editorKinds(), so no second kind may be open
      // at the same time.
      for (const EditorKind& kind : editorKinds())
        if (!editor) editor = dynamic_cast<TemplateEditor*>(ui::forms().find(kind.form));
      ASSERT_NE(editor, nullptr);
      EXPECT_TRUE(editor->isVisible());
      EXPECT_EQ(editor->parentWidget(), &form) << "owned by the main window";
      // The name is copied because the work may unload the editor, after which the reference must
      // not be used. An editor that is still loaded is unloaded here, so none outlives the press.
      const std::string name = editor->name();
      work(*editor);
      if (ui::isFormLoaded(name)) editor->unload();
    });
    script.moverecord(k);
    form.sheet.clickButton(2, 3 * k);
  }
  std::string line(const std::string& field, int k = 1) {
    auto lines = programDb->OpenRecordset(
        "SELECT * FROM tblExpList WHERE experimentlink = " +
        std::to_string(form.ExperimentRS.Recordset()->Fields("ID")->Value().toLong()) + " ORDER BY Sort");
    lines->Move(k - 1);
    const auto value = (*lines)[field].Value();
    return value.isNull() ? "Null" : value.toString();
  }
  Texts column(const std::string& type) {
    Texts names;
    for (auto rs = projectDb->OpenRecordset("SELECT * FROM tblTemplate ORDER BY ID"); !rs->Eof(); rs->MoveNext())
      if ((*rs)["TemplateType"].Value().toString() == type) names.push_back((*rs)["templateName"].Value().toString());
    return names;
  }
  static void type(ui::data::BoundTextBox& box, const std::string& text) {
    box.setText(QString::fromStdString(text));
    emit box.textEdited(box.text());
  }

  vorncore::testing::RecordingScriptHost host;
  vorncore::testing::RecordingMainWindow window;
  vornscript::VornScript script{host};
  vornscript::testing::ScriptForm form;
  ui::ScriptedDialogs dialogs;
};

TEST_F(ScriptGridTest, ANewTemplatePastedIntoTheCellIsCommittedIntoTheLine) {
  pressTemplateButton([this](TemplateEditor& editor) {
    EXPECT_EQ(editor.Tname->text().toStdString(), "Wide") << "the cell's template";
    // The editor lists by name, not by ID: Wide was added first but comes second, after Alpha.
    EXPECT_EQ(editor.Data1->Caption(), "2 of 2");
    editor.Data1->navigator().firstButton()->click();
    EXPECT_EQ(editor.Tname->text().toStdString(), "Alpha");
    editor.NewBtn->click();
    type(*editor.Tname, "Carbon");
    type(dynamic_cast<ui::data::BoundTextBox&>(*editor.valueBoxes[1]), "25");
    // The new template starts with its second fixed flag set, so one click clears it; P2 of the
    // line shows this below.
    editor.fixedBoxes[1]->click();
    dialogs.expectMsgBox("The Template Name is already used", ui::vbOK);
    // Differs from the stored Alpha only in case and is still refused; the editor stays open, so a
    // free name can be typed and pasted.
    type(*editor.Tname, "alpha");
    editor.PastBtn->click();
    EXPECT_TRUE(ui::isFormLoaded("Survey"));
    type(*editor.Tname, "Carbon");
    editor.PastBtn->click();
  });
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_FALSE(ui::isFormLoaded("Survey"));
  EXPECT_EQ(form.sheet.textAt(1, 3), "Carbon");
  EXPECT_EQ(form.sheet.TypeComboBoxList(), "Alpha\tCarbon\tWide\t") << "listed again by the commit";
  EXPECT_EQ(line("funcName"), "Carbon");
  EXPECT_EQ(line("o2"), "Window Width");
  EXPECT_EQ(line("ov2"), "25");
  EXPECT_EQ(line("P2"), "False") << "the fixed flag cleared in the editor";
  // Within the line's three rows, row 1 holds the captions, row 2 the type and the values, row 3
  // the template name. Slot n sits in column n + 1, so ov2 is at column 3 and o6 at column 7.
  EXPECT_EQ(form.sheet.textAt(3, 2), "25");
  EXPECT_EQ(form.sheet.textAt(7, 1), "EV/Step");
  // The calls come in mirrored pairs: what is switched for the time of the editor is switched back
  // in reverse order, once each.
  EXPECT_EQ(window.calls(),
            (Texts{"avoidsetfocus true", "TreeView1Enabled false", "TreeView1Enabled true", "avoidsetfocus false"}));
}

TEST_F(ScriptGridTest, TheLinesFunctionTypeOpensItsEditorOverTheCell) {
  form.show();
  const QPoint cell = form.Xscript.mapToGlobal(form.Xscript.cellRect(1, 3).topLeft());
  // Eleven types for ten editors, as iosystem and IOcontrol open the same form. The mixed
  // spellings show that case does not matter.
  const std::pair<const char*, const char*> cases[] = {{"SURVEY", "Survey"},
                                                       {"ResHi", "HiresDlg"},
                                                       {"hisen", "HiSenDlg"},
                                                       {"Scanned", "Scanned"},
                                                       {"UnScanned", "UnScanned"},
                                                       {"Etch", "Etch"},
                                                       {"System", "frmSystem"},
                                                       {"Neutralizer", "Netralizer"},
                                                       {"iosystem", "IOControl"},
                                                       {"IOcontrol", "IOControl"},
                                                       {"depth profile", "frmDepthProfile"}};
  for (const auto& [type, window] : cases) {
    SCOPED_TRACE(type);
    form.sheet.Col(1);
    form.sheet.Row(2);
    form.sheet.Text(type);
    std::string opened;
    QPoint placed;
    pressTemplateButton([&](TemplateEditor& editor) {
      opened = editor.name();
      placed = QPoint(editor.left(), editor.top());
      editor.CancelBtn->click();
    });
    EXPECT_EQ(opened, window);
    // The cell's corner is in screen pixels while the editor reports left and top in twips, hence
    // the conversion.
    EXPECT_EQ(placed, QPoint(ui::pixelsToTwips(cell.x()), ui::pixelsToTwips(cell.y())));
    EXPECT_EQ(line("funcName"), "Wide");
  }
}

TEST_F(ScriptGridTest, ASecondActivationMovesTheOpenEditorToTheNewCell) {
  pressTemplateButton([this](TemplateEditor& editor) {
    editor.Data1->MoveFirst();
    EXPECT_EQ(editor.Tname->text().toStdString(), "Alpha");
    // The inner press reuses the open editor, and its Paste unloads that form. The outer steps
    // must therefore not touch editor after this call.
    pressTemplateButton(
        [](TemplateEditor& again) {
          EXPECT_EQ(again.Tname->text().toStdString(), "Wide") << "the second cell's template";
          type(*again.Tname, "Gold");
          again.PastBtn->click();
        },
        2);
  });
  EXPECT_EQ(line("funcName", 1), "Wide");
  EXPECT_EQ(line("funcName", 2), "Gold");
  EXPECT_EQ(column("Survey"), (Texts{"Gold", "Alpha"})) << "renamed, not added";
}

TEST_F(ScriptGridTest, CancelKeepsTheCellButItsTemplatesEditsReachTheLine) {
  pressTemplateButton([](TemplateEditor& editor) {
    type(dynamic_cast<ui::data::BoundTextBox&>(*editor.valueBoxes[0]), "300");
    editor.CancelBtn->click();
  });
  // Cancel writes no name into the cell, but closing stores the typed 300 in the template Wide,
  // and the line that uses Wide takes the value over.
  EXPECT_EQ(line("funcName"), "Wide");
  EXPECT_EQ(line("ov1"), "300");
  EXPECT_EQ(form.sheet.textAt(2, 2), "300");
}

}  // namespace
}  // namespace vorntemplates
