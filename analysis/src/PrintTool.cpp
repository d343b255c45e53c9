/*
 * Writes the chart and the workbook by late-bound automation calls on the viewer and the table,
 * and separately starts a helper object that receives both. Each export is a lambda run by one
 * common function, which clears the old file, runs the lambda and turns an exception into a
 * message.
 */
#include "PrintTool.h"

#include <system_error>

#include "ErrorParts.h"
#include "ui/DialogService.h"

namespace analysis {
namespace {

using com::Variant;

constexpr long kOwnBookFormat = 5;

void writeAnew(const std::filesystem::path& path, const char* what,
               const std::function<void(const std::string&)>& write) {
  // A failed delete, such as a locked or absent file, must not throw; whether the export worked is
  // left to the write itself.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  try {
    write(path.string());
  } catch (const std::exception& error) {
    ui::msgBox(
        std::string("The ") + what + " could not be written to " + path.string() + ": " + partsOf(error).description,
        ui::vbExclamation);
  }
}

}  // namespace

void WritePrintFiles(IDispatch* viewer, IDispatch* table, const std::filesystem::path& folder) {
  writeAnew(folder / "mychart.wmf", "chart picture", [&](const std::string& path) {
    // pdispVal is a bare pointer into its Variant, so chart and exporter stay named until the last
    // call has used them.
    Variant chart = com::getProperty(viewer, "miGSControl");
    Variant exporter = com::getProperty(chart.pdispVal, "Export");
    com::callMethod(exporter.pdispVal, "SaveToMetafileEnh", {Variant(path)});
  });
  writeAnew(folder / "__S.xls", "composition workbook", [&](const std::string& path) {
    Variant book = com::getProperty(table, "Comptbl");
    com::callMethod(book.pdispVal, "WriteEx", {Variant(path), Variant(kOwnBookFormat)});
  });
}

void RunPrintHook(IDispatch* viewer, IDispatch* table) {
  com::ComPtr<IDispatch> hook;
  try {
    hook = com::createObject<IDispatch>("PlotwisePrintHook.FormHelper");
  } catch (const std::exception&) {
    ui::msgBox("Print Hook not available");
    return;
  }
  try {
    // Run receives references to these two locals, which therefore have to live until it returns.
    Variant viewerArgument(viewer), tableArgument(table);
    com::callMethod(hook.get(), "Run", {Variant::byRef(&viewerArgument), Variant::byRef(&tableArgument)});
  } catch (const std::exception&) {}
}

}  // namespace analysis
