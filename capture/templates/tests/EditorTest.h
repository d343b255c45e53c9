/*
 * Gives each editor test its own copy of the database file, so what an editor stores stays out of
 * the source file. Tests seed rows with add(), load an editor through open(), act on its boxes and
 * buttons, then read the table back with column() or field(). Those two open a recordset of their
 * own, so they show what was stored and not what is merely typed in a box.
 */
#pragma once
// A project database copied from the delivered one, the ten editors declared over it, and the
// boxes answered by a script; editors left loaded by a test are unloaded after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "testing/MachineRootTest.h"
#include "ui/Forms.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "uitesting/UiTest.h"
#include "vorncoretesting/RecordingPorts.h"
#include "vorntemplates/EditorKind.h"
#include "vorntemplates/TemplateEditor.h"
#include "vorntemplates/TemplateEditors.h"

namespace vorntemplates::test {

// Null and Empty both become an empty string here, whereas column() and field() spell Null as
// "Null".
inline std::string text(const com::Variant& value) {
  return value.isNull() || value.isEmpty() ? std::string() : value.toString();
}

struct Stored {
  std::string type;
  std::optional<std::string> name;
  std::vector<std::string> captions = {};
  std::vector<std::string> values = {};
  bool locked = false;
  bool isDefault = false;
};

class EditorTest : public ::testing::MachineRootTest {
 protected:
  // copy_file throws when the target exists, so the root directory has to be fresh for each test.
  // The callbacks read projectDb and host when called, not when declared.
  EditorTest() : projectPath(machineRootPath() / "project.mdb") {
    ui::testing::application();
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", projectPath);
    projectDb = dao::DBEngine::instance().OpenDatabase(projectPath.string());
    defineTemplateEditors({[this] { return projectDb; },
                           [this](std::string& time, bool& error, std::string& message) {
                             return host.Time_Sec_Convert(time, error, message);
                           }});
  }
  // This body runs before the members are destroyed, so the editors go while projectDb, host and
  // dialogs still exist.
  ~EditorTest() override {
    for (const EditorKind& kind : editorKinds())
      if (ui::Form* form = ui::forms().find(kind.form)) delete form;
    projectDb->Close();
  }

  template <class Editor = TemplateEditor>
  Editor& open(const std::string& form) {
    return dynamic_cast<Editor&>(ui::forms().load(form));
  }

  long add(const Stored& t) {
    auto rs = projectDb->OpenRecordset("tblTemplate");
    rs->AddNew();
    (*rs)["TemplateType"] = com::Variant(t.type);
    // Without a name the field is left untouched, which is how a test stores a nameless template.
    if (t.name) (*rs)["templateName"] = com::Variant(*t.name);
    // Positions become field numbers from 1: captions {"LBE"} with values {"100"} set o1 to LBE
    // and ov1 to 100.
    for (std::size_t i = 0; i < t.captions.size(); ++i)
      (*rs)["o" + std::to_string(i + 1)] = com::Variant(t.captions[i]);
    for (std::size_t i = 0; i < t.values.size(); ++i) (*rs)["ov" + std::to_string(i + 1)] = com::Variant(t.values[i]);
    (*rs)["Locked"] = com::Variant(t.locked);
    (*rs)["default"] = com::Variant(t.isDefault);
    // Read before Update, because in DAO the current record afterwards is not the added one.
    const long id = (*rs)["ID"].Value().toLong();
    rs->Update();
    return id;
  }

  // A field of every template of the type, by ID, Null as "Null".
  std::vector<std::string> column(const std::string& type, const std::string& field) {
    std::vector<std::string> values;
    auto rs = projectDb->OpenRecordset("SELECT * FROM tblTemplate ORDER BY ID");
    for (; !rs->Eof(); rs->MoveNext()) {
      if ((*rs)["TemplateType"].Value().toString() != type) continue;
      const auto value = (*rs)[field].Value();
      values.push_back(value.isNull() ? "Null" : value.toString());
    }
    return values;
  }
  std::string field(long id, const std::string& name) {
    auto rs = projectDb->OpenRecordset("SELECT * FROM tblTemplate ORDER BY ID");
    rs->FindFirst("ID = ?", {com::Variant(id)});
    const auto value = (*rs)[name].Value();
    return value.isNull() ? "Null" : value.toString();
  }

  // The operator types into a box.
  static void type(ui::data::BoundTextBox& box, const std::string& text) {
    // Qt's setText does not emit textEdited, which it keeps for typing by the user, so the signal
    // is sent by hand.
    box.setText(QString::fromStdString(text));
    emit box.textEdited(box.text());
  }

  const std::filesystem::path projectPath;
  std::shared_ptr<dao::Database> projectDb;
  vorncore::testing::RecordingScriptHost host;
  ui::ScriptedDialogs dialogs;
};

}  // namespace vorntemplates::test
