// The print tool: the chart picture and the composition workbook written into the program folder,
// the print hook called by its ProgID with both controls by reference, and the quick-print page
// reading back what the tool wrote.
#include <QSvgRenderer>
#include <fstream>
#include <sys/stat.h>

#include "AnalysisTest.h"
#include "com/Module.h"
#include "frmQPrntdlg.h"
#include "frmQprint.h"
#include "sheet/BookFile.h"
#include "ui/Form.h"
#include "ui/Forms.h"

namespace analysis::test {
namespace {

// "PlotwisePrintHook.FormHelper" as a recording stand-in: what Run was given, by reference or not.
class RecordingHook : public com::Object<IDispatch> {
 public:
  struct Call {
    std::vector<VARTYPE> types;
    std::vector<IDispatch*> objects;
  };
  static inline std::vector<Call> calls;

  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, OLECHAR** names, UINT, LCID, DISPID* ids) override {
    if (std::string(names[0]) != "Run") return DISP_E_UNKNOWNNAME;
    ids[0] = 1;
    return S_OK;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    Call call;
    for (UINT i = params->cArgs; i > 0; --i) {
      const VARIANT& arg = params->rgvarg[i - 1];
      call.types.push_back(arg.vt);
      const VARIANT& value = arg.vt == (VT_BYREF | VT_VARIANT) ? *arg.pvarVal : arg;
      call.objects.push_back(value.vt == VT_DISPATCH ? value.pdispVal : nullptr);
    }
    calls.push_back(call);
    return S_OK;
  }
};

constexpr CLSID kRecordingHook = {0x5b1e0c2a, 0x44d1, 0x4f7e, {0x9a, 0x61, 0x2d, 0x0b, 0x7c, 0x3e, 0x18, 0x55}};

class PrintToolTest : public AnalysisTest {
 protected:
  PrintToolTest() {
    RecordingHook::calls.clear();
    start();
    EXPECT_TRUE(started);
    window->resize(1000, 800);
    window->show();
    window->Form_Activate();
  }

  void registerHook() {
    hook = std::make_unique<com::ServerModule>(
        com::TypeLibrary{"RecordingHook", GUID_NULL},
        std::vector<com::ClassEntry>{
            {kRecordingHook, "PlotwisePrintHook.FormHelper", "", com::plainCreator<RecordingHook>()}});
    COM_CHECK(hook->registerServer(com::libraryPathOf(reinterpret_cast<const void*>(&kRecordingHook))));
  }
  void clickPrint() { window->ActiveBar1->band("mnuPlotwiseBand")->tool("print")->trigger(); }
  com::ComPtr<IDispatch> panel() {
    return com::ComPtr<IDispatch>(
        getProperty(getProperty(window->ViewCtl1(), "miGSControl").pdispVal, "Panel").pdispVal);
  }

  std::filesystem::path chartFile() const { return programFolder() / "mychart.wmf"; }
  std::filesystem::path bookFile() const { return programFolder() / "__S.xls"; }

  std::unique_ptr<com::ServerModule> hook;
};

TEST_F(PrintToolTest, WithoutAHookBothFilesAreWrittenAndTheHookIsMissed) {
  std::ofstream(chartFile()) << "stale";
  dialogs.expectMsgBox("Print Hook not available", ui::vbOK);
  clickPrint();
  EXPECT_EQ(dialogs.pending(), 0u);
  std::ifstream chart(chartFile());
  const std::string svg((std::istreambuf_iterator<char>(chart)), {});
  EXPECT_TRUE(QSvgRenderer(QByteArray::fromStdString(svg)).isValid());
  sheet::Book book;
  sheet::readEx(book, bookFile().string());
  EXPECT_EQ(book.numSheets(), 3);
}

TEST_F(PrintToolTest, TheHookGetsBothControlsByReferenceAndThePanelStaysAsItWas) {
  registerHook();
  putProperty(panel().get(), "Color", Variant(0x00C0FFEEL));
  putProperty(panel().get(), "BackImage", Variant("back.png"));
  clickPrint();
  ASSERT_EQ(RecordingHook::calls.size(), 1u);
  const auto& call = RecordingHook::calls[0];
  EXPECT_EQ(call.types, (std::vector<VARTYPE>{VT_BYREF | VT_VARIANT, VT_BYREF | VT_VARIANT}));
  EXPECT_EQ(call.objects, (std::vector<IDispatch*>{window->ViewCtl1(), window->Comptbl1()}));
  EXPECT_EQ(getProperty(panel().get(), "Color").toLong(), 0x00C0FFEEL);
  EXPECT_EQ(getProperty(panel().get(), "BackImage").toString(), "back.png");
  // The picture is drawn on white, whatever the panel's colour.
  std::ifstream chart(chartFile());
  const std::string svg((std::istreambuf_iterator<char>(chart)), {});
  EXPECT_NE(svg.find("#ffffff"), std::string::npos);
  EXPECT_EQ(svg.find("#eeffc0"), std::string::npos);
  EXPECT_TRUE(dialogs.transcript().empty());
}

TEST_F(PrintToolTest, AFolderThatCannotTakeTheFilesIsSaidAndTheHookStillOpens) {
  registerHook();
  std::filesystem::create_directory(chartFile());
  std::filesystem::create_directory(bookFile());
  std::ofstream(chartFile() / "keep") << "x";
  std::ofstream(bookFile() / "keep") << "x";
  dialogs.expectMsgBox("The chart picture could not be written to " + chartFile().string(), ui::vbOK);
  dialogs.expectMsgBox("The composition workbook could not be written to " + bookFile().string(), ui::vbOK);
  clickPrint();
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(RecordingHook::calls.size(), 1u);
}

TEST_F(PrintToolTest, QuickPrintReadsBackTheWorkbookCellForCellAndStoresItsSettings) {
  registerHook();
  const Variant workbook = getProperty(window->Comptbl1(), "Comptbl");
  IDispatch* book = workbook.pdispVal;
  putProperty(book, "Sheet", Variant(3L));
  clickPrint();
  auto& dialog = dynamic_cast<frmQPrntdlg&>(ui::forms().load("frmQPrntdlg"));
  dialog.Shead->setChecked(true);
  dialog.CompanyName->setText("Corvane, \"XPS\"");
  dialog.PrintBtn->click();
  EXPECT_EQ(LoadQPrint(programFolder()), dialog.Settings());
  auto* page = dynamic_cast<frmQprint*>(ui::forms().find("frmQprint"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->COHeader->toPlainText(), "Corvane, \"XPS\"\n\n");
  EXPECT_EQ(page->SStatX[0]->text(), "Proj:");
  EXPECT_FALSE(page->SChart->pixmap().isNull());
  const sheet::Book& shown = page->F1Book1->book();
  EXPECT_EQ(shown.sheet(), 3);
  const long lastRow = getProperty(book, "LastRow").toLong(), lastCol = getProperty(book, "LastCol").toLong();
  ASSERT_GT(lastRow * lastCol, 0);
  for (long row = 1; row <= lastRow; ++row)
    for (long col = 1; col <= lastCol; ++col)
      EXPECT_EQ(shown.formattedTextRC(static_cast<int>(row), static_cast<int>(col)),
                getProperty(book, "FormattedTextRC", {Variant(row), Variant(col)}).toString())
          << row << "," << col;
  dialog.BtnAdvanced->click();
  EXPECT_EQ(RecordingHook::calls.size(), 2u);
  ui::forms().unload("frmQprint");
  ui::forms().unload("frmQPrntdlg");
}

}  // namespace
}  // namespace analysis::test
