#pragma once
// The document control: the names of the linked viewer's document, a panel of region
// parameters and the scan list of its spectra; it creates, loads, saves and deletes
// documents through the serializer and the project database's stored queries.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DocCtlWindow.h"
#include "ViewerPeers.h"
#include "com/ClassInfo.h"
#include "com/Com.h"
#include "com/EventAdvice.h"
#include "com/ConnectionPoint.h"
#include "com/Implement.h"
#include "grid/Sheet.h"
#include "interfaces/Serdalon.h"
#include "interfaces/TeeChart.h"
#include "interfaces/VornViewer.h"
#include "ui/HostedControls.h"

namespace dao {
class Database;
}

namespace viewer {

class DocViewerSink;
class SerializerSink;

// True while a scan list is being filled; the check-box handling waits for it.
bool& ScanListFilling();

class DocCtlObject : public com::Object<_DocCtlImpl<DocCtlObject>, com::SupportsErrorInfo<_DocCtl>,
                                        com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::DocCtl>,
                                        com::ConnectionPointContainer, ui::HostedControl>,
                     public DocumentControlPeer {
 public:
  TARNEX_DECL__DOCCTL

  DocCtlObject();
  ~DocCtlObject() override;

  // Towards the viewer library.
  void LinkViewer(_ViewCtl* viewer) override;
  void RemoveScanItem(ISpectrumDataset* spec) override;
  bool SaveAnalysis(IEDoc* doc) override;

  DocCtlWindow* window() const { return window_.get(); }
  bool projNameEdited() const { return ProjNameEdited; }
  bool expNameEdited() const { return ExpNameEdited; }
  ui::grid::Sheet& scanlist() { return sheet_; }

  // Handlers of the linked viewer's events.
  void CDoc_SpectumListChanged(IEDoc* scdoc);
  void CDoc_SpectrumChanged(ISpectrumDataset* nspec);
  void cdoc_DPTrack(SHORT cycle, const std::string& element);

  // The serializer's questions during a save.
  void OnOverwrite(IEDoc* doc, VARIANT_BOOL* overwrite);
  void OnUpdate(IDispatch* db, VARIANT_BOOL* abort);

  // The save of the current experiment inside an open database's transaction.
  void saveInPlace(const std::shared_ptr<dao::Database>& database, const std::string& deleteQuery,
                   const std::string& project, const std::string& experiment);

 private:
  // Viewer access.
  com::ComPtr<IEDoc> document() const;
  com::ComPtr<ISpectrumDataset> currentSpectrum() const;
  bool viewerScanning() const;
  com::ComPtr<ISpectrumDataset> dataset(long n) const;
  // Makes the spectrum the viewer's current one, with the depth-profile cycle, group and
  // element it stands for (0, 0, "" for a plain spectrum).
  void showInViewer(SHORT cycle, LONG group, const std::string& element, ISpectrumDataset* spec);
  void enableDepthList(bool enabled);
  bool viewerDocDirty() const;
  void saveViewerDocInPlace();
  com::ComPtr<ITChart> chart() const;
  void repaintChart();
  void linkHostViewer();
  void raiseDocStatus(const std::string& text);

  // Boxes.
  void projectBoxChanged();
  void experimentBoxChanged();
  void writeProject(const std::string& text);
  void writeExperiment(const std::string& text);
  std::string projectText() const;
  std::string experimentText() const;

  // Scan list.
  void setUpSheet();
  void connectSheet();
  void SelectScanRow(long column, long row);
  void SelectScanRowOnce(long row);
  SHORT ShowElementCycle(LONG group, const std::string& element, bool show, std::optional<SHORT> cycle,
                         std::optional<bool> keep);
  SHORT GroupMaxCycle(LONG group) const;
  void Scanlist_ButtonClicked(long column, long row);
  void Scanlist_Change(long column, long row);
  void Scanlist_LeaveCell(long column, long row, long newColumn, long newRow);
  void deleteKey();
  void spaceKey(SHORT& keycode);
  void cycleKey(SHORT& keycode, SHORT shift);
  SHORT Toggle_DP_Branching(long first, long count, long groupRow, long expand);
  void hideElementFromChart(LONG group, const std::string& element);
  long groupRowOf(long row) const;
  long highlightedRow() const;
  void highlightRow(long row);

  // Persistence.
  bool AskSaveChanges();
  void AddDepthProfileAreas(IEDoc* doc);
  std::string NextAnalysisName(_MdbRawDataUnit* rawUnit);
  LONG saveAnalysis(bool saveAs, com::ComPtr<IEDoc> doc);
  void CopySavedExperiment(dao::Database& database, LONG id, const std::string& project, const std::string& experiment,
                           const std::string& comment, LONG& copyId);
  void killSavedScripts(const std::string& docpath, const std::string& query, const std::string& project,
                        const std::optional<std::string>& experiment);
  std::string docProjectName(IEDoc* doc) const;

  com::ConnectionPoint* events_;
  ui::grid::Sheet sheet_;
  std::unique_ptr<DocCtlWindow> window_;

  com::ComPtr<_ViewCtl> cdoc_;
  // The document of the viewer's list event while it runs.
  com::ComPtr<IEDoc> listDocument_;
  com::ComPtr<DocViewerSink> viewerSink_;
  com::EventAdvice viewerAdvice_;
  com::ComPtr<IDispatch> miParent_;
  com::ComPtr<IEDoc> cdocin_;
  com::ComPtr<_EDocSerializer2> m_ser;
  std::string docMode_;
  std::string defaultDataDir_;
  std::string lastRunDateTxt_;
  bool showIn_ = false;

  bool SettingProjName = false;
  bool SettingExpName = false;
  bool ProjNameEdited = false;
  bool ExpNameEdited = false;
  bool SelectingSpectrum = false;
  bool InRowClick = false;
  bool FollowGuard = false;
};

}  // namespace viewer
