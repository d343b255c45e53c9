/*
 * Holds a chart's print settings as a tree that mirrors the chart's COM objects: each node has a
 * translator for its own properties and links to its child nodes. CaptureFrom and ApplyTo walk the
 * tree from the root, and each link fetches its chart object from the parent's before going down;
 * ReadIni and WriteIni walk the same tree without a chart. Properties are reached by dotted paths
 * such as AxisLeft.Labels.Font.Size. TChartSettings owns the root and passes its calls on.
 */
#include "layoutor/PropSettings.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace PH_PropSettings {
namespace {

// Folds ASCII letters alone, whatever the locale. It serves the node names of a path; the property
// name at the end is compared by the translator.
bool sameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

[[noreturn]] void notFound(const std::string& path) { throw std::runtime_error("Property " + path + " not found"); }

// A child of a node of kind `I` whose chart object is of kind `C`; a child whose chart
// object cannot be had is skipped with its subtree.
template <class I, class C>
class Child final : public TChildLink<I> {
 public:
  using Fetch = std::function<bool(I* parent, com::ComPtr<C>& object)>;
  // Sections are joined without a separator: Labels below ChartAxisLeft gets ChartAxisLeftLabels.
  // node_ reads name_, not the moved-from parameter, so name_ must stay declared before it.
  Child(std::string name, const std::string& parentSection, Fetch fetch)
      : name_(std::move(name)), node_(parentSection + name_), fetch_(std::move(fetch)) {}

  const std::string& name() const override { return name_; }
  TChartTreeNode& node() override { return node_; }
  void CaptureFrom(I* parent, bool flag) override {
    // This pointer holds the fetched object until its subtree is done, then releases it.
    if (com::ComPtr<C> object; fetch_(parent, object)) node_.CaptureFrom(object.get(), flag);
  }
  void ApplyTo(I* parent) override {
    if (com::ComPtr<C> object; fetch_(parent, object)) node_.ApplyTo(object.get());
  }
  void ReadIni(const fs::IniFile& ini) override { node_.ReadIni(ini); }

 private:
  std::string name_;
  TNode<C> node_;
  Fetch fetch_;
};

// The sub-object getter `get` of the parent, its failure traced with `callText`.
template <class I, class C>
typename Child<I, C>::Fetch via(HRESULT (I::*get)(C**), const char* callText) {
  return [get, callText](I* parent, com::ComPtr<C>& object) {
    // A call can succeed and still give no object; that too makes the link skip its subtree, but
    // without a trace.
    return succeeded((parent->*get)(object.out()), callText) && object;
  };
}

template <class I, class C>
std::unique_ptr<TChildLink<I>> child(const char* name, const std::string& section, typename Child<I, C>::Fetch fetch) {
  return std::make_unique<Child<I, C>>(name, section, std::move(fetch));
}

template <class I, class C>
std::unique_ptr<TChildLink<I>> child(const char* name, const std::string& section, HRESULT (I::*get)(C**),
                                     const char* callText) {
  return child<I, C>(name, section, via(get, callText));
}

// The chart's left or bottom axis, through its `Axis` object.
Child<ITChart, IAxis>::Fetch axis(HRESULT (IAxes::*get)(IAxis**), const char* callText) {
  return [get, callText](ITChart* chart, com::ComPtr<IAxis>& object) {
    // The second getter runs only when the first gave an object, so axes.get() is not null there.
    com::ComPtr<IAxes> axes;
    return via(&ITChart::get_Axis, "this->get_Axis((Teechart_tlb::IAxesPtr*)&Axis)")(chart, axes) &&
           via(get, callText)(axes.get(), object);
  };
}

// Kinds without a specialisation below are leaves, and the empty list ends the recursion by which
// a node builds its subtree.
template <class I>
std::vector<std::unique_ptr<TChildLink<I>>> childrenOf(const std::string&) {
  return {};
}

template <>
std::vector<std::unique_ptr<TChildLink<ITChart>>> childrenOf(const std::string& s) {
  // The links are pushed one by one because an initializer list cannot be moved from. Their order
  // is the order of capture, apply and writing, and their names are part of both the property
  // paths and the ini sections, so renaming one cuts off its stored settings.
  std::vector<std::unique_ptr<TChildLink<ITChart>>> c;
  c.push_back(
      child<ITChart, IAxis>("AxisLeft", s, axis(&IAxes::get_Left, "this->get_Left((Teechart_tlb::IAxisPtr*)&Left)")));
  c.push_back(child<ITChart, IAxis>("AxisBottom", s,
                                    axis(&IAxes::get_Bottom, "this->get_Bottom((Teechart_tlb::IAxisPtr*)&Bottom)")));
  c.push_back(child("Header", s, &ITChart::get_Header, "this->get_Header((Teechart_tlb::ITitlesPtr*)&Header)"));
  c.push_back(child("Footer", s, &ITChart::get_Footer, "this->get_Footer((Teechart_tlb::ITitlesPtr*)&Footer)"));
  c.push_back(child("Legend", s, &ITChart::get_Legend, "this->get_Legend((Teechart_tlb::ILegendPtr*)&Legend)"));
  c.push_back(child("Panel", s, &ITChart::get_Panel, "this->get_Panel((Teechart_tlb::IPanelPtr*)&Panel)"));
  c.push_back(child("Aspect", s, &ITChart::get_Aspect, "this->get_Aspect((Teechart_tlb::IAspectPtr*)&Aspect)"));
  return c;
}

template <>
std::vector<std::unique_ptr<TChildLink<IAxis>>> childrenOf(const std::string& s) {
  std::vector<std::unique_ptr<TChildLink<IAxis>>> c;
  c.push_back(child("AxisPen", s, &IAxis::get_AxisPen, "this->get_AxisPen((Teechart_tlb::IPenPtr*)&AxisPen)"));
  c.push_back(child("GridPen", s, &IAxis::get_GridPen, "this->get_GridPen((Teechart_tlb::IPenPtr*)&GridPen)"));
  c.push_back(child("Labels", s, &IAxis::get_Labels, "this->get_Labels((Teechart_tlb::IAxisLabelsPtr*)&Labels)"));
  c.push_back(child("Ticks", s, &IAxis::get_Ticks, "this->get_Ticks((Teechart_tlb::IPenPtr*)&Ticks)"));
  c.push_back(child("Title", s, &IAxis::get_Title, "this->get_Title((Teechart_tlb::IAxisTitlePtr*)&Title)"));
  c.push_back(child("MinorGrid", s, &IAxis::get_MinorGrid, "this->get_MinorGrid((Teechart_tlb::IPenPtr*)&MinorGrid)"));
  return c;
}

// Header and Footer share this kind, so a child added here appears under both.
template <>
std::vector<std::unique_ptr<TChildLink<ITitles>>> childrenOf(const std::string& s) {
  std::vector<std::unique_ptr<TChildLink<ITitles>>> c;
  c.push_back(child("Brush", s, &ITitles::get_Brush, "this->get_Brush((Teechart_tlb::IBrushPtr*)&Brush)"));
  c.push_back(child("Font", s, &ITitles::get_Font, "this->get_Font((Teechart_tlb::IChartFontPtr*)&Font)"));
  c.push_back(child("Frame", s, &ITitles::get_Frame, "this->get_Frame((Teechart_tlb::IPenPtr*)&Frame)"));
  return c;
}

template <>
std::vector<std::unique_ptr<TChildLink<IAxisLabels>>> childrenOf(const std::string& s) {
  std::vector<std::unique_ptr<TChildLink<IAxisLabels>>> c;
  c.push_back(child("Font", s, &IAxisLabels::get_Font, "this->get_Font((Teechart_tlb::IChartFontPtr*)&Font)"));
  return c;
}

template <>
std::vector<std::unique_ptr<TChildLink<IAxisTitle>>> childrenOf(const std::string& s) {
  std::vector<std::unique_ptr<TChildLink<IAxisTitle>>> c;
  c.push_back(child("Font", s, &IAxisTitle::get_Font, "this->get_Font((Teechart_tlb::IChartFontPtr*)&Font)"));
  return c;
}

}  // namespace

void TChartTreeNode::SetProperty(const std::string& path, const QProp<com::Variant>& value) {
  TAbstractSetProperty* property = FindProperty(path);
  if (!property) notFound(path);
  property->SetValue(value);
}

void TChartTreeNode::GetProperty(const std::string& path, QProp<com::Variant>& value) const {
  const TAbstractSetProperty* property = FindProperty(path);
  if (!property) notFound(path);
  property->GetValue(value);
}

// Each level cuts off one node name and hands the rest down. A missing node throws with what is
// left of the path at that level: AxisLeft.Foo.Color fails with Foo.Color. A missing property
// gives null instead, and SetProperty and GetProperty then throw with the whole path.
TAbstractSetProperty* TChartTreeNode::FindProperty(const std::string& path) const {
  const auto dot = path.find('.');
  if (dot == std::string::npos || dot == 0) return GetTranslator().FindProperty(path);
  TChartTreeNode* node = child(path.substr(0, dot));
  if (!node) notFound(path);
  return node->FindProperty(path.substr(dot + 1));
}

template <class I>
TNode<I>::TNode(const std::string& section) : translator_(section), children_(childrenOf<I>(section)) {}

template <class I>
TNode<I>::~TNode() = default;

template <class I>
void TNode<I>::WriteIni(fs::IniFile& ini) const {
  translator_.WriteIni(ini);
  for (const auto& link : children_) link->node().WriteIni(ini);
}

template <class I>
void TNode<I>::ReadIni(const fs::IniFile& ini) {
  translator_.ReadIni(ini);
  for (const auto& link : children_) link->ReadIni(ini);
}

template <class I>
void TNode<I>::CaptureFrom(I* chartObject, bool flag) {
  translator_.CaptureFrom(chartObject, flag);
  for (const auto& link : children_) link->CaptureFrom(chartObject, flag);
}

// A node's own properties reach the chart before those of its children.
template <class I>
void TNode<I>::ApplyTo(I* chartObject) {
  translator_.ApplyTo(chartObject);
  for (const auto& link : children_) link->ApplyTo(chartObject);
}

template <class I>
TChartTreeNode* TNode<I>::child(const std::string& name) const {
  // The returned address stays valid as long as the tree does, since a link holds its node by
  // value and is itself held by pointer.
  for (const auto& link : children_)
    if (sameName(link->name(), name)) return &link->node();
  return nullptr;
}

// A new kind of chart object needs its line here, and a specialisation of childrenOf above if it
// has children.
template class TNode<ITChart>;
template class TNode<IAxis>;
template class TNode<ITitles>;
template class TNode<ILegend>;
template class TNode<IPanel>;
template class TNode<IAspect>;
template class TNode<IPen>;
template class TNode<IAxisLabels>;
template class TNode<IAxisTitle>;
template class TNode<IBrush>;
template class TNode<IChartFont>;

class TChartSettingsImpl {
 public:
  TChartClassTree root{"Chart"};
};

TChartSettings::TChartSettings() : impl_(std::make_unique<TChartSettingsImpl>()) {}
// Defaulted here, where TChartSettingsImpl is complete, since destroying impl_ needs the full
// type.
TChartSettings::~TChartSettings() = default;

void TChartSettings::CaptureFrom(ITChart* chart, bool flag) { impl_->root.CaptureFrom(chart, flag); }
void TChartSettings::ApplyTo(ITChart* chart) { impl_->root.ApplyTo(chart); }

// Replaces the held values: a key missing from the file falls back to the property's default, not
// to what was held before.
void TChartSettings::LoadFile(const std::filesystem::path& path) { impl_->root.ReadIni(fs::IniFile::load(path)); }

void TChartSettings::SaveFile(const std::filesystem::path& path) const {
  // The present file is loaded first so that entries the tree does not write are carried over.
  fs::IniFile ini = fs::IniFile::load(path);
  impl_->root.WriteIni(ini);
  ini.flush(path);
}

void TChartSettings::SetProperty(const std::string& path, const QProp<com::Variant>& value) {
  impl_->root.SetProperty(path, value);
}

void TChartSettings::GetProperty(const std::string& path, QProp<com::Variant>& value) const {
  impl_->root.GetProperty(path, value);
}

TAbstractSetProperty* TChartSettings::FindProperty(const std::string& path) const {
  return impl_->root.FindProperty(path);
}

}  // namespace PH_PropSettings
