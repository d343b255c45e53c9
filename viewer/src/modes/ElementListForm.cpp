/*
 * Builds the element list window and runs its work apart from the measurement: it shows shift and
 * offset, offers table lines around an energy as buttons, and writes the chosen line into a peak,
 * its group and its label. Spectrum() supplies spec_ and gsw_, and setPk() or a measurement
 * supplies pk_; the offset and the buttons' work rest on these three. FillElBtn() leaves each
 * line's table row in its button's Tag, and assignLine() reads it back, so the rows must still
 * mean the same lines when a button is clicked. The AtomID text that assignTo() writes is what
 * calcOffset() later parses.
 */
#include "ElementListForm.h"

#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "Access.h"
#include "ElementMarks.h"
#include "LineTable.h"
#include "Placed.h"
#include "Surface.h"
#include "ViewCtlObject.h"
#include "ViewerPrivate.h"
#include "ui/Forms.h"
#include "ui/NoCase.h"
#include "ui/SlotGuard.h"
#include "ui/Twips.h"
#include "vb/Conversions.h"
#include "viewer/Helpers.h"

namespace viewer {
namespace {

constexpr const char* kCaption = "Element List";
// Equal to the button height used in build(), so the element buttons stack without gaps or
// overlap.
constexpr int kButtonStep = 285;

// Going through VT_BSTR lets numeric and text cells of the table be joined into captions and ids
// alike; the conversion works on a copy.
std::string textOf(const com::Variant& value) { return com::Variant(value).changedTo(VT_BSTR).toString(); }

bool emptyBound(const com::Variant& value) {
  return value.type() == VT_EMPTY || value.type() == VT_NULL || (value.type() == VT_BSTR && value.toString().empty());
}

// Rounds to two decimals with halves going up, because Int takes the floor: 284.456 becomes
// Int(28446.1) / 100 = 284.46, and -0.126 becomes Int(-12.1) / 100 = -0.13.
double hundredths(double value) { return vb::Int(value * 100 + 0.5) / 100; }

bool isDepthProfile(ISpectrumDataset* ds) {
  return ui::equalNoCase(com::Bstr::attach(get(ds, &ISpectrumDataset::get_Method)).view(), "Depth Profile");
}

// Climbs two parents: from the peak to its composition group, and from the group to the dataset.
com::ComPtr<ISpectrumDataset> datasetOf(IPeak* peak) {
  return getObject(getObject(peak, &IPeak::get_Parent).get(), &ICompositionGroup::get_Parent);
}

// The collections count from 1. A peak without annotations gives null, which assignTo() accepts as
// "no label".
com::ComPtr<IAnnotation> firstLabelOf(IPeak* peak) {
  const auto labels = getObject(peak, &IPeak::get_Annotations);
  return countOf(labels.get()) > 0 ? itemOf<IAnnotation>(labels.get(), 1) : nullptr;
}

// Drops SetProperty's result, unlike the helper of the same name in the measurement code, which
// fails when the entry cannot be set.
void setEntry(IPropertyList* list, const char* name, const com::Variant& value) {
  SetProperty(list, com::Variant(name), value);
}

// The first area of each cycle of the depth profile that the dataset belongs to.
std::vector<com::ComPtr<IPeak>> firstAreasOfProfile(_ViewCtl* viewer, ISpectrumDataset* shown) {
  std::vector<com::ComPtr<IPeak>> areas;
  const std::string name = com::Bstr::attach(get(shown, &ISpectrumDataset::get_Name)).str();
  const LONG groupId = get(shown, &ISpectrumDataset::get_GroupID);
  // A cycle is recognised by sharing both the name, case ignored, and the group id with the shown
  // dataset; either one alone is not enough.
  forEachDataset(getObject(viewer, &_ViewCtl::get_cdoc).get(), [&](const com::ComPtr<ISpectrumDataset>& dataset) {
    if (!ui::equalNoCase(com::Bstr::attach(get(dataset.get(), &ISpectrumDataset::get_Name)).view(), name) ||
        get(dataset.get(), &ISpectrumDataset::get_GroupID) != groupId)
      return;
    const auto groups = getObject(dataset.get(), &ISpectrumDataset::get_CompositionGroups);
    // Cycles without a group or without a peak in their first group are passed over, so the result
    // can be shorter than the profile, or empty.
    if (countOf(groups.get()) == 0) return;
    const auto peaks = getObject(itemOf<ICompositionGroup>(groups.get(), 1).get(), &ICompositionGroup::get_Peaks);
    if (countOf(peaks.get()) > 0) areas.push_back(itemOf<IPeak>(peaks.get(), 1));
  });
  return areas;
}

}  // namespace

ElementListForm::ElementListForm() : ui::Form(kName) {
  setWindowTitle(kCaption);
  setWindowFlag(Qt::Tool);
  ui::Form::resize(2670, 4935);
  ui::Form::move(60, 345);
  build();
}

ElementListForm* ElementListForm::loaded() { return dynamic_cast<ElementListForm*>(ui::forms().find(kName)); }

// The factory must be registered before load() asks for the name. The cast is to a reference, so a
// form of another type under this name throws std::bad_cast instead of giving null.
ElementListForm& ElementListForm::load() {
  ui::forms().define(kName, [] { return new ElementListForm; });
  return dynamic_cast<ElementListForm&>(ui::forms().load(kName));
}

// Does not attach the viewer: gsw_ stays as it was until Spectrum() or setGsw() is called. Without
// a control or a surface the list is shown with a null owner.
ElementListForm& ElementListForm::showFor(_ViewCtl* viewer) {
  ElementListForm& list = load();
  ViewCtlObject* control = viewerOf(linkOf(viewer));
  list.show(false, control && control->surface() ? control->surface()->window() : nullptr);
  return list;
}

void ElementListForm::build() {
  auto* frame = placed(new QGroupBox("Background", this), "BackgroundFrame", 0, 0, 1230, 885);
  const char* options[] = {"None", "Linear", "Shirley"};
  for (int k = 0; k < 3; ++k) {
    // The index doubles as the background type that SetBkGrnd() returns and the measurement passes
    // on, so the order of the captions matters. The options sit 210 twips apart, at 180, 390 and
    // 600.
    QRadioButton* option = background_.add(k, options[k], frame);
    option->setGeometry(ui::twipsToPixels(360), ui::twipsToPixels(180 + 210 * k), ui::twipsToPixels(860),
                        ui::twipsToPixels(240));
  }
  connect(&background_, &ui::OptionArray::click, this,
          [this](int index) { ui::runGuarded([&] { backgroundChosen(index); }); });
  auto* close = placed(new QPushButton(this), "CloseBtn", 1560, 105, 645, 675);
  close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  connect(close, &QPushButton::clicked, this, [this] { ui::runGuarded([&] { this->close(); }); });
  placed(new QLabel("Chemical Shift", this), "Shift", 30, 930, 1260, 180)->setAlignment(Qt::AlignCenter);
  placed(new QLabel("Shift Offset", this), "Label1", 1320, 930, 1140, 180)->setAlignment(Qt::AlignCenter);
  offset_ = placed(new QLineEdit(this), "txtOffset", 90, 1125, 1035, 270);
  auto* slammer = placed(new QPushButton(">", this), "Slammer", 1170, 1080, 315, 285);
  connect(slammer, &QPushButton::clicked, this, [this] { ui::runGuarded([&] { slam(); }); });
  beShift_ = placed(new QLineEdit(this), "txtBeshift", 1515, 1125, 975, 270);
  // Qt emits editingFinished on Return and again on loss of focus, edited or not;
  // beShiftCommitted() sorts out the real edits.
  connect(beShift_, &QLineEdit::editingFinished, this, [this] { ui::runGuarded([&] { beShiftCommitted(); }); });
  const struct {
    const char* name;
    const char* caption;
    int left;
    void (ElementListForm::*clicked)();
  } actions[] = {{"MeasureBtn", "Measure", 60, &ElementListForm::measure},
                 {"UndoBtn", "Undo", 900, &ElementListForm::undo},
                 {"ApplyBtn", "Apply", 1740, &ElementListForm::apply}};
  for (const auto& action : actions) {
    auto* shown = placed(new QPushButton(action.caption, this), action.name, action.left, 1410, 800, 255);
    // The member pointer is captured by value because the table and the loop variable are gone by
    // the time of a click.
    connect(shown, &QPushButton::clicked, this,
            [this, clicked = action.clicked] { ui::runGuarded([&] { (this->*clicked)(); }); });
  }
  scroll_ = placed(new QScrollArea(this), "SSScroll1", 75, 1665, 2460, 2325);
  auto* panel = new QWidget;
  // Tall enough for all the buttons, 45 + 285 * 41 = 11730 twips, and fixed, so the scroll area
  // scrolls the panel instead of squeezing it.
  panel->setFixedSize(ui::twipsToPixels(2100), ui::twipsToPixels(45 + kButtonStep * kButtons));
  for (int i = 0; i < kButtons; ++i) {
    // All the element buttons share one object name, so they are reached by index through buttons_
    // and not through button().
    buttons_[i] = placed(new QPushButton("Done", panel), "ESelectBtn", 90, 45 + kButtonStep * i, 1995, 285);
    connect(buttons_[i], &QPushButton::clicked, this, [this, i] { ui::runGuarded([&] { assignLine(i); }); });
  }
  scroll_->setWidget(panel);
  findText_ = placed(new QLineEdit(this), "findTxt", 120, 4140, 1695, 270);
  auto* findButton = placed(new QPushButton("&Find", this), "findBtn", 1860, 4110, 705, 345);
  connect(findButton, &QPushButton::clicked, this, [this] { ui::runGuarded([&] { find(); }); });
  addThird_ = placed(new QCheckBox("Pin Middle Position", this), "AddThird", 150, 4620, 1965, 225);
  connect(addThird_, &QCheckBox::clicked, this, [this] { ui::runGuarded([&] { pinMiddle(); }); });
}

com::ComPtr<_ViewCtl> ElementListForm::gsw() const { return controlOf(gsw_); }
void ElementListForm::setGsw(_ViewCtl* viewer) { gsw_ = linkOf(viewer); }

// The name must be one that build() gave to a push button: findChild() returns null for an unknown
// name, and the result is dereferenced unchecked.
QPushButton& ElementListForm::button(const char* name) const { return *findChild<QPushButton*>(name); }

void ElementListForm::formLoad() {
  for (QPushButton* shown : buttons_) shown->hide();
  background_.setValue(2);
  button("UndoBtn").setEnabled(false);
  ClearIDs();
}

// When another tool mode is taking over, the flag is already set and is just used up here.
// Otherwise closing the list returns the viewer to zoom. The flag goes up before switchToZoom() so
// that the unload which zoom triggers takes the early return and does not switch again.
void ElementListForm::formUnload() {
  pk_ = nullptr;
  if (enteringAnotherToolMode_) {
    enteringAnotherToolMode_ = false;
    return;
  }
  if (!gsw()) return;
  // The zoom mode unloads this list on entry: that unload is this one.
  enteringAnotherToolMode_ = true;
  switchToZoom();
}

// Enters zoom the way a click on the toolbar would: it fetches the "mnuZoom" tool through
// late-bound properties and hands it to the viewer's click handler. If MDocBar holds no object,
// the mode stays as it is.
void ElementListForm::switchToZoom() {
  const com::Variant bar = com::getProperty(gsw().get(), "MDocBar");
  IUnknown* held = objectIn(&bar);
  if (!held) return;
  const com::Variant band =
      com::getProperty(com::ComPtr<IUnknown>(held).query<IDispatch>().get(), "Bands", {com::Variant("mnuGBand")});
  const com::Variant zoom =
      com::getProperty(com::ComPtr<IUnknown>(objectIn(&band)).query<IDispatch>().get(), "Tools", {"mnuZoom"});
  COM_CHECK(gsw()->ActiveBar1_Click(com::ComPtr<IUnknown>(objectIn(&zoom)).query<IDispatch>().get()));
}

void ElementListForm::close() {
  removeEndMarks(false);
  unload();
}

// The viewer must be set before ValidSpec(), which does nothing without one. A peak held from
// before is not dropped here, so ValidSpec() can turn Undo back on right after it was turned off.
void ElementListForm::Spectrum(ISpectrumDataset* ds, _ViewCtl* viewer, const std::string& modeType) {
  if (!ds || !viewer) return;
  setSpec(ds);
  setGsw(viewer);
  button("MeasureBtn").setEnabled(true);
  button("UndoBtn").setEnabled(false);
  setBeShift(get(ds, &ISpectrumDataset::get_BEShift));
  ValidSpec();
  modeType_ = modeType;
  calcOffset();
}

// A null dataset also drops the peak and hides the buttons through ResetDialog(); a new dataset
// leaves the held peak alone, so callers that want it gone clear it themselves, as
// SpectrumChanged() does.
void ElementListForm::setSpec(ISpectrumDataset* ds) {
  spec_ = ds;
  if (!ds) return ResetDialog();
  setBeShift(get(ds, &ISpectrumDataset::get_BEShift));
}

// Passing null leaves the offset box as it was; calcOffset() or ClearIDs() has to follow to blank
// it.
void ElementListForm::setPk(IPeak* peak) {
  pk_ = peak;
  if (peak) calcOffset();
  ValidSpec();
}

// Val reads the leading number and stops at the first other character, so "1.5 eV" gives 1.5 and
// an empty box gives 0.
double ElementListForm::BeShift() const { return vb::Val(beShift_->text().toStdString()); }

// The flag makes beShiftCommitted() ignore anything raised while the text is set.
// QLineEdit::setText() also clears the modified mark, so a later loss of focus does not send the
// value to the viewer either.
void ElementListForm::setBeShift(double shift) {
  suppressShiftChange_ = true;
  beShift_->setText(QString::fromStdString(textOf(com::Variant(shift))));
  suppressShiftChange_ = false;
}

void ElementListForm::beShiftCommitted() {
  if (suppressShiftChange_ || !beShift_->isModified()) return;
  // Cleared before the work, so the second editingFinished of the same edit does not apply the
  // shift twice.
  beShift_->setModified(false);
  if (!vb::IsNumeric(beShift_->text().toStdString())) beShift_->setText("0");
  if (!spec_ || !gsw()) return;
  COM_CHECK(gsw()->put_BeShift(com::Variant(beShift_->text().toStdString())));
  spectrumChange.fire(spec_.get());
}

void ElementListForm::slam() {
  if (!vb::IsNumeric(offset_->text().toStdString())) return;
  const double shift = BeShift() - vb::Val(offset_->text().toStdString());
  beShift_->setText(QString::fromStdString(textOf(com::Variant(shift))));
  // setText() has just cleared the modified mark, and without it beShiftCommitted() would return
  // at once.
  beShift_->setModified(true);
  beShiftCommitted();
}

// The peak goes first: ClearIDs() ends in calcOffset(), which then finds no peak and leaves the
// offset blank.
void ElementListForm::ResetDialog() {
  pk_ = nullptr;
  ClearIDs();
  setWindowTitle(kCaption);
}

// Keeps the held peak, so the offset is worked out afresh and not simply blanked. Undo ends up off
// even with a peak held; measure() turns it on again afterwards.
void ElementListForm::ClearIDs() {
  for (QPushButton* shown : buttons_) shown->hide();
  button("UndoBtn").setEnabled(false);
  calcOffset();
}

void ElementListForm::ValidSpec() {
  if (gsw()) button("UndoBtn").setEnabled(pk_ != nullptr);
}

// Shows a button for each row whose bounds in columns 4 and 5 enclose the energy, ends included.
// It does not hide buttons from an earlier fill, so ClearIDs() has to run first.
void ElementListForm::FillElBtn(double energy, const VARIANT& scofield) {
  const LineTable lines(scofield);
  int n = 0;
  for (LONG row = lines.firstRow(); row <= lines.lastRow(); ++row) {
    const com::Variant low = lines.at(4, row), high = lines.at(5, row);
    if (emptyBound(low) || emptyBound(high)) continue;
    if (!(low.toDouble() <= energy && energy <= high.toDouble())) continue;
    QPushButton& shown = *buttons_[n];
    shown.setText(QString::fromStdString(textOf(lines.at(0, row)) + " - " + textOf(lines.at(2, row))));
    // The table row, not the button's position, identifies the line; assignLine() reads it back
    // from here.
    shown.setProperty("Tag", static_cast<int>(row));
    shown.show();
    // After the button at index 40 is filled n is 41 and the loop must stop, since the array ends
    // there; further matching rows are not offered.
    if (++n > kButtons - 1) return;
  }
  scroll_->verticalScrollBar()->setValue(0);
}

void ElementListForm::SetMtype(int type) { background_.setValue(type); }

int ElementListForm::SetBkGrnd() const { return background_.value(); }

void ElementListForm::calcOffset() {
  offset_->clear();
  if (!pk_ || !spec_) return;
  com::Variant atomId;
  if (!TryGetProperty(getObject(pk_.get(), &IPeak::get_Properties).get(), "AtomID", atomId)) return;
  const std::string text = textOf(atomId);
  const auto colon = text.find(':');
  if (colon == std::string::npos) return;
  const double line = hundredths(vb::Val(text.substr(colon + 1)));
  if (line == 0) return offset_->setText("0");
  double shift = 0;
  // The shift comes from the dataset bound to the peak, not from the box. If it cannot be read it
  // stays 0 and the offset rests on the unshifted energy.
  skipFailure([&] {
    const com::Variant bound = com::getProperty(bindingOf(pk_.get()).get(), "Spec");
    auto dataset = com::ComPtr<IUnknown>(objectIn(&bound)).query<ISpectrumDataset>();
    shift = get(dataset.get(), &ISpectrumDataset::get_BEShift);
  });
  const double offset = hundredths(get(pk_.get(), &IPeak::get_Be) + shift - line);
  offset_->setText(QString::fromStdString(textOf(com::Variant(offset))));
}

void ElementListForm::SpectrumChanged(ISpectrumDataset*, ISpectrumDataset* after) {
  setSpec(after);
  if (after) {
    const double shift = get(after, &ISpectrumDataset::get_BEShift);
    // Replaces the value that setSpec() has just shown when the BE shift is zero or negative: the
    // box then holds FGeV.
    setBeShift(shift > 0 ? shift : get(after, &ISpectrumDataset::get_FGeV));
  }
  setPk(nullptr);
  ValidSpec();
  ClearIDs();
  calcOffset();
}

// Dereferences the viewer, so one must be attached before this is called.
com::Variant ElementListForm::table() const {
  com::Variant rows;
  COM_CHECK(gsw()->get_scofield(&rows));
  return rows;
}

// The launching mode is reached late-bound, so any object with a MarkLink property can serve. No
// launcher or an empty MarkLink gives null, which callers must check.
com::ComPtr<_Dlink> ElementListForm::launcherLink() const {
  if (!lauchObj_) return nullptr;
  const com::Variant link = com::getProperty(lauchObj_.get(), "MarkLink");
  IUnknown* held = objectIn(&link);
  return held ? com::ComPtr<IUnknown>(held).query<_Dlink>() : nullptr;
}

void ElementListForm::repaintChart() const {
  if (!gsw()) return;
  const com::Variant chart = chartObjectOf(gsw().get());
  com::callMethod(com::ComPtr<IUnknown>(objectIn(&chart)).query<IDispatch>().get(), "Repaint");
}

void ElementListForm::markLines(IPeak* peak, double energy) { markPeakLines(gsw().get(), spec_.get(), peak, energy); }

// Writes the line of a clicked button into the held peak. Whether the peak is fitted and whether
// the dataset is a depth profile choose the list of step numbers, which assignTo() runs in the
// order given.
void ElementListForm::assignLine(int index) {
  if (!pk_ || !spec_) return;
  const LONG row = buttons_.at(index)->property("Tag").toInt();
  // A reference of its own keeps this peak fixed and alive even if pk_ is replaced during the
  // steps or the notification.
  const com::ComPtr<IPeak> peak = pk_;
  const bool fitted = flag(get(peak.get(), &IPeak::get_IsFitted));
  const bool profile = isDepthProfile(spec_.get());
  // For an unfitted area of a depth profile the line goes to the first area of every cycle found.
  // The held peak uses anot_ and the others their own first label.
  if (!fitted && profile) {
    for (const auto& area : firstAreasOfProfile(gsw().get(), spec_.get()))
      assignTo(area.get(), area == peak ? anot_.get() : firstLabelOf(area.get()).get(), row,
               {1, 2, 3, 4, 5, 6, 7, 9, 11, 12});
  } else if (!fitted) {
    assignTo(peak.get(), anot_.get(), row, {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12});
  } else if (!profile) {
    // A fitted peak keeps its caption and its included state (no 3, no 10) but gets steps 13 and
    // 14; outside a depth profile it also takes the dataset's exponent in step 8.
    assignTo(peak.get(), anot_.get(), row, {1, 2, 4, 5, 7, 8, 9, 11, 12, 13, 14});
  } else {
    assignTo(peak.get(), anot_.get(), row, {1, 2, 4, 5, 7, 9, 11, 12, 13, 14});
  }
  const LineTable lines(table());
  markLines(peak.get(), lines.at(2, row).toDouble());
  calcOffset();
  repaintChart();
  const auto dataset = datasetOf(peak.get());
  skipFailure([&] { setEntry(getObject(dataset.get(), &ISpectrumDataset::get_Properties).get(), "isDirty", true); });
  skipFailure([&] {
    ISpectrumDataset* changed = dataset.get();
    COM_CHECK(gsw()->el_spectrumChange(&changed));
  });
}

void ElementListForm::assignTo(IPeak* peak, IAnnotation* label, LONG row, const std::vector<int>& steps) {
  const LineTable lines(table());
  const std::string name = textOf(lines.at(0, row));
  double crossSection = lines.at(3, row).toDouble();
  // A zero cross section is replaced by 999, the factor measureArea() also gives to a new area.
  if (crossSection == 0) crossSection = 999;
  // Column 1, a colon and the line energy, for example "6:284.6". calcOffset() reads the part
  // after the colon and applyMark() the part before it, so the form must not change.
  const std::string atomId = textOf(lines.at(1, row)) + ":" + textOf(lines.at(2, row));
  const auto group = getObject(peak, &IPeak::get_Parent);
  const auto dataset = getObject(group.get(), &ICompositionGroup::get_Parent);
  const auto peakList = getObject(peak, &IPeak::get_Properties);
  const auto groupList = getObject(group.get(), &ICompositionGroup::get_Properties);
  // Looked up on use, so a null label's binding is never asked for.
  const auto labelBinding = [&] { return bindingOf(label); };
  for (int step : steps) {
    // Steps that touch nothing but the label are dropped without one. Step 12 checks for itself,
    // because its peak entry must be written in any case.
    if (!label && (step == 3 || step == 4 || step == 7)) continue;
    switch (step) {
      case 1: com::putProperty(bindingOf(peak).get(), "Spec", com::Variant(dataset.get())); break;
      case 2: COM_CHECK(peak->put_ChemicalID(com::Bstr(std::to_string(row)))); break;
      case 3: COM_CHECK(label->put_Caption(com::Bstr(name))); break;
      case 4: com::putProperty(labelBinding().get(), "evtrack", false); break;
      case 5:
        // Clears the old identification; the step lists keep 5 ahead of 12, which writes the new
        // AtomID.
        setEntry(peakList.get(), "AtomMarkers", com::Variant(static_cast<IDispatch*>(nullptr)));
        setEntry(peakList.get(), "AtomID", "");
        break;
      case 6: setEntry(groupList.get(), "XPSLine", name); break;
      case 7:
        com::putProperty(labelBinding().get(), "AtomLowbe", lines.at(4, row));
        com::putProperty(labelBinding().get(), "AtomHighBe", lines.at(5, row));
        com::putProperty(labelBinding().get(), "atomstr", name);
        break;
      case 8: COM_CHECK(peak->put_SensFactorExp(get(dataset.get(), &ISpectrumDataset::get_SensFactorExp))); break;
      case 9: COM_CHECK(peak->put_SensitivityFactor(crossSection)); break;
      case 10: COM_CHECK(peak->put_IsIncluded(VARIANT_TRUE)); break;
      case 11: setEntry(peakList.get(), "CrossSec", crossSection); break;
      case 12:
        setEntry(peakList.get(), "AtomID", atomId);
        if (label) com::putProperty(labelBinding().get(), "atomid", atomId);
        break;
      // Comes after step 12 in the lists, so the offset that setPk() works out already uses the
      // new AtomID.
      case 13: setPk(peak); break;
      case 14:
        skipFailure([&] { COM_CHECK(dataset->put_IsTemp(VARIANT_FALSE)); });
        setEntry(groupList.get(), "XPSLine", name);
        setEntry(peakList.get(), "XPSLine", name);
        break;
    }
  }
}

void ElementListForm::find() {
  if (!gsw() || findText_->text().isEmpty()) return;
  const auto marks = newActiveDataMark(gsw().get(), spec_.get());
  MarkElementLinesByName(table(), marks.get(), com::Variant(findText_->text().toStdString()));
  repaintChart();
}

// Shows or hides the nib of the launching mode's link. While the box is checked, middleOf() takes
// the nib's position as the middle of the range.
void ElementListForm::pinMiddle() {
  if (!gsw()) return;
  const auto link = launcherLink();
  if (!link) return;
  COM_CHECK(link->put_NibVisible(addThird_->isChecked() ? VARIANT_TRUE : VARIANT_FALSE));
  repaintChart();
}

}  // namespace viewer
