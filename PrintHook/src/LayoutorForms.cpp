/*
 * Makes the designer's windows from the viewer and the composition control, and lists them by name
 * with a function that builds each one on demand.
 */
#include "LayoutorForms.h"

#include "chart/ChartEditor.h"
#include "fs/IniFile.h"
#include "layoutor/Appdir.h"
#include "layoutor/PrefForm.h"
#include "layoutor/PrintHook.h"
#include "layoutor/SpectrumData.h"
#include "sheet/qt/DesignerDialog.h"

namespace layoutor {

// The chart found in the viewer serves both the form and its chart picture, and the form's
// workbook is filled from the viewer before the form is handed over.
std::unique_ptr<TForm1> MakeDesigner(IDispatch* viewer, IDispatch* comptbl) {
  auto form = std::make_unique<TForm1>();
  com::ComPtr<ITChart> chart = FindChart(viewer);
  form->SetChart(chart.get());
  form->SetViewer(com::ComPtr<IDispatch>(viewer));
  form->SetComptbl(com::ComPtr<IDispatch>(comptbl));
  form->PlaceChartPicture(chart.get());
  FillSpectrumData(form->Wkbk1Book, viewer);
  return form;
}

ui::FormList layoutorForms(com::ComPtr<IDispatch> viewer, com::ComPtr<IDispatch> comptbl) {
  // The dialog reads and edits the settings file, which outlives it.
  auto ini = std::make_shared<fs::IniFile>(fs::IniFile::load(PrintHookIniPath()));
  // The workbook designer works on the designer's page, the installed one here.
  auto page = std::make_shared<sheet::Book>(BuiltInPage());
  // Each function captures counted pointers, so the controls, the settings and the page live at
  // least as long as the list's entries.
  return {{"TForm1", [viewer, comptbl] { return MakeDesigner(viewer.get(), comptbl.get()); }},
          {"TPagesDlg", [ini] { return std::make_unique<TPagesDlg>(nullptr, *ini); }},
          {"ChartEditor", [viewer] { return std::make_unique<chart::ChartEditor>(FindChart(viewer.get()).get()); }},
          {"DesignerDialog", [page] { return std::make_unique<sheet::DesignerDialog>(*page); }}};
}

}  // namespace layoutor
