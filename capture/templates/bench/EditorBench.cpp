// A template editor over a project database of 2,000 templates, 500 of its type, on Qt's
// offscreen platform: opening it (the set bound, the first template shown, the caption), and
// Paste's lookups: the name check over every template and the cell's list of the type's names.
// Each label gives the goal.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "TemplateRows.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "testing/TempMachineRoot.h"
#include "ui/Form.h"
#include "ui/Forms.h"
#include "vorntemplates/TemplateEditors.h"

namespace {

constexpr int kPerType = 500;

struct Templates {
  Templates() {
    const auto path = root.path() / "project.mdb";
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", path);
    db = dao::DBEngine::instance().OpenDatabase(path.string());
    auto rows = db->OpenRecordset("tblTemplate");
    db->BeginTrans();
    for (const char* type : {"Survey", "HiSen", "ResHi", "Etch"})
      for (int n = 0; n < kPerType; ++n) {
        rows->AddNew();
        (*rows)["TemplateType"] = com::Variant(type);
        (*rows)["templateName"] = com::Variant(std::string(type) + " " + std::to_string(n));
        for (int i = 1; i <= 6; ++i) {
          (*rows)["o" + std::to_string(i)] = com::Variant("option " + std::to_string(i));
          (*rows)["ov" + std::to_string(i)] = com::Variant(std::to_string(n * i));
        }
        rows->Update();
      }
    db->CommitTrans();
    vorntemplates::defineTemplateEditors({[this] { return db; }, {}});
  }
  ~Templates() { db->Close(); }

  ::testing::TempMachineRoot root;
  std::shared_ptr<dao::Database> db;
};

Templates& templates() {
  static Templates made;
  return made;
}

void OpenEditor(benchmark::State& state) {
  templates();
  for (auto _ : state) {
    ui::Form& editor = ui::forms().load("Survey");
    benchmark::DoNotOptimize(&editor);
    ui::forms().unload("Survey");
  }
  state.SetLabel("goal <= 50 ms");
}
BENCHMARK(OpenEditor)->Unit(benchmark::kMillisecond);

void NameCheck(benchmark::State& state) {
  auto& db = *templates().db;
  for (auto _ : state) benchmark::DoNotOptimize(vorntemplates::rows::nameUsed(db, "etch 499"));
  state.SetLabel("goal <= 5 ms");
}
BENCHMARK(NameCheck)->Unit(benchmark::kMillisecond);

void NameList(benchmark::State& state) {
  auto set = vorntemplates::rows::templateSet(*templates().db, "Survey");
  for (auto _ : state) benchmark::DoNotOptimize(vorntemplates::rows::nameList(*set));
  state.SetLabel("goal <= 5 ms");
}
BENCHMARK(NameList)->Unit(benchmark::kMillisecond);

}  // namespace
