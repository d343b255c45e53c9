#pragma once
// "Element List" (frmElementList): identifies the element of a marked area or fitted peak from
// the viewer's line table, shows its chemical shift and the spectrum's BE shift, marks element
// lines on the chart, and measures the marked range of the mode that launched it.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ElementList.h"
#include "ToolWindow.h"
#include "ViewerLink.h"
#include "chart/Listeners.h"
#include "com/Com.h"
#include "interfaces/VornViewer.h"
#include "ui/Form.h"
#include "ui/OptionArray.h"

class QScrollArea;

namespace viewer {

class ElementListForm : public ui::Form, public ElementListWindow, public ToolWindow {
 public:
  static constexpr const char* kName = "frmElementList";
  static constexpr int kButtons = 41;

  ElementListForm();

  // The loaded list, or null.
  static ElementListForm* loaded();
  // The list, loaded when it is not.
  static ElementListForm& load();
  // The list shown beside the viewer's window, without waiting.
  static ElementListForm& showFor(_ViewCtl* viewer);

  // Attaches the list to the dataset and the viewer; nothing when either is missing.
  void Spectrum(ISpectrumDataset* ds, _ViewCtl* viewer, const std::string& modeType);
  com::ComPtr<ISpectrumDataset> Spec() const { return spec_; }
  void setSpec(ISpectrumDataset* ds);
  com::ComPtr<IPeak> pk() override { return pk_; }
  void setPk(IPeak* peak) override;
  double BeShift() const;
  void setBeShift(double shift) override;
  void ResetDialog() override;
  void ClearIDs() override;
  void ValidSpec();
  // The buttons of the table's lines whose window holds the shown energy.
  void FillElBtn(double energy, const VARIANT& scofield) override;
  void SetMtype(int type);
  void calcOffset() override;
  void SpectrumChanged(ISpectrumDataset* before, ISpectrumDataset* after);
  QCheckBox& AddThird() override { return *addThird_; }
  QRadioButton& BGck(int index) const { return *background_.option(index); }
  // The chosen background: 0 None, 1 Linear, 2 Shirley, -1 none chosen.
  int SetBkGrnd() const;

  // The viewer the list works for, or null.
  com::ComPtr<_ViewCtl> gsw() const;
  void setGsw(_ViewCtl* viewer);
  bool worksFor(const ViewerLink& viewer) const { return !gsw_.owner_before(viewer) && !viewer.owner_before(gsw_); }
  com::ComPtr<IDispatch> LauchObj() const { return lauchObj_; }
  void setLauchObj(IDispatch* mode) { lauchObj_ = mode; }
  com::ComPtr<IAnnotation> anot() const { return anot_; }
  void setAnot(IAnnotation* annotation) { anot_ = annotation; }
  const std::string& ModeType() const { return modeType_; }
  bool EnteringAnotherToolMode() const override { return enteringAnotherToolMode_; }
  void setEnteringAnotherToolMode(bool value) override { enteringAnotherToolMode_ = value; }

  // Raised after an edit of the BE shift and after Undo, with the attached dataset.
  chart::Listeners<ISpectrumDataset*> spectrumChange;

  // The controls, as the operator reaches them.
  QPushButton& elementButton(int index) const { return *buttons_.at(index); }
  QLineEdit& txtOffset() const { return *offset_; }
  QLineEdit& txtBeshift() const { return *beShift_; }
  QLineEdit& findTxt() const { return *findText_; }
  QScrollArea& SSScroll1() const { return *scroll_; }
  QPushButton& button(const char* name) const;

  // The element buttons' work.
  void assignLine(int index);
  void find();
  void pinMiddle();
  void close();
  void slam();
  // The measurement's.
  void measure();
  void undo();
  void apply();
  void backgroundChosen(int index);

 protected:
  void formLoad() override;
  void formUnload() override;

 private:
  void build();
  void beShiftCommitted();
  void switchToZoom();
  com::Variant table() const;
  com::ComPtr<_Dlink> launcherLink() const;
  com::ComPtr<IDispatch> chartObject() const;
  void repaintChart() const;
  void markLines(IPeak* peak, double energy);
  void assignTo(IPeak* peak, IAnnotation* label, LONG row, const std::vector<int>& steps);
  void measureArea(ISpectrumDataset* ds, SHORT lo, SHORT mid, SHORT hi, SHORT average);
  bool areaMeasurement(ISpectrumDataset* current, SHORT lo, SHORT mid, SHORT hi, SHORT average);
  // Whether the closing steps succeeded; none when the fit made no group.
  std::optional<bool> peakFit(ISpectrumDataset* current, SHORT lo, SHORT hi);
  void labelFittedPeak(ISpectrumDataset* current, const com::ComPtr<IPeak>& peak);
  void applyMark(_MarkDef* mark, ISpectrumDataset* current);

  com::ComPtr<IPeak> pk_;
  com::ComPtr<ISpectrumDataset> spec_;
  ViewerLink gsw_;
  com::ComPtr<IDispatch> lauchObj_;
  com::ComPtr<IAnnotation> anot_;
  std::string modeType_;
  bool enteringAnotherToolMode_ = false;
  bool suppressShiftChange_ = false;

  ui::OptionArray background_;
  QCheckBox* addThird_;
  QLineEdit* offset_;
  QLineEdit* beShift_;
  QLineEdit* findText_;
  QScrollArea* scroll_;
  std::array<QPushButton*, kButtons> buttons_{};
};

// Measure's choice of fit: 1 a new fit, 2 an edit through the extended dataset interface, 3 a
// refit.
int FitMode(IPeak* peak, ISpectrumDataset* ds);
// The dataset's extended interface, or null.
com::ComPtr<ISpectrumDataset2> GetSpec2(ISpectrumDataset* ds);

}  // namespace viewer
