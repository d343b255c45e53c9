#pragma once
// The spectrum viewer control: one document on a chart, its current spectrum, its spectrum
// list and the events its hosts follow.
#include <QObject>
#include <QSize>
#include <array>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "GraphSets.h"
#include "chart/Geometry.h"
#include "MarkerObject.h"
#include "Previewer.h"
#include "ProgramDatabase.h"
#include "TrackerObject.h"
#include "ViewModeLogic.h"
#include "ViewerLink.h"
#include "com/ClassInfo.h"
#include "com/Com.h"
#include "com/ConnectionPoint.h"
#include "com/Implement.h"
#include "interfaces/VornViewer.h"

namespace chart {
class Chart;
class ChartCanvas;
}  // namespace chart
namespace ui {
class KeyPreview;
class Tool;
}  // namespace ui
namespace dao {
class Database;
}

namespace viewer {

class GtextObject;
class MarkerObject;
class Surface;

class ViewCtlObject : public com::Object<_ViewCtlImpl<ViewCtlObject>, com::SupportsErrorInfo<_ViewCtl>,
                                         com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::ViewCtl>,
                                         com::ConnectionPointContainer> {
 public:
  TARNEX_DECL__VIEWCTL

  ViewCtlObject();
  ~ViewCtlObject() override;
  HRESULT FinalConstruct() override;

  // For the library's drawing objects.
  ViewerLink link() const { return self_; }
  const std::shared_ptr<chart::Chart>& sharedSpectrumChart() const { return graph1_; }
  chart::Chart& spectrumChart() { return *graph1_; }
  // The series counter's text, then the counter moves on.
  std::string nextSeriesName();
  // The window, when the process shows windows.
  Surface* surface() const { return surface_.get(); }
  ViewModeLogic& viewModeLogic() { return *viewModeLogic_; }
  const Previewer& previewer() const { return tp1_; }

  // The design-time properties: read when the host loads the control, written when it
  // keeps them. Reading opens the program database.
  using PropertyReader = std::function<com::Variant(std::string_view name, const com::Variant& fallback)>;
  using PropertyWriter = std::function<void(std::string_view name, const com::Variant& value)>;
  void readProperties(const PropertyReader& read);
  void writeProperties(const PropertyWriter& write) const;
  const ColourTable& colourTable() const { return colourTable_; }

  // Re-raises the tracker's report to the hosts.
  void raiseTrack(double energy, double counts);

  // The toolbar command of a tool of this control's toolbar.
  void toolClicked(ui::Tool& tool);
  // Measures one found peak as an area peak with its drawing; answers the new peak, or
  // empty when none was made. Given by the code that measures areas.
  using FoundAreaMeasure =
      std::function<com::Variant(IPeakDescriptor* descriptor, ISpectrumDataset* spec, LONG bgtype, IDispatch* chart)>;
  void setFoundAreaMeasure(FoundAreaMeasure measure) { foundArea_ = std::move(measure); }
  const std::shared_ptr<chart::Chart>& sharedDepthChart() const { return depthChart_; }
  // The depth-profile curves: one per element, in the order the elements first occur.
  struct DepthCurve {
    std::string elname;
    std::size_t series;
  };
  const std::vector<DepthCurve>& dpCol() const { return dpCol_; }
  // The in-place save into an open database, inside the caller's transaction; the recovery
  // file is the caller's to delete once the save is committed.
  void saveCDocInto(const std::shared_ptr<dao::Database>& database, bool onlyCurrent);
  void deleteRecoveryFileAfterSave();

  // Takes the document off the chart and lets it go.
  void unhookDocFromChart();

  // A new text binding of the annotation, drawn on this control's chart and placed on spec.
  com::ComPtr<GtextObject> bindAnnotation(IAnnotation* annot, const VARIANT& parent, ISpectrumDataset* spec);

  // A found peak measured as an area of spec with its series and label on the chart: the new
  // peak, or empty (after a message) when the area cannot be made.
  com::Variant addFoundArea(IPeakDescriptor* descriptor, ISpectrumDataset* spec, LONG bgtype,
                            const std::shared_ptr<chart::Chart>& chart);

 private:
  void startUp();
  // Writes the recovery file of the spectrum: the stored database path, its ID and its counts.
  void writeRecoveryOf(ISpectrumDataset& spectrum) const;
  // Follows the events of the chart the control works on.
  void followChart(std::shared_ptr<chart::Chart> chart, com::ComPtr<IDispatch> object);
  void unfollowChart();
  void linkPeers();
  // Removal: the dataset before (else after) one in the document, or null; detaching makes
  // that neighbour current when the dataset was.
  com::ComPtr<ISpectrumDataset> neighbourOf(ISpectrumDataset* dataset);
  void detachDataset(ISpectrumDataset* dataset);
  // Shifts: the other datasets of the current one's raw data unit; the redraw of the
  // current one; the element identification window following the shift.
  std::vector<com::ComPtr<ISpectrumDataset>> sameRawDataUnit();
  void redrawCurrent();
  void followShift(double shift, bool showAlways);
  // The zoom tool's command: zoom mode, then the layout.
  void zoomToolClicked();
  // Toolbar commands.
  ui::Tool* toolOf(const char* band, const char* name) const;
  bool toolChecked(const char* band, const char* name) const;
  void setViewMode(const std::string& code);
  // The mode dispatcher with the toolbar, the chart, the spectrum tools' menu and this control,
  // in zoom mode, and the keys the control receives.
  void startViewModes();
  void relayOut();
  void toolkitClicked(ui::Tool& tool);
  void openColourDialog();
  void showDepth(bool depth);
  void toggleCharts();
  void markersClicked();
  void copyPicture();
  void printPicture();
  void zoomToggle();
  void autoFind();
  void closeToolkit();
  void docTextChanged(ui::Tool& tool);
  const std::shared_ptr<chart::Chart>& shownChart();
  QSize pictureSize() const;
  // Pointer events of the charts.
  void followOwnCharts();
  void beforeDraw();
  void seriesClicked(std::size_t index);
  void spectrumMouseUp(int button, int x, int y);
  void showDepthPopup(int x, int y);
  void depthPopupChosen(int index);
  void popMenuChosen(int index);
  // Depth profiles.
  void trackDepth(int x);
  void depthDrawn(chart::ChartCanvas& canvas);
  void depthSeriesClicked(std::size_t index);
  std::vector<com::ComPtr<ISpectrumDataset>> datasets() const;
  void raiseDPTrack(SHORT cycle, const std::string& element);
  bool createDocument(VARIANT* db, const VARIANT& docName);
  // Asks whether to save a changed document; Yes saves it.
  void askToSaveOnExit();
  // After an experiment's deletion: the document released, no current spectrum.
  void afterExperimentDeleted();
  // Binds the dataset's annotations, groups, peaks and peak annotations that have no binding.
  void bindUnboundOverlays(ISpectrumDataset* dataset);
  // Binds a document just installed and shows each dataset as it is stored.
  void showLoadedDocument();
  void raiseSpectrumChanged(ISpectrumDataset* before, ISpectrumDataset* after);
  void raiseListChanged(ISpectrumDataset* current, SHORT cycle, bool writeBackCycle);
  com::ComPtr<IPropertyList> docProperties() const;
  void markDatasetsDirty();
  com::ComPtr<IDispatch> bindingOfCurrent() const;

  std::shared_ptr<ViewCtlObject*> self_;
  com::ConnectionPoint* events_;
  std::shared_ptr<chart::Chart> graph1_;
  std::shared_ptr<chart::Chart> depthChart_;
  std::unique_ptr<Surface> surface_;
  long windowHandle_ = 0;
  std::shared_ptr<chart::Chart> gsControl_;
  com::ComPtr<IDispatch> gsControlObject_;
  std::function<void()> unfollowChart_;
  com::ComPtr<IDispatch> popMenu_;
  QMetaObject::Connection popMenuChosen_;
  com::ComPtr<IDispatch> pop1_, dpPop_, setSpecs_;
  Previewer tp1_;
  GraphSets graphSets_;

  com::ComPtr<ViewModeLogic> viewModeLogic_;
  std::unique_ptr<ui::KeyPreview> keys_;
  com::ComPtr<TrackerObject> tracker_;
  com::ComPtr<MarkerObject> scanMarker_;
  com::ComPtr<MarkerObject> lineMarker_;
  bool scanning_ = false;
  std::string keptUser_;

  com::ComPtr<IDataReductionEngine> dEng_;
  com::ComPtr<IDispatch> ws_;
  com::Variant scofield_;
  ColourTable colourTable_{};
  bool inNewDoc_ = false;

  com::ComPtr<IEDoc> cdoc_;
  com::ComPtr<ISpectrumDataset> current_;
  com::ComPtr<IDispatch> parent_;
  com::Variant docPrefix_{""};
  std::string storedDbPath_;
  std::string keptProject_;
  std::string gmode_ = "Z";
  std::int64_t seriesCounter_ = 0;
  SHORT symbol_ = 13;
  SHORT ccycle_ = 0;
  SHORT docLeft_ = 0;
  SHORT docTop_ = 0;
  bool docDirty_ = false;
  bool gShoIt_ = true;
  bool noHeader_ = false;
  bool defaultsSet_ = false;

  FoundAreaMeasure foundArea_;
  // The left axis's low end that the peak processing records for Zoom.
  double recordedYMin_ = 0;
  LONG cGrpID_ = 0;
  std::string gcElement_;
  std::vector<DepthCurve> dpCol_;
  // The depth chart's tracked point, drawn after each drawing; none before the first move.
  std::optional<chart::PointF> depthMark_;
  std::size_t depthMarkSeries_ = 0;
};

// The control of a link, or null; the link of a control of this library (null for none).
com::ComPtr<_ViewCtl> controlOf(const ViewerLink& link);
ViewerLink linkOf(_ViewCtl* control);

// The process-wide values of the library.
struct ViewerGlobals {
  std::string appDir;
  std::int16_t leftGrid = 0;
  std::int16_t bottomGrid = 0;
  std::int16_t hotspot = 8;
  bool elementMarks = true;
  std::shared_ptr<dao::Database> programDb;
  LineColours lineColours;
  // The zoom window the zoom toggle remembers: bottom maximum and minimum, left maximum and
  // minimum; all 0 until a zoomed view is left.
  std::array<double, 4> zoomWindow{};
  // The element-line marks being drawn and the end-mark set.
  com::ComPtr<IDispatch> ActiveDataMark;
  com::ComPtr<IDispatch> ActiveEndMark;
};
ViewerGlobals& globals();

}  // namespace viewer
