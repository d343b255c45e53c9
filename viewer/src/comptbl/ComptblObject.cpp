/*
 * Owns the book, the lists of areas and groups, and the link to a viewer whose events keep them
 * current. A viewer event reaches the table through the sink, changes the lists and redraws the
 * sheets concerned; a change of spectrum refills the lists from that spectrum's groups first. The
 * redrawing_ flag is raised around rebuilds so that the selections they make are not taken for the
 * user's. The program database supplies the column layout and the print settings. The window
 * exists only under a running QApplication, so code that uses it tests for null.
 */
#include "ComptblObject.h"

#include <QApplication>

#include "Access.h"
#include "AreasSheet.h"
#include "ComptblWindow.h"
#include "CompositionSheet.h"
#include "Formulas.h"
#include "PeaksSheet.h"
#include "ScopedFlag.h"
#include "dao/Automation.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "sheet/BookFile.h"
#include "sheet/qt/SheetPrint.h"
#include "ui/DialogService.h"
#include "ui/PrintService.h"
#include "ui/SlotGuard.h"
#include "vb/Conversions.h"
#include "vb/Errors.h"

namespace viewer::comptbl {

// The linked viewer's events, handed to the table while it is linked.
class ComptblViewerSink : public com::Object<com::Dual<__ViewCtl>> {
 public:
  explicit ComptblViewerSink(ComptblObject* table) : table_(table) {}
  // The sink is reference counted and the viewer may hold it longer than the table lives; clearing
  // the pointer turns later events into no-ops.
  void unlink() { table_ = nullptr; }

  HRESULT AddAreaPeak(IPeak* pk) override {
    return handle([&] { table_->addAreaPeak(pk); });
  }
  HRESULT CompGroupAdded(ICompositionGroup* cg) override {
    return handle([&] { table_->compGroupAdded(cg); });
  }
  HRESULT AreasRemoved() override {
    return handle([&] { table_->areasRemoved(); });
  }
  HRESULT CompsRemoved() override {
    return handle([&] { table_->compsRemoved(); });
  }
  HRESULT SpectrumChanged(ISpectrumDataset*, ISpectrumDataset* nspec) override {
    return handle([&] { table_->spectrumChanged(nspec); });
  }
  HRESULT SpectumListChanged(IEDoc** cdoc, ISpectrumDataset** curspec, SHORT*) override {
    return handle([&] { table_->spectrumListChanged(cdoc ? *cdoc : nullptr, curspec ? *curspec : nullptr); });
  }

 private:
  template <class Body>
  HRESULT handle(Body&& body) {
    // An event that arrives after unlink is answered with success, since there is no table left to
    // act on it.
    if (!table_) return S_OK;
    return com::boundary(_Comptbl::iid, "Comptbl", [&] {
      body();
      return S_OK;
    });
  }
  ComptblObject* table_;
};

namespace {

// Column 2 (the include flag) hidden while the Areas or Peaks sheet is printed.
class IncludeFlagHidden {
 public:
  // The sheet is noted at construction, so the destructor shows the column again on that sheet
  // even if another has been selected meanwhile.
  explicit IncludeFlagHidden(sheet::Book& book) : book_(book), sheet_(book.sheet()) {
    if (applies()) book_.setColHidden(2, true);
  }
  ~IncludeFlagHidden() {
    if (applies()) {
      SheetSelected selected(book_, sheet_);
      book_.setColHidden(2, false);
    }
  }

 private:
  bool applies() const { return sheet_ == kAreasSheet || sheet_ == kPeaksSheet; }
  sheet::Book& book_;
  int sheet_;
};

}  // namespace

ComptblObject::ComptblObject()
    : bookObject_(com::make<sheet::BookObject>()), book_(bookObject_->book()), editing_(*this) {
  // The sheets must exist before a layout is laid, as the layout skips rows whose sheet the book
  // does not have.
  book_.setNumSheets(3);
  compositionTables().enter(peer_);
  editing_.connect();
  // Without a QApplication no widget can be created; the table then works as an automation object
  // with a book but no window.
  if (QApplication::instance()) {
    window_ = std::make_unique<ComptblWindow>(*this, book_);
    hostWindow({window_.get(), nullptr, nullptr, nullptr});
  }
}

ComptblObject::~ComptblObject() {
  // Cut the viewer link first, so that no event reaches a table being torn down. The guard is
  // there because an exception must not leave a destructor.
  ui::runGuarded([&] { setCdoc(nullptr); });
  compositionTables().leave(peer_);
  // The book is a counted object that a client may still hold through comptbl(). Its callbacks
  // point into editing_, so they have to go before this object does.
  book_.events() = {};
  unhostWindow();
}

// Links.

com::ComPtr<IDispatch> ComptblObject::cdoc() { return viewer_.control(); }

void ComptblObject::setCdoc(IDispatch* newVal) {
  // The old link is taken down in full before the new viewer is stored: first the subscription,
  // then the sink's pointer, then the sink. Passing null stops after that and merely unlinks.
  viewerAdvice_.end();
  if (viewerSink_) viewerSink_->unlink();
  viewerSink_.reset();
  viewer_.set(newVal);
  if (!newVal) return;
  // A viewer without connection points stays linked for direct calls but sends no events, so its
  // changes show after an explicit rebuild or redraw.
  if (!com::ComPtr<IDispatch>(newVal).query<IConnectionPointContainer>()) return;
  viewerSink_ = com::make<ComptblViewerSink>(this);
  viewerAdvice_ = com::EventAdvice(newVal, DIID___ViewCtl, static_cast<__ViewCtl*>(viewerSink_.get()));
}

com::ComPtr<IDispatch> ComptblObject::oProgramdb() { return programdb_; }

void ComptblObject::setOProgramdb(IDispatch* newVal) {
  programdb_ = newVal;
  database_ = newVal ? dao::databaseOf(newVal) : nullptr;
}

void ComptblObject::setProgramdb(const VARIANT& newVal) {
  IUnknown* object = objectIn(&newVal);
  // An argument holding no object and an object without IDispatch raise different errors, and both
  // do so before the current database is replaced.
  if (!object) vb::raise(vb::kObjectNotSet);
  com::ComPtr<IDispatch> database = com::ComPtr<IUnknown>(object).query<IDispatch>();
  if (!database) vb::raise(vb::kTypeMismatch);
  setOProgramdb(database.get());
  // read throws when the layout table is empty; layout_ then keeps its earlier content, although
  // the new database is already in place.
  layout_ = ColumnLayout::read(*database_);
  layout_.lay(book_);
  book_.setSheet(kAreasSheet);
  book_.setSheetName(kAreasSheet, "Areas");
  book_.setSheetName(kPeaksSheet, "Peaks");
  book_.setSheetName(kCompositionSheet, "Composition");
}

com::ComPtr<IDispatch> ComptblObject::comptbl() {
  return com::ComPtr<IDispatch>(static_cast<IF1Book*>(bookObject_.get()));
}

SHORT ComptblObject::pagenum() { return static_cast<SHORT>(book_.sheet()); }

void ComptblObject::setPagenum(SHORT newVal) { book_.setSheet(newVal); }

// Events of the viewer.

void ComptblObject::addAreaPeak(IPeak* pk) {
  // A null peak adds nothing, but the sheet is redrawn all the same.
  if (pk) lists_.areas.emplace_back(pk);
  redraw(kAreasSheet);
}

void ComptblObject::compGroupAdded(ICompositionGroup* cg) {
  if (cg) lists_.groups.emplace_back(cg);
  redraw(kPeaksSheet);
}

void ComptblObject::areasRemoved() { lists_.areas.clear(); }

void ComptblObject::compsRemoved() {
  lists_.groups.clear();
  redraw(kPeaksSheet);
}

void ComptblObject::spectrumChanged(ISpectrumDataset* nspec) {
  // Without a new spectrum the lists are kept and the sheets are redrawn from them.
  if (!nspec) return redrawAll();
  com::ComPtr<IEDoc> doc = getObject(nspec, &ISpectrumDataset::get_Parent);
  spectrumListChanged(doc.get(), nspec);
}

void ComptblObject::spectrumListChanged(IEDoc* doc, ISpectrumDataset* curspec) {
  // Without a document nothing is touched: the lists, the shift text and the sheets stay as they
  // were.
  if (!doc) return;
  document_ = doc;
  // Held across the refill and the three redraws, so that a selection event in between does not
  // look up rows in half-filled lists.
  ScopedFlag redrawing(redrawing_);
  lists_.areas.clear();
  lists_.groups.clear();
  lists_.peakRows.clear();
  // With a document but no current spectrum the lists stay empty, while the Composition sheet
  // still shows the whole document.
  if (curspec) {
    setShiftText(vb::CStr(get(curspec, &ISpectrumDataset::get_BEShift)));
    auto groups = getObject(curspec, &ISpectrumDataset::get_CompositionGroups);
    for (LONG g = 1; g <= countOf(groups.get()); ++g) {
      auto group = itemOf<ICompositionGroup>(groups.get(), g);
      // Fitted groups are kept whole for the Peaks sheet, and the peaks of unfitted ones become
      // single areas. One fitted group of three peaks and one unfitted group of two give one entry
      // in groups and two in areas.
      if (flag(get(group.get(), &ICompositionGroup::get_WasFitted))) {
        lists_.groups.push_back(group);
        continue;
      }
      auto peaks = getObject(group.get(), &ICompositionGroup::get_Peaks);
      for (LONG i = 1; i <= countOf(peaks.get()); ++i) lists_.areas.push_back(itemOf<IPeak>(peaks.get(), i));
    }
  }
  redraw(kAreasSheet);
  redraw(kPeaksSheet);
  redraw(kCompositionSheet);
}

void ComptblObject::cDoc_SpectumListChanged(IEDoc** cdoc, ISpectrumDataset** curspec, SHORT*) {
  spectrumListChanged(cdoc ? *cdoc : nullptr, curspec ? *curspec : nullptr);
}

void ComptblObject::rebuildFromViewer() {
  // Without a viewer the lists and sheets keep their present content, so callers need not test for
  // one.
  if (!viewer_) return;
  spectrumListChanged(viewer_.document().get(), viewer_.currentSpectrum().get());
}

// Rebuilds.

RowContext ComptblObject::rowContext() { return {book_, layout_, references_, viewer_.scofield()}; }

void ComptblObject::redraw(int sheet) {
  // The selections a rebuild makes are no user's.
  ScopedFlag redrawing(redrawing_);
  RowContext context = rowContext();
  if (sheet == kAreasSheet) {
    // The sheet answers a shift if it has one from its last area; otherwise the shift box keeps
    // its text.
    if (auto shift = AreasSheet(context).redraw(lists_.areas)) setShiftText(*shift);
  } else if (sheet == kPeaksSheet) {
    PeaksSheet(context).redraw(lists_);
  } else {
    // The linked viewer's document takes precedence; document_, remembered from the last change of
    // spectrum, serves when no viewer is linked.
    CompositionSheet(context).redraw(viewer_ ? viewer_.document().get() : document_.get());
  }
}

void ComptblObject::redrawAll() {
  ScopedFlag redrawing(redrawing_);
  redraw(kAreasSheet);
  redraw(kCompositionSheet);
  redraw(kPeaksSheet);
}

com::Variant ComptblObject::redrawAreas() {
  redraw(kAreasSheet);
  return {};
}

com::Variant ComptblObject::redrawPeaks() {
  redraw(kPeaksSheet);
  return {};
}

void ComptblObject::redrawComposit() { redraw(kCompositionSheet); }

void ComptblObject::redrawComptable() { redrawAll(); }

void ComptblObject::recalAreas() {
  // The context is built for each call, so the rows see the viewer's present line table and not an
  // earlier one.
  RowContext context = rowContext();
  AreasSheet(context).recalc(lists_.areas);
}

void ComptblObject::resortAreas() {
  RowContext context = rowContext();
  AreasSheet(context).resort(lists_.areas);
}

com::Variant ComptblObject::checkChemIDBoundries() {
  editing_.CheckChemIDBoundries();
  return {};
}

// The formula generators.

com::Bstr ComptblObject::cellAddr(SHORT* R, SHORT* Col) { return com::Bstr(comptbl::CellAddr(*R, *Col)); }

com::Bstr ComptblObject::celladdrAbs_(SHORT* R, SHORT* Col) { return com::Bstr(comptbl::celladdrAbs(*R, *Col)); }

// The arguments arrive by reference, as Visual Basic passes them, and are read at once, so each
// must point to a value. The other generators here follow the same pattern.
com::Bstr ComptblObject::scannedNormAreaFormula(SHORT* Row, SHORT* colArea, SHORT* colScofield, SHORT* colDbe,
                                                SHORT* colDwell, SHORT* colDetWidth, SHORT* colNScans, SHORT* colBe,
                                                SHORT* colShift, SHORT* colexp) {
  return com::Bstr(comptbl::ScannedNormAreaFormula(*Row, *colArea, *colScofield, *colDbe, *colDwell, *colDetWidth,
                                                   *colNScans, *colBe, *colShift, *colexp));
}

com::Bstr ComptblObject::generateNormAreaFormula(SHORT* Row, SHORT* colArea, SHORT* colDbe, SHORT* colDwell,
                                                 SHORT* colDetWidth, SHORT* colNScans, SHORT* colsen) {
  return com::Bstr(
      comptbl::GenerateNormAreaFormula(*Row, *colArea, *colDbe, *colDwell, *colDetWidth, *colNScans, *colsen));
}

com::Bstr ComptblObject::generateSenFormula(SHORT* Row, SHORT* colCrossSec, SHORT* colSrcEnergy, SHORT* coladjbe,
                                            SHORT* colexp) {
  return com::Bstr(comptbl::GenerateSenFormula(*Row, *colCrossSec, *colSrcEnergy, *coladjbe, *colexp));
}

com::Bstr ComptblObject::generateUnscannedNormAreaFormula(SHORT* Row, SHORT* colArea, SHORT* colScofield,
                                                          SHORT* colAccumTime, SHORT* colBe, SHORT* colShift,
                                                          SHORT* colexp) {
  return com::Bstr(comptbl::GenerateUnscannedNormAreaFormula(*Row, *colArea, *colScofield, *colAccumTime, *colBe,
                                                             *colShift, *colexp));
}

// The last argument names the range of normalised areas to compare with; the Composition sheet,
// for instance, uses "Composite".
com::Bstr ComptblObject::generateAtomPctFormula_(SHORT* Row, SHORT* colNormArea, BSTR* refNormAreaCol) {
  return com::Bstr(comptbl::generateAtomPctFormula(*Row, *colNormArea, std::string(com::view(*refNormAreaCol))));
}

com::Bstr ComptblObject::generateGrpPctFormula_(SHORT* Row, SHORT* colNormArea, BSTR* refNormAreaCol) {
  return com::Bstr(comptbl::generateGrpPctFormula(*Row, *colNormArea, std::string(com::view(*refNormAreaCol))));
}

// Commands.

void ComptblObject::setShiftText(const std::string& text) {
  // The text is kept here as well as in the box, so that the shift is available without a window.
  shiftText_ = text;
  if (window_) window_->shiftBox()->setText(QString::fromStdString(text));
}

void ComptblObject::saveLayout() {
  // Stores the widths of the active sheet alone; without a database the command does nothing.
  if (database_) ColumnLayout::saveWidths(*database_, book_);
}

void ComptblObject::printPreview() {
  if (database_) {
    auto settings = database_->OpenRecordset("qrytblprinter");
    sheet::PrintSettings& print = book_.printSettings();
    print.headings = false;
    print.header.clear();
    print.gridLines = false;
    // If the query has no row, the settings not assigned above keep their present values.
    if (!settings->Eof()) {
      print.landscape = settings->Fields("portrait")->Value().changedTo(VT_BOOL).toBool();
      print.scale = settings->Fields("Scale")->Value().changedTo(VT_I4).toLong();
      print.leftMargin = settings->Fields("leftmargin")->Value().changedTo(VT_R8).toDouble();
      print.rightMargin = settings->Fields("RightMargin")->Value().changedTo(VT_R8).toDouble();
      print.fitToPage = settings->Fields("fittopage")->Value().changedTo(VT_BOOL).toBool();
    }
    settings->Close();
  }
  // Must live until the modal preview has closed: the preview draws from the book, and the
  // destructor brings the column back.
  IncludeFlagHidden hidden(book_);
  // Lets pending events, such as repaints after hiding the column, run before the preview is
  // built.
  QApplication::processEvents();
  sheet::SheetPrintPreview preview(book_, QString::fromStdString(book_.sheetName(book_.sheet())));
  ui::showModal(preview);
}

void ComptblObject::printSetup() { ui::printService().setUp(); }

void ComptblObject::saveAs() {
  const auto path =
      ui::dialogs().saveFile({"Vorn Save As Dialog", "Excel workbook (*.xlsx)|*.xlsx", "xlsx", {}, {}, false, true});
  // No path means the user cancelled, and nothing is written.
  if (!path) return;
  try {
    sheet::writeEx(book_, *path, sheet::FileType::Xlsx);
  } catch (const sheet::BookError& error) {
    ui::msgBox(std::string("The composition table could not be saved: ") + error.what(), ui::vbCritical);
  }
}

}  // namespace viewer::comptbl
