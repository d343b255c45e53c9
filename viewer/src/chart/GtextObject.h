#pragma once
// The binding of an annotation: after every drawing of the viewer's chart it draws a line
// from the annotated point to the label point and the label beside it; its properties
// dialog edits or deletes the annotation.
#include <memory>
#include <string>

#include "ViewerLink.h"
#include "ChartFollower.h"
#include "com/ClassInfo.h"
#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/VornViewer.h"

namespace chart {
class Canvas;
class Chart;
class ChartCanvas;
}  // namespace chart

namespace viewer {

class GtextObject : public com::Object<_GtextImpl<GtextObject>, com::SupportsErrorInfo<_Gtext>,
                                       com::ProvidesClassInfo<VornViewer_coclasses, VornViewer_coclass::Gtext>> {
 public:
  TARNEX_DECL__GTEXT

  // Follows the drawings of the chart; null ends the drawing.
  void follow(std::shared_ptr<chart::Chart> chart);

 private:
  void afterDraw(chart::ChartCanvas& canvas);
  void place();
  // The label's font; its height follows the annotation's size.
  void measure(chart::Canvas& canvas);
  std::string labelText();
  double shownEnergy();
  double depth();
  void writeBack();

  ChartFollower drawing_;
  ViewerLink viewer_;
  com::ComPtr<IAnnotation> annot_;
  com::Variant parent_;
  SHORT parenttype_ = 0;
  com::ComPtr<ISpectrumDataset> spec_;
  float sx_ = 0, sy_ = 0, sdx_ = 0, sdy_ = 0;
  SHORT height_ = 0, width_ = 0;
  bool lowerMovable_ = false;
  bool evtrack_ = false;
  std::string atomid_, atomstr_;
  double atomLowbe_ = 0, atomHighBe_ = 0;
};

}  // namespace viewer
