#pragma once
// Carries out the spectrum tools for the tool modes: adds or subtracts two spectra, integrates,
// differentiates or smooths the current one, subtracts its X-ray satellites (each a new
// spectrum placed in the document as the current one) or subtracts the background of a marked
// range in place. The tool's settings are read from the tool parameters panel when it runs.
#include <memory>
#include <string>

#include "ViewerLink.h"
#include "com/Com.h"
#include "interfaces/VornViewer.h"

namespace chart {
class Chart;
}

namespace viewer {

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
  void setChartObj(std::shared_ptr<chart::Chart> chart) { chart_ = std::move(chart); }
  IEDoc* SpecDoc() const { return specDoc_.get(); }
  void setSpecDoc(IEDoc* doc) { specDoc_ = doc; }
  _Dlink* Datalink() const { return datalink_.get(); }
  void setDatalink(_Dlink* link) { datalink_ = link; }
  IDispatch* PopDualMode() const { return popDualMode_.get(); }
  void setPopDualMode(IDispatch* menu) { popDualMode_ = menu; }
  ISpectrumDataset* PrimarySpec() const { return primarySpec_.get(); }
  void setPrimarySpec(ISpectrumDataset* spec) { primarySpec_ = spec; }
  ISpectrumDataset* SecondarySpec() const { return secondarySpec_.get(); }
  void setSecondarySpec(ISpectrumDataset* spec) { secondarySpec_ = spec; }
  AlignMarker& PriMarker() { return *priMarker_; }
  AlignMarker& SecMarker() { return *secMarker_; }
  AlignMarker& YMarker() { return *yMarker_; }

  // Runs the operation that Gmode names, exactly as written; any other code does nothing.
  // Errors of adding and subtracting reach the caller.
  void Execute();
  // Execute for a command of the operator ("&Do It"): an error that reaches it is shown.
  void executeCommand() noexcept;

  // The alignment markers take no pointer event and no key yet: each answers false.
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
  com::ComPtr<IPeak> backgroundPeak_;
};

}  // namespace viewer
