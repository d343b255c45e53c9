// The print hook by ProgID and member name, and its designer form offscreen: the host's
// controls are doubles that answer by name, the chart is the window-free chart, the dialogs
// are scripted.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QScreen>
#include <QFile>
#include <QPushButton>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>

#include "chart/Automation.h"
#include "fs/IniFile.h"
#include "layoutor/Appdir.h"
#include "layoutor/DForm.h"
#include "layoutor/PrefForm.h"
#include "layoutor/PrintHook.h"
#include "FormBounds.h"
#include "HookFixture.h"
#include "layoutor/SpectrumData.h"
#include "layoutor/PropSettings.h"
#include "layoutortesting/CompositionBook.h"
#include "layoutortesting/HostDouble.h"
#include "sheet/BookFile.h"
#include "sheet/qt/SheetView.h"
#include "registry/Key.h"
#include "testing/PeerProcess.h"
#include "testing/TempMachineRoot.h"
#include "trace/Trace.h"
#include "ui/Clipboard.h"
#include "ui/VectorPicture.h"
#include "uitesting/UiTest.h"

namespace layoutor {
namespace {

using testing::HostDouble;

// Adds to the base fixture the run by ProgID and the readers of chart state. viewer, comptbl,
// chart, script and expectDesigner are inherited; the two references viewerRef and comptblRef are
// what the tests hand to the hook.
class Designer : public test::HookFixture {
 protected:
  Designer() : HookFixture(chart::chartAutomation(std::make_shared<chart::Chart>()), 4) {
    viewer->answer("ExperimentName", "C 1s");
  }

  static std::string defaultWorkbook() { return ChartSettingsDirectory() + "/_pd.vts"; }
  static std::string chartSettingsFile() { return ChartSettingsDirectory() + "/PlotwisePrintHook.ini"; }

  // Run by name; the error text, empty on success.
  std::string run(IDispatch* viewerArg, IDispatch* comptblArg) {
    // The hook is a local, so its own hold on the arguments is gone when this returns; the tests
    // count references straight afterwards.
    auto hook = com::createObject<IDispatch>(kPrintHookProgId);
    try {
      com::callMethod(hook.get(), "Run", {com::Variant(viewerArg), com::Variant(comptblArg)});
    } catch (const com::ComError& e) {
      // DISP_E_EXCEPTION is the dispatch result for a callee that failed with an error record of
      // its own, which is where the description comes from. EXPECT is needed here, since ASSERT
      // macros do not compile in a function that returns a value.
      EXPECT_EQ(e.hr(), DISP_E_EXCEPTION);
      return e.description();
    }
    return "";
  }
  // Captures the chart's settings afresh on each call and picks one out, so it sees the chart as
  // it is now. The value is read as a BSTR, hence the caption must be a string property.
  std::string headerCaption() {
    PH_PropSettings::TChartSettings now;
    now.CaptureFrom(chart.get(), true);
    PH_PropSettings::QProp<com::Variant> caption;
    now.GetProperty("Header.Caption", caption);
    return std::string(com::view(caption.prop.bstrVal));
  }
  // A chart-settings file that sets the header's caption and the panel's colour.
  void restyleFile() {
    // The chart is read but not changed: its present settings are captured, two are overwritten in
    // memory, and the result goes to the file the designer picks up. Call it before run.
    PH_PropSettings::TChartSettings restyle;
    restyle.CaptureFrom(chart.get(), false);
    restyle.SetProperty("Header.Caption", {com::Variant("Restyled"), true});
    restyle.SetProperty("Panel.Color", {com::Variant(0x00FF00), true});
    restyle.SaveFile(chartSettingsFile());
  }
  ULONG panelColour() {
    com::ComPtr<IPanel> panel;
    COM_CHECK(chart->get_Panel(panel.out()));
    ULONG colour = 0;
    COM_CHECK(panel->get_Color(&colour));
    return colour;
  }
};

// Either argument missing gives the same message. The second call passes a real viewer, and the
// empty asked list shows that both arguments are checked before the viewer is asked for anything.
// A form that had opened and closed would have left the default workbook behind.
TEST_F(Designer, RunWithNothingFailsBeforeAnyForm) {
  EXPECT_EQ(run(nullptr, comptblRef.get()), "Print Hook: unbound interfaces as input arguments");
  EXPECT_EQ(run(viewerRef.get(), nullptr), "Print Hook: unbound interfaces as input arguments");
  EXPECT_TRUE(viewer->asked().empty());
  EXPECT_FALSE(std::filesystem::exists(defaultWorkbook()));
}

TEST_F(Designer, AScriptClientInItsOwnProcessFindsTheHookThroughItsRegistration) {
  // The client has to fail here first. Without this line the success below could come from a
  // registration that was there before, not from registerServerLibrary.
  EXPECT_EQ(::testing::runCommand(LAYOUTOR_SCRIPT_CLIENT).first, 1);
  ASSERT_EQ(com::registerServerLibrary(LAYOUTOR_AUTOMATION_LIBRARY), S_OK);
  std::string progId;
  ASSERT_EQ(com::ProgIDFromCLSID(CLSID_PlotwisePrintHook, progId), S_OK);
  EXPECT_EQ(progId, kPrintHookProgId);
  const std::string clsidKey = "CLSID\\" + com::toString(CLSID_PlotwisePrintHook);
  EXPECT_EQ(registry::Key::open(HKEY_CLASSES_ROOT, clsidKey)->readString("").value_or(""),
            "Print hook for custom printing");
  // Both calls in the client fail, yet it exits with 0 because it prints each error as
  // source|description. The first line comes from missing arguments; the second call gets past
  // that check and stops because its process has no widget application.
  EXPECT_EQ(::testing::runCommand(LAYOUTOR_SCRIPT_CLIENT),
            std::make_pair(0, std::string("PlotwisePrintHook.FormHelper|Print Hook: unbound interfaces as input "
                                          "arguments\n"
                                          "PlotwisePrintHook.FormHelper|The print layout designer needs a program "
                                          "with windows (no widget application runs)\n")));
}

TEST_F(Designer, TheChartIsFoundByTheNamesTheViewerKnows) {
  // names is what the double can answer, asked the exact sequence of questions expected, and found
  // whether the search ends with the chart.
  struct Case {
    std::vector<std::pair<std::string, com::Variant>> names;
    std::vector<std::string> asked;
    bool found;
  };
  const com::Variant chartValue(static_cast<IDispatch*>(chart.get()));
  // The search asks for ActiveChart first and stops if that name is answered, even with null, as
  // in the last case. Otherwise ChartShowing decides: false leads to miDepthChart, true or no
  // answer leads to miGSControl. In the fourth case miGSControl would answer 1, but it is not
  // asked, and in the fifth it holds the chart and is still not tried.
  const Case cases[] = {
      {{{"ActiveChart", chartValue}}, {"ActiveChart"}, true},
      {{{"ChartShowing", true}, {"miGSControl", chartValue}}, {"ActiveChart", "ChartShowing", "miGSControl"}, true},
      {{{"miGSControl", chartValue}}, {"ActiveChart", "ChartShowing", "miGSControl"}, true},
      {{{"ChartShowing", false}, {"miDepthChart", chartValue}, {"miGSControl", com::Variant(1)}},
       {"ActiveChart", "ChartShowing", "miDepthChart"},
       true},
      {{{"ChartShowing", false}, {"miGSControl", chartValue}}, {"ActiveChart", "ChartShowing", "miDepthChart"}, false},
      {{{"ActiveChart", com::Variant(static_cast<IDispatch*>(nullptr))}}, {"ActiveChart"}, false},
  };
  for (const Case& c : cases) {
    // A new double for each case, so that its list of questions starts empty.
    HostDouble* double_;
    com::ComPtr<IDispatch> ref = HostDouble::make(double_);
    for (const auto& [name, value] : c.names) double_->answer(name, value);
    if (c.found) {
      EXPECT_EQ(FindChart(ref.get()).get(), chart.get());
    } else {
      try {
        FindChart(ref.get());
        // Reached only if FindChart returns instead of throwing. ADD_FAILURE records the failure
        // without throwing, so the handler below does not swallow it.
        ADD_FAILURE() << "no chart";
      } catch (const com::ComError& e) { EXPECT_EQ(e.description(), "Print Hook failed to get Chart reference"); }
    }
    // Checked for success and failure alike: the order of the questions matters as much as the
    // outcome.
    EXPECT_EQ(double_->asked(), c.asked);
  }
}

TEST_F(Designer, AFailedRunLeavesNoFormTheChartAsItWasAndNoReference) {
  // With this file in place, applying the settings turns the panel to 0x00FF00. A run that failed
  // after that without undoing it would show in panelColour.
  restyleFile();
  const ULONG before = panelColour();
  HostDouble* other;
  com::ComPtr<IDispatch> notAChart = HostDouble::make(other);
  struct Case {
    std::function<void()> arrange;
    std::string message;
  };
  // The cases run in order on one viewer and its answers stay in force, so the third must put the
  // real chart back before it makes the comment unreadable. An empty message means that some error
  // text is required but its wording is left open.
  const Case cases[] = {
      {[&] { viewer->answer("ActiveChart", com::Variant(static_cast<IDispatch*>(nullptr))); },
       "Print Hook failed to get Chart reference"},
      {[&] { viewer->answer("ActiveChart", com::Variant(notAChart.get())); }, ""},
      {[&] {
         viewer->answer("ActiveChart", com::Variant(static_cast<IDispatch*>(chart.get())));
         viewer->failRead("comment", "no comment");
       },
       "no comment"},
  };
  for (const Case& c : cases) {
    c.arrange();
    const std::string error = run(viewerRef.get(), comptblRef.get());
    EXPECT_FALSE(error.empty());
    if (!c.message.empty()) { EXPECT_EQ(error, c.message); }
    EXPECT_EQ(panelColour(), before);
    // The one reference left is the fixture's own; a form or hook still alive would hold more.
    EXPECT_EQ(viewer->references(), 1u);
    EXPECT_EQ(comptbl->references(), 1u);
  }
  EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Designer, AnImmediateCloseSavesThePageAndGivesTheChartEveryPropertyBack) {
  // The caption is set on the chart before restyleFile captures it, so the chart's own caption and
  // the one in the file are known to differ. Captions are compared by their beginning, which
  // leaves room for text after it.
  PH_PropSettings::TChartSettings titled;
  titled.SetProperty("Header.Caption", {com::Variant("C 1s"), true});
  titled.ApplyTo(chart.get());
  restyleFile();
  const ULONG colour = panelColour();
  const std::string caption = headerCaption();
  ASSERT_EQ(caption.rfind("C 1s", 0), 0u);
  ULONG shownColour = 0;
  std::string shownCaption;
  // The callback runs inside run, while the form is open, which is the moment the file's settings
  // should be on the chart. It writes to locals by reference, so they have to be declared before
  // run and outlive it.
  expectDesigner([&](TForm1& form) {
    shownColour = panelColour();
    shownCaption = headerCaption();
    // Left 40 and height 600 come back from the ini file below, which shows that the place is
    // stored when the form closes.
    form.setGeometry(40, 50, 700, 600);
  });
  EXPECT_EQ(run(viewerRef.get(), comptblRef.get()), "");
  EXPECT_EQ(shownColour, 0x00FF00u);
  EXPECT_EQ(shownCaption.rfind("Restyled", 0), 0u);
  EXPECT_EQ(panelColour(), colour);
  EXPECT_EQ(headerCaption(), caption) << "the caption is given back too";
  EXPECT_EQ(viewer->references(), 1u);
  EXPECT_EQ(comptbl->references(), 1u);

  sheet::Book saved;
  sheet::readEx(saved, defaultWorkbook());
  EXPECT_EQ(saved.sheetName(2), "SpectrumData");
  saved.setSheet(2);
  // Row 14, column 4 is cell D14 of SpectrumData, the one named ExperimentName_2 on the built-in
  // page. The fixture's viewer answers "C 1s" for it.
  EXPECT_EQ(saved.textRC(14, 4), "C 1s");
  const int picture = saved.objNameToID("Chart1");
  // objNameToID gives 0 for a name that is not on the sheet, so the object may be looked up only
  // after this check.
  ASSERT_GT(picture, 0);
  EXPECT_FALSE(saved.object(picture).picture.empty());
  const fs::IniFile ini = fs::IniFile::load(PrintHookIniPath());
  EXPECT_EQ(ini.integer("Form", "Left"), 40);
  EXPECT_EQ(ini.integer("Form", "Height"), 600);
  EXPECT_TRUE(ini.hasSection("TextBoxPeakFit"));
  EXPECT_TRUE(ini.hasSection("TextBoxCompTable"));
}

TEST_F(Designer, APlaceStoredOffTheScreenOrTooSmallStillShowsTheWholeWindow) {
  fs::IniFile ini = fs::IniFile::load(PrintHookIniPath());
  // Each number is bad in its own way: 2147483647 is the largest 32-bit int, so adding a width to
  // it overflows, the top lies far above the screen, and the size is negative or zero.
  ini.setNumber("Form", "Left", 2147483647);
  ini.setNumber("Form", "Top", -2147483647);
  ini.setNumber("Form", "Width", -5);
  ini.setNumber("Form", "Height", 0);
  ini.flush(PrintHookIniPath());
  QRect shown, room;
  expectDesigner([&](TForm1& form) {
    // Both rectangles are copied while the window is open, because the form no longer exists once
    // run returns. The room is taken from the form's own screen, less what the desktop reserves.
    shown = form.geometry();
    room = form.screen()->availableGeometry();
  });
  EXPECT_EQ(run(viewerRef.get(), comptblRef.get()), "");
  EXPECT_TRUE(room.contains(shown)) << "at " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                    << shown.height();
  EXPECT_GE(shown.width(), layoutor::kSmallestSide);
  EXPECT_GE(shown.height(), layoutor::kSmallestSide);
}

TEST_F(Designer, AFileHidingTheLeftGridPenHidesItInThePagePictureOnlyWhileOpen) {
  PH_PropSettings::TChartSettings restyle;
  restyle.CaptureFrom(chart.get(), false);
  restyle.SetProperty("AxisLeft.GridPen.Visible", {com::Variant(false), true});
  restyle.SaveFile(chartSettingsFile());
  // The pixels of the chart picture that are not white.
  auto inked = [](TForm1& form) {
    const sheet::Book& page = form.Wkbk1Book;
    const std::string& recording = page.object(page.objNameToID("Chart1")).picture;
    const QSize frame = ui::recordedFrame(recording);
    EXPECT_FALSE(frame.isEmpty());
    // The recording is played at its own size on a white ground, so each pixel that is not white
    // was drawn by the chart. In this format pixels read back fully opaque, and the comparison
    // with qRgb holds.
    QImage picture(frame, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    ui::playPicture(painter, recording, QRectF(QPointF(0, 0), frame));
    painter.end();
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) count += picture.pixel(x, y) != qRgb(255, 255, 255);
    return count;
  };
  int hidden = 0, shown = 0;
  expectDesigner([&](TForm1& form) { hidden = inked(form); });
  ASSERT_EQ(run(viewerRef.get(), comptblRef.get()), "");
  // Without the file the second run opens with the chart's own settings. More ink then means two
  // things: the first run gave the grid pen back, and the picture was made again instead of being
  // kept from the saved page.
  std::filesystem::remove(chartSettingsFile());
  expectDesigner([&](TForm1& form) { shown = inked(form); });
  ASSERT_EQ(run(viewerRef.get(), comptblRef.get()), "");
  // An empty picture would also have less ink than the second one, so the first must have some.
  EXPECT_GT(hidden, 0);
  EXPECT_LT(hidden, shown) << "the grid lines are drawn again once the form has closed";
}

TEST_F(Designer, TheUsersPlaceOfTheChartPictureSurvivesTwoRuns) {
  // The first form moves the picture; the second is opened and closed untouched. The position
  // therefore has to survive a save, a load, the new chart picture of the second run and another
  // save.
  expectDesigner([](TForm1& form) {
    const int id = form.Wkbk1Book.objNameToID("Chart1");
    form.Wkbk1Book.objSetPos(id, {1, 2, 6, 9});
  });
  expectDesigner();
  ASSERT_EQ(run(viewerRef.get(), comptblRef.get()), "");
  ASSERT_EQ(run(viewerRef.get(), comptblRef.get()), "");
  sheet::Book saved;
  sheet::readEx(saved, defaultWorkbook());
  EXPECT_EQ(saved.object(saved.objNameToID("Chart1")).position, (sheet::ObjectPosition{1, 2, 6, 9}));
}

TEST_F(Designer, TheBoxOfTheCompositionSheetShownMakesItselfWhenItsAutoGenerationIsOn) {
  fs::IniFile ini;
  // Both kinds are switched on, so what decides between them is the sheet the composition book
  // shows, set to 3 below.
  ini.set("TextBoxPeakFit", "AutoGenerate", "1");
  ini.set("TextBoxCompTable", "AutoGenerate", "1");
  ini.flush(PrintHookIniPath());
  compositionBook.setSheet(3);
  std::vector<std::string> boxes;
  int parkedRow = 0;
  expectDesigner([&](TForm1& form) {
    // Boxes are named by a running number, not by kind. Had both been made, the second would be
    // Pktbl2 and appear in the list.
    for (const char* name : {"Pktbl1", "Pktbl2"})
      if (form.Wkbk1Book.objNameToID(name) > 0) boxes.push_back(name);
    parkedRow = form.Wkbk1Book.row();
  });
  ASSERT_EQ(run(viewerRef.get(), comptblRef.get()), "");
  EXPECT_EQ(boxes, std::vector<std::string>{"Pktbl1"}) << "only the composition box";
  EXPECT_EQ(parkedRow, 101);
}

// Whether the view shows the page's cell, wholly inside the visible cells.
bool shows(TForm1& form, int row, int col) {
  QWidget* cells = form.Wkbk1->cellArea();
  // The viewport is the part of the scroll area that shows cells, without scroll bars. cellArea
  // must return a QAbstractScrollArea, as the cast gives null for another widget.
  QWidget* surface = qobject_cast<QAbstractScrollArea*>(cells)->viewport();
  return QRect(QPoint(0, 0), surface->size()).contains(form.Wkbk1->rangeRect({row, col, row, col}));
}

// Opened, and again after a print, the designer shows its page from the top left, the active
// cell parked below it.
TEST_F(Designer, TheDesignerOpensShowingItsPageAndAPrintLeavesItThere) {
  std::vector<std::string> shown;
  int parkedRow = 0;
  // A4 in millimetres, with 600 pixels per inch across and 300 down. It is declared outside the
  // callback so that it can be examined after the form has closed.
  ui::RecordingPrintDevice device(QSizeF(210, 297), 600, 300);
  expectDesigner([&](TForm1& form) {
    form.resize(739, 694);
    // Lets the resize and its layout take effect; cell rectangles read before that would belong to
    // the old size.
    QApplication::processEvents();
    const auto look = [&](const char* when) {
      // Three cells of column 4 going down the page. A cell out of sight is noted as text with its
      // moment, so a failure names the cell and whether it was lost on opening or after the print.
      for (const auto& [row, col] : {std::pair{3, 4}, std::pair{6, 4}, std::pair{11, 4}})
        if (!shows(form, row, col))
          shown.push_back(std::string(when) + " R" + std::to_string(row) + "C" + std::to_string(col) + " out of sight");
    };
    look("opened:");
    parkedRow = form.Wkbk1Book.row();
    form.setPrintDevice(&device);
    form.PrintSheet->trigger();
    form.setPrintDevice(nullptr);
    QApplication::processEvents();
    look("printed:");
  });
  ASSERT_EQ(run(viewerRef.get(), comptblRef.get()), "");
  EXPECT_EQ(shown, std::vector<std::string>{});
  EXPECT_EQ(parkedRow, 101);
  EXPECT_FALSE(device.records().empty()) << "the page was printed";
}

// Opens the form directly, without the hook's Run, so a test can call its actions and close it by
// form.reset(), which stores the page and the places. The form belongs to the derived fixture and
// is thus destroyed before the base fixture's members that it works with.
class DesignerForm : public Designer {
 protected:
  void openForm() {
    form = std::make_unique<TForm1>();
    form->SetChart(chart.get());
    form->SetViewer(viewerRef);
    form->SetComptbl(comptblRef);
  }
  std::unique_ptr<TForm1> form;
};

TEST_F(DesignerForm, ThePeakFitBoxTwiceMakesTwoNumberedBoxesAtOnePlaceAndThePlaceOfTheLastIsKept) {
  openForm();
  // Two boxes in one session: each takes the next number, but both start from the same stored
  // place, since moving a box has an effect on later ones only after the form has closed.
  form->GenPkfitTableExecute();
  form->GenPkfitTableExecute();
  sheet::Book& book = form->Wkbk1Book;
  const int first = book.objNameToID("Pktbl1"), second = book.objNameToID("Pktbl2");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_EQ(book.object(first).position, book.object(second).position);
  EXPECT_EQ(book.row(), 101);
  book.objSetPos(second, {3, 40, 6, 44});
  // Converted while the form still exists, because the conversion from cells to twips is the
  // form's. The ini file holds twips.
  const TwipsBox moved = form->RCToTwips({3, 40, 6, 44});
  form.reset();
  const fs::IniFile ini = fs::IniFile::load(PrintHookIniPath());
  EXPECT_EQ(ini.integer("TextBoxCompTable", "Top"), moved.top);
  sheet::Book saved;
  sheet::readEx(saved, defaultWorkbook());
  EXPECT_EQ(saved.objNameToID("Pktbl1"), 0) << "boxes are never saved with the page";

  openForm();
  form->GenCompTableExecute();
  // The saved page has no boxes, so numbering in the new form starts at Pktbl1 again, now at the
  // place the last box had.
  const int next = form->Wkbk1Book.objNameToID("Pktbl1");
  ASSERT_GT(next, 0);
  const TwipsBox at = form->RCToTwips(form->Wkbk1Book.object(next).position);
  EXPECT_EQ(at.top, moved.top);
}

// Without a place of its own the composition box goes below the page's heading, not over its
// header block; a place the user left is kept.
TEST_F(DesignerForm, TheCompositionBoxGoesBelowTheHeadingOfTheDefaultPage) {
  openForm();
  form->GenCompTableExecute();
  sheet::Book& book = form->Wkbk1Book;
  const int box = book.objNameToID("Pktbl1");
  ASSERT_GT(box, 0);
  EXPECT_EQ(book.textRC(36, 5), "COMPOSITION TABLE");
  // Positions count cell edges from 0, as left, top, right, bottom. The heading in row 36, column
  // 5 fills {4, 35, 5, 36}, so a box below it has a y1 of 36 or more, and its top in twips meets
  // the heading's bottom.
  const sheet::ObjectPosition place = book.object(box).position;
  EXPECT_GE(place.y1, 36.0) << "below row 36";
  EXPECT_NEAR(form->RCToTwips(place).top, form->RCToTwips({4, 35, 5, 36}).bottom, 1);
  // The user's move: after the form is reopened this place wins over the one below the heading.
  book.objSetPos(box, {3, 40, 6, 44});
  const TwipsBox moved = form->RCToTwips({3, 40, 6, 44});
  form.reset();

  openForm();
  form->GenCompTableExecute();
  const int again = form->Wkbk1Book.objNameToID("Pktbl1");
  ASSERT_GT(again, 0);
  EXPECT_NEAR(form->RCToTwips(form->Wkbk1Book.object(again).position).top, moved.top, 1);
}

TEST_F(DesignerForm, AnUnknownKindOrFilterOrAPlaceOffTheSheetMakesNoBox) {
  openForm();
  struct Case {
    std::function<void()> arrange;
    int kind;
    std::string message;
  };
  // The cases share one form, so the third puts the filter back to tfAllColumns; otherwise the
  // filter error would come before the place is looked at. A centre of 300000 lies beyond the
  // sheet and fails in the conversion to cells.
  const Case cases[] = {
      {[] {}, 2, "AddTableObj: invalid table type selected"},
      {[&] { form->CompTableFilter = 3; }, tkComposition, "AddTableObj: invalid table filter selected"},
      {[&] {
         form->CompTableFilter = tfAllColumns;
         form->PeakFitPref.centre = 300000;
       },
       tkComposition, "Invalid locations in PixelToRC"},
  };
  for (const Case& c : cases) {
    c.arrange();
    try {
      form->AddTableObj(c.kind);
      ADD_FAILURE() << c.message;
    } catch (const std::exception& e) {
      // The failures may arrive as a ComError, whose text is in description(), or as another
      // standard exception, whose text is in what(). Both are brought to one string for the
      // comparison.
      EXPECT_EQ(dynamic_cast<const com::ComError*>(&e) ? dynamic_cast<const com::ComError&>(e).description()
                                                       : std::string(e.what()),
                c.message);
    }
    // A refused box must not use up a number or leave an object behind, or the next good box would
    // not be Pktbl1.
    EXPECT_EQ(form->NextTableNumber, 1);
    EXPECT_EQ(form->Wkbk1Book.objNameToID("Pktbl1"), 0);
  }
}

TEST_F(DesignerForm, AHeaderOnlySheetMakesNoBoxAndKeepsTheNumber) {
  sheet::Book headerOnly;
  // Zero data rows: the sheet has its header and nothing to list. That is no error; the action
  // simply makes no box.
  testing::fillCompositionBook(headerOnly, 0);
  auto headerDispatch = testing::dispatchOf(headerOnly);
  comptbl->answer("Comptbl", com::Variant(headerDispatch.get()));
  openForm();
  form->GenCompTableExecute();
  EXPECT_EQ(form->NextTableNumber, 1);
  EXPECT_EQ(form->Wkbk1Book.objNameToID("Pktbl1"), 0);
  // Closed here because the form is a fixture member and would otherwise outlive headerOnly, a
  // local of this test.
  form.reset();
}

TEST_F(DesignerForm, TheCompositionControlIsAskedForItsWorkbookEachTime) {
  openForm();
  form->GenCompTableExecute();
  form->GenCompTableExecute();
  // Two boxes, two questions: the workbook is not remembered between calls, so a change in the
  // control is seen by the next box.
  EXPECT_EQ(std::count(comptbl->asked().begin(), comptbl->asked().end(), "Comptbl"), 2);
  form->SetComptbl(nullptr);
  try {
    form->GetCompBook();
    FAIL();
  } catch (const com::ComError& e) { EXPECT_EQ(e.description(), "Print Hook empty comptbl reference"); }
}

TEST_F(DesignerForm, RestoreDefaultsYesForgetsThePageAndNoKeepsItSaved) {
  // Opening and closing once writes the default workbook, so there is a saved page to keep or to
  // forget.
  openForm();
  form.reset();
  ASSERT_TRUE(std::filesystem::exists(defaultWorkbook()));

  openForm();
  form->Wkbk1Book.setTextRC(3, 4, "Edited");
  // The answer is queued before the action, since the message box is answered from the script
  // while the action runs.
  script.expectMsgBox("Restore form to installation-time default?", ui::vbNo);
  form->ActRestoreDfltExecute();
  EXPECT_FALSE(form->DefaultRestored);
  form.reset();
  sheet::Book saved;
  sheet::readEx(saved, defaultWorkbook());
  EXPECT_EQ(saved.textRC(3, 4), "Edited") << "No keeps the user's edits";

  openForm();
  script.expectMsgBox("Restore form to installation-time default?", ui::vbYes);
  // Yes sets DefaultRestored and leaves the open page alone. The effect comes on closing: the
  // default workbook is then gone, and the next form starts from the built-in page.
  form->ActRestoreDfltExecute();
  EXPECT_TRUE(form->DefaultRestored);
  EXPECT_EQ(form->Wkbk1Book.textRC(3, 4), "Edited") << "the page on screen stays";
  form.reset();
  EXPECT_FALSE(std::filesystem::exists(defaultWorkbook()));
  openForm();
  EXPECT_EQ(form->Wkbk1Book.textRC(3, 4), "Your group name here");
}

TEST_F(DesignerForm, PrintingPlacesThePagePerAxisAndCancelPrintsNothing) {
  openForm();
  ui::RecordingPrintDevice device(QSizeF(210, 297), 600, 300);
  form->setPrintDevice(&device);
  // No value stands for Cancel in the printer setup. PrintSheetExecute further down prints without
  // asking, so no answer is queued for it.
  script.expectPrinterSetup(std::nullopt);
  form->ActPrintDlgExecute();
  EXPECT_TRUE(device.records().empty()) << "Cancel prints nothing";

  form->PrintSheetExecute();
  QRectF drawn;
  // Unites the places of what was drawn; begin and end only frame the job. Rectangles are
  // normalized first because one with negative width or height would spoil the union.
  for (const ui::PrintRecord& record : device.records())
    if (record.kind != "begin" && record.kind != "end") drawn |= record.rect.normalized();
  ASSERT_FALSE(drawn.isEmpty());
  const CDevCoord printer(device);
  EXPECT_NEAR(drawn.top(), printer.HundredthsMmToPixelsY(3000), 1.0) << "the page's white ground starts there";
  const QRectF area = device.printableArea();
  const int left = printer.HundredthsMmToPixelsX(2500), right = printer.HundredthsMmToPixelsX(2500);
  // The page is centred between the margins. Both are 25 mm, so they cancel out: with an area 4800
  // pixels wide and a drawing of 3000, the left edge is at (4800 - 3000) / 2 = 900. The tolerance
  // of one pixel covers the rounding.
  EXPECT_NEAR(drawn.left(), (int(area.width()) + left - right - int(drawn.width())) / 2, 1.0);
  EXPECT_LE(drawn.right(), area.width() - right + 1.0);
  const QByteArray page = form->SheetToMetafile();
  const QSize frame = ui::recordedFrame(page);
  // The page keeps its shape on paper, not in pixels: 600 against 300 per inch doubles the
  // width-to-height ratio of the recorded frame.
  EXPECT_NEAR(drawn.width() / drawn.height(), 2.0 * frame.width() / frame.height(), 0.05)
      << "twice as many pixels across as down";
}

TEST_F(DesignerForm, TheDefaultPageLiesWholeBetweenTheMarginsOfA4AndLetter) {
  openForm();
  // Puts the chart's picture on the page first, so that the extent measured below includes it.
  form->PlaceChartPicture(chart.get());
  for (QSizeF paper : {QSizeF(210, 297), QSizeF(215.9, 279.4)}) {
    ui::RecordingPrintDevice device(paper, 600, 600);
    form->setPrintDevice(&device);
    form->PrintSheetExecute();
    QRectF drawn;
    bool lastCell = false;
    for (const ui::PrintRecord& record : device.records()) {
      if (record.kind != "begin" && record.kind != "end") drawn |= record.rect.normalized();
      // This heading stands in row 36, column 5 of the default page. Finding it among the records
      // shows that the page was not cut short to fit the margins.
      lastCell |= record.text == "COMPOSITION TABLE";
    }
    const CDevCoord printer(device);
    const QRectF area = device.printableArea();
    // The margins are in hundredths of a millimetre: 25 mm left, right and at the bottom, 30 mm at
    // the top, each with one pixel of tolerance.
    EXPECT_GE(drawn.left(), printer.HundredthsMmToPixelsX(2500) - 1.0) << paper.width();
    EXPECT_GE(drawn.top(), printer.HundredthsMmToPixelsY(3000) - 1.0) << paper.width();
    EXPECT_LE(drawn.right(), area.width() - printer.HundredthsMmToPixelsX(2500) + 1.0) << paper.width();
    EXPECT_LE(drawn.bottom(), area.height() - printer.HundredthsMmToPixelsY(2500) + 1.0) << paper.width();
    EXPECT_TRUE(lastCell) << "the page's last cell is printed";
  }
  // The form outlives the loop's last device, so it must let go of the pointer.
  form->setPrintDevice(nullptr);
}

TEST_F(DesignerForm, TheCopyPutsThePageOnTheClipboardAndLeavesTheActiveCellAtMaxRow) {
  openForm();
  form->CopySheetExecute();
  // The copy moves the active cell to the end of the page's rows; code that reads the current row
  // after a copy must expect this.
  EXPECT_EQ(form->Wkbk1Book.row(), form->Wkbk1Book.maxRow());
  EXPECT_FALSE(ui::clipboard::picture(ui::clipboard::kPngType).isEmpty());
  EXPECT_FALSE(ui::clipboard::picture(ui::clipboard::kSvgType).isEmpty());
}

TEST_F(DesignerForm, ADamagedDefaultWorkbookGivesTheBuiltInPage) {
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // form reads it.
  std::ofstream(defaultWorkbook()) << "not a workbook";
  // The sink must exist before openForm, as the lines looked for are written while the form is
  // being constructed.
  trace::CaptureSink traces;
  openForm();
  const std::vector<std::string> lines = traces.lines();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.rfind("Error retrieving default workbook: ", 0) == 0; }),
            lines.end());
  // This line shows that the constructor carried on after the failed read instead of giving up.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "TForm1 constructor: fit col autogen = false"), lines.end());
  EXPECT_EQ(form->Wkbk1Book.sheetName(1), "Presentation");
  EXPECT_EQ(form->Wkbk1Book.textRC(3, 4), "Your group name here");
  EXPECT_EQ(form->Wkbk1Book.definedName("ExperimentName_2"), "SpectrumData!$D$14");
  EXPECT_GT(form->Wkbk1Book.objNameToID("Chart1"), 0);
  EXPECT_EQ(form->Wkbk1Book.sheetAt(1).print.header, "&A");
  EXPECT_EQ(form->Wkbk1Book.sheetAt(2).print.footer, "Page &P");
}

TEST_F(DesignerForm, TheDialogActionsRefreshWhatTheyChange) {
  openForm();
  sheet::Book& page = form->Wkbk1Book;
  // Fills the sheet while the viewer still says "C 1s". The answer changes only afterwards, so "O
  // 1s" on the page can come from nothing but a second read.
  FillSpectrumData(page, viewerRef.get());
  viewer->answer("ExperimentName", "O 1s");
  const int picture = page.objNameToID("Chart1");
  // Emptied on purpose: a picture found after the dialog must have been made by the action. The
  // same is done before the chart editor.
  page.object(picture).picture.clear();
  script.expectForm("Worksheet Designer", [](ui::ModalDialog& shown) { shown.hide(); });
  form->RunDesignerExecute();
  page.setSheet(2);
  EXPECT_EQ(page.textRC(14, 4), "O 1s") << "the header values are read again";
  page.setSheet(1);
  EXPECT_FALSE(page.object(picture).picture.empty()) << "the chart picture is made again";

  page.object(picture).picture.clear();
  script.expectForm("Chart Editor", [](ui::ModalDialog& shown) { shown.hide(); });
  form->RunChartEditorExecute();
  EXPECT_FALSE(page.object(picture).picture.empty());

  script.expectForm("PagesDlg", [](ui::ModalDialog& shown) {
    auto& dialog = dynamic_cast<TPagesDlg&>(shown);
    // The click toggles the box from off to on, and OK writes the preferences file. The form's own
    // copy changes only because the action reads that file again.
    dialog.CBAutoGenerate->click();
    dialog.OKBtn->click();
  });
  form->ShowPrefDialogExecute();
  EXPECT_TRUE(form->PeakFitPref.autoGenerate) << "read again from the file the dialog wrote";
  // A scripted dialog that had not been shown would still be pending.
  EXPECT_EQ(script.pending(), 0u);
}

TEST_F(DesignerForm, TheFormShowsItsActionsWithTheirHints) {
  openForm();
  EXPECT_EQ(form->windowTitle(), "Layoutor");
  // The place used when no ini file has stored one: left 152, top 10, width 739, height 694.
  EXPECT_EQ(form->geometry(), QRect(152, 10, 739, 694));
  const std::pair<QAction*, const char*> hints[] = {
      {form->RunDesigner, "Open Workbook"},
      {form->PrintSheet, "Print"},
      {form->ActPrintDlg, "Print..."},
      {form->CopySheet, "Copy visible window to clipboard"},
      {form->GenPkfitTable, "Add peak fit text box if non-empty"},
      {form->GenCompTable, "Add composition table text box if non-empty"},
      {form->ShowPrefDialog, "Set Preferences"},
      {form->ActRestoreDflt, "Restore Defaults"},
  };
  for (const auto& [action, hint] : hints) EXPECT_EQ(action->toolTip(), hint);
  EXPECT_FALSE(form->ShowHelp->isVisible());
}

}  // namespace
}  // namespace layoutor
