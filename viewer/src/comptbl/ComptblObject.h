#pragma once
// The composition table control: a book of three sheets (Areas, Peaks, Composition) that
// follows the linked viewer's events and rebuilds the sheets on each of them. Hosts reach the
// book only through `Comptbl`.
#include <memory>
#include <string>

#include "CellEditing.h"
#include "ColumnLayout.h"
#include "LinkedViewer.h"
#include "RowContext.h"
#include "SheetFrame.h"
#include "TableLists.h"
#include "ViewerPeers.h"
#include "com/ClassInfo.h"
#include "com/Com.h"
#include "com/EventAdvice.h"
#include "interfaces/VornViewer.h"
#include "sheet/BookObject.h"
#include "ui/HostedControls.h"

namespace dao {
class Database;
}

namespace viewer::comptbl {

class ComptblWindow;
class ComptblViewerSink;

class ComptblObject
    : public com::Object<_ComptblImpl<ComptblObject>, com::SupportsErrorInfo<_Comptbl>,
                         com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::Comptbl>, ui::HostedControl> {
 public:
  TARNEX_DECL__COMPTBL

  ComptblObject();
  ~ComptblObject() override;

  // Handlers of the linked viewer's events.
  void addAreaPeak(IPeak* pk);
  void compGroupAdded(ICompositionGroup* cg);
  void areasRemoved();
  void compsRemoved();
  void spectrumChanged(ISpectrumDataset* nspec);
  void spectrumListChanged(IEDoc* doc, ISpectrumDataset* curspec);

  // What the editing and the commands work on.
  sheet::Book& book() { return book_; }
  TableLists& lists() { return lists_; }
  LinkedViewer& viewer() { return viewer_; }
  ComptblWindow* window() const { return window_.get(); }
  bool redrawing() const { return redrawing_; }
  // Rebuilds the lists and sheets from the viewer's current spectrum.
  void rebuildFromViewer();
  // The column widths of the shown sheet into its layout rows.
  void saveLayout();
  void printPreview();
  void printSetup();
  void saveAs();
  CellEditing& editing() { return editing_; }
  // The shift box's text; set shows it in the box, take keeps what the user typed there.
  const std::string& shiftText() const { return shiftText_; }
  void setShiftText(const std::string& text);
  void takeShiftText(std::string text) { shiftText_ = std::move(text); }

 private:
  void redraw(int sheet);
  void redrawAll();
  RowContext rowContext();

  // The table as the viewer library reaches the last one made.
  class Peer : public CompositionTablePeer {
   public:
    explicit Peer(ComptblObject& table) : table_(table) {}
    void LinkViewer(_ViewCtl* viewer) override { table_.setCdoc(viewer); }
    void RedrawComptable() override { table_.redrawComptable(); }
    void setPagenum(SHORT sheet) override { table_.setPagenum(sheet); }

   private:
    ComptblObject& table_;
  };

  Peer peer_{*this};
  com::ComPtr<sheet::BookObject> bookObject_;
  sheet::Book& book_;
  std::unique_ptr<ComptblWindow> window_;
  CellEditing editing_;
  ColumnLayout layout_;
  References references_;
  TableLists lists_;
  LinkedViewer viewer_;
  com::ComPtr<ComptblViewerSink> viewerSink_;
  com::EventAdvice viewerAdvice_;
  com::ComPtr<IDispatch> programdb_;
  std::shared_ptr<dao::Database> database_;
  // The document last handed in, for a table that follows no viewer.
  com::ComPtr<IEDoc> document_;
  std::string shiftText_;
  bool redrawing_ = false;
};

}  // namespace viewer::comptbl
