#pragma once
// Carries out the spectrum tools for the tool modes: adds or subtracts two spectra, integrates,
// differentiates or smooths the current one, subtracts its X-ray satellites (each a new
// spectrum placed in the document as the current one) or subtracts the background of a marked
// range in place. The tool's settings are read from the tool parameters panel when it runs.
#include <QMetaObject>
#include <memory>
#include <string>
#include <vector>

#include "ViewerLink.h"
#include "com/Com.h"
#include "interfaces/VornViewer.h"

namespace chart {
class Chart;
class ChartCanvas;
}  // namespace chart

namespace viewer {

class SettingsSnapshots;

// One alignment marker; all empty when made.
struct AlignMarker {
  com::ComPtr<ISpectrumDataset> Spec;
  double TrackDataX = 0;
  double x0 = 0;
  double X1 = 0;
  double y0 = 0;
  double Y1 = 0;
  double Be = 0;
  double cnts = 0;
  bool Visible = false;
  bool AlreadyInit = false;
  bool Moving = false;
};

class ToolKit {
 public:
  ToolKit();
  ~ToolKit();
  ToolKit(const ToolKit&) = delete;
  ToolKit& operator=(const ToolKit&) = delete;

  const std::string& Gmode() const { return gmode_; }
  void setGmode(std::string code) { gmode_ = std::move(code); }
  // Kept without keeping the viewer alive: the viewer owns its modes, which own their kits.
  void setViewctl(_ViewCtl* viewer);
  // The chart; the markers are drawn after each of its draws.
  void setChartObj(std::shared_ptr<chart::Chart> chart);
  IEDoc* SpecDoc() const { return specDoc_.get(); }
  void setSpecDoc(IEDoc* doc) { specDoc_ = doc; }
  _Dlink* Datalink() const { return datalink_.get(); }
  void setDatalink(_Dlink* link) { datalink_ = link; }
  IDispatch* PopDualMode() const { return popDualMode_.get(); }
  // The alignment pop-up menu; its items run the alignment commands.
  void setPopDualMode(IDispatch* menu);
  ISpectrumDataset* PrimarySpec() const { return primarySpec_.get(); }
  void setPrimarySpec(ISpectrumDataset* spec) { primarySpec_ = spec; }
  ISpectrumDataset* SecondarySpec() const { return secondarySpec_.get(); }
  void setSecondarySpec(ISpectrumDataset* spec) { secondarySpec_ = spec; }
  AlignMarker& PriMarker() { return *priMarker_; }
  AlignMarker& SecMarker() { return *secMarker_; }
  AlignMarker& YMarker() { return *yMarker_; }
  bool InAlignment() const { return inAlignment_; }
  bool MouseBttnDown() const { return mouseBttnDown_; }
  bool OverPriMarker() const { return overPri_; }
  bool OverSecMarker() const { return overSec_; }
  bool OverYMarker() const { return overY_; }
  bool SpectraHidden() const { return spectraHidden_; }

  // The one spectrum ticked in the scan list becomes the primary, the viewer's current one the
  // secondary; false when none or two are ticked or either cannot be chosen.
  bool EstablishPriSec(SHORT numSpecs);
  bool SetPrimary(SHORT index);
  bool SetSecondary(SHORT index);

  // Markers: drawn after every chart draw, hit on their last drawn place.
  void drawMarkers(chart::ChartCanvas& canvas);
  bool DrawMarker(AlignMarker& marker, LONG colour, double upper, double lower, chart::ChartCanvas& canvas);
  bool SetMarkerPos(AlignMarker& marker, double upper, double lower, SHORT seriesIndex);
  // The marker under the pixel, the primary first, or null.
  AlignMarker* IsOverMarker(int x, int y);
  // "1" or "0" for the primary, secondary and Y marker.
  bool SetMarkerState(const std::string& state);
  bool SetMarkerMoveState(const std::string& state);

  // The display settings of every spectrum of the document, taken (save) or given back.
  bool SaveRestoreSettings(IEDoc* doc, bool save);
  // Where the settings are kept; a mode hands its own so that they outlive a kit.
  void setSnapshots(std::shared_ptr<SettingsSnapshots> snapshots) { snapshots_ = std::move(snapshots); }
  // Hides the markers, removes "Regn0" and gives the settings back.
  bool Undo();

  // Alignment commands: 5 two points, 6 shift, 7 offset, 8 scale by the markers.
  void GrossAlign(int shiftType);
  // GrossAlign for a key, button or menu item: a failure is shown, the secondary as it was.
  void grossAlignCommand(int shiftType) noexcept;
  bool Nudge(SHORT shift, SHORT keycode);
  bool DisplaySpectra();
  bool CenterMarkers();
  void menuItemClicked(int index) noexcept;
  bool Anchored();
  bool SimiliarSpecs(ISpectrumDataset* first, ISpectrumDataset* second);
  com::ComPtr<ISpectrumDataset> ResampleSecondary(ISpectrumDataset* primary, ISpectrumDataset* secondary);
  // The BE-shift box's text checked; true cancels (the focus stays in the box).
  bool BeshiftboxValidate(const std::string& text);

  // Runs the operation that Gmode names, exactly as written; any other code does nothing.
  // Errors of adding and subtracting reach the caller.
  void Execute();
  // Execute for a command of the operator ("&Do It"): an error that reaches it is shown.
  void executeCommand() noexcept;

  // Pointer events for the markers; each answers whether the kit took the event.
  bool CheckForDrag(int button);
  bool UpdateMarkers(int x, int y, double xVal, double yVal);
  bool ResetMarkers(int button);
  void Keydown(SHORT& keycode, SHORT& shift);

  // The first dataset of the document whose region is `name`, letter case counting, or null.
  com::ComPtr<ISpectrumDataset> RegionExists(const std::string& name);
  // The dataset's position (from 1) in the document, 0 when it is not there.
  SHORT GetSpectrumIndex(ISpectrumDataset* dataset);
  bool Assign_Resultant_Properties(ISpectrumDataset* result, ISpectrumDataset* source, const std::string& name);
  // False for a group of a monochromatised source.
  bool GetFilterSpecification(IXRaySatelliteGroup* group);
  // The group's filter mode and the transmission line through (first satellite, nearPk) and
  // (last satellite, farPk), rounded to `digits` places; false after a message.
  bool UpdateFilterSpecification(IXRaySatelliteGroup* group, double nearPk, double farPk, bool filterOn, LONG digits);
  // Whether a point of the dataset is 0.
  bool TouchingZero(ISpectrumDataset* dataset);

 private:
  // What placing a result needs: its source, the settings read when the operation started
  // and the tool's texts.
  struct Placing {
    com::ComPtr<ISpectrumDataset> source;
    std::string sourceRegion;
    const char* suffix;
    const char* overwriteText;
    std::string regName;
    SHORT oldName = 0;
    SHORT removeOrig = 0;
    com::ComPtr<ISpectrumDataset> secondary = nullptr;
    SHORT removeSec = 0;
  };
  // The source's region and the result settings of the panel, read now.
  static Placing placingOf(com::ComPtr<ISpectrumDataset> source, const char* suffix, const char* overwriteText);
  void AddSubtractSpectra(const std::string& code);
  void IntegrateDifferentiateSpectrum(const std::string& code);
  void SmoothSpectrum();
  void SatelliteSubtract();
  void SubtractBackground();
  // Names the result, asks before it replaces a spectrum of that region, takes the sources
  // off and places the result as the current spectrum; false when the operator said No.
  bool placeResult(ISpectrumDataset* result, const Placing& placing);
  com::ComPtr<_ViewCtl> viewer() const;
  com::ComPtr<ISpectrumDataset> currentSpectrum() const;
  void detach(ISpectrumDataset* dataset);
  void repaint();
  // The marker put on its spectrum's chart series, when it has one.
  void placeOnSeries(AlignMarker& marker, double upper, double lower);
  void setZoom(bool on);
  // The secondary's series rebuilt and the viewer told that the list changed.
  void secondaryChanged();
  void bindPanelButtons();

  bool inAlignment_ = false;
  bool mouseBttnDown_ = false;
  bool overPri_ = false;
  bool overSec_ = false;
  bool overY_ = false;
  bool spectraHidden_ = false;
  std::string savedVisibility_;
  int afterDraw_ = 0;
  std::vector<QMetaObject::Connection> connections_;

  std::string gmode_;
  ViewerLink viewctl_;
  std::shared_ptr<chart::Chart> chart_;
  com::ComPtr<IEDoc> specDoc_;
  com::ComPtr<_Dlink> datalink_;
  com::ComPtr<IDispatch> popDualMode_;
  com::ComPtr<ISpectrumDataset> primarySpec_;
  com::ComPtr<ISpectrumDataset> secondarySpec_;
  std::unique_ptr<AlignMarker> priMarker_;
  std::unique_ptr<AlignMarker> secMarker_;
  std::unique_ptr<AlignMarker> yMarker_;
  std::shared_ptr<SettingsSnapshots> snapshots_;
  com::ComPtr<IPeak> backgroundPeak_;
};

}  // namespace viewer
