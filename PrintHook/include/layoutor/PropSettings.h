#pragma once
// A snapshot of a chart's settings: 188 property values with their modify flags in a tree
// of 30 nodes that mirrors the chart's objects. It is captured from a chart, applied to a
// chart (only what is flagged), and saved to and loaded from a chart-settings file.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "layoutor/PropInterfaces.h"

namespace PH_PropSettings {

class TChartTreeNode {
 public:
  virtual ~TChartTreeNode() = default;
  // Both throw std::runtime_error "Property <path> not found" when the path names none.
  virtual void SetProperty(const std::string& path, const QProp<com::Variant>& value);
  virtual void GetProperty(const std::string& path, QProp<com::Variant>& value) const;
  virtual void WriteIni(fs::IniFile& ini) const = 0;
  virtual const TAbstractChartSettings& GetTranslator() const = 0;
  // Child names match without regard to case, keys exactly. Null when the key is not the
  // node's; throws when a child named in the path is not there.
  virtual TAbstractSetProperty* FindProperty(const std::string& path) const;

 protected:
  virtual TChartTreeNode* child(const std::string& name) const = 0;
};

// A child node with the getter that yields its chart object from its parent's.
template <class I>
class TChildLink {
 public:
  virtual ~TChildLink() = default;
  virtual const std::string& name() const = 0;
  virtual TChartTreeNode& node() = 0;
  virtual void CaptureFrom(I* parent, bool flag) = 0;
  virtual void ApplyTo(I* parent) = 0;
  virtual void ReadIni(const fs::IniFile& ini) = 0;
};

// The node of one kind of chart object `I`: its own properties first, then its children.
template <class I>
class TNode : public TChartTreeNode {
 public:
  explicit TNode(const std::string& section);
  ~TNode() override;

  void WriteIni(fs::IniFile& ini) const override;
  const TTranslatorImpl<I>& GetTranslator() const override { return translator_; }
  void CaptureFrom(I* chartObject, bool flag);
  void ApplyTo(I* chartObject);
  void ReadIni(const fs::IniFile& ini);

 protected:
  TChartTreeNode* child(const std::string& name) const override;

 private:
  TTranslatorImpl<I> translator_;
  std::vector<std::unique_ptr<TChildLink<I>>> children_;
};

using TChartClassTree = TNode<ITChart>;
using TChartAxis = TNode<IAxis>;
using TChartTitles = TNode<ITitles>;
using TAxisLabels = TNode<IAxisLabels>;
using TAxisTitle = TNode<IAxisTitle>;
using TChartLegend = TNode<ILegend>;
using TChartPanel = TNode<IPanel>;
using TAspect = TNode<IAspect>;
using TChartPen = TNode<IPen>;
using TChartBrush = TNode<IBrush>;
using TChartFont = TNode<IChartFont>;

class TChartSettingsImpl;

class TChartSettings {
 public:
  TChartSettings();
  ~TChartSettings();
  TChartSettings(const TChartSettings&) = delete;
  TChartSettings& operator=(const TChartSettings&) = delete;

  // Every property takes the chart's value and every flag `flag`, but the header's and the
  // footer's caption flags, which stay as they were.
  void CaptureFrom(ITChart* chart, bool flag);
  // Writes into the chart every property whose flag is set.
  void ApplyTo(ITChart* chart);
  // A missing file reads as empty: every default, every flag false.
  void LoadFile(const std::filesystem::path& path);
  // Keeps the file's other sections and keys; throws std::system_error, leaving the old file,
  // when it cannot be written.
  void SaveFile(const std::filesystem::path& path) const;
  void SetProperty(const std::string& path, const QProp<com::Variant>& value);
  void GetProperty(const std::string& path, QProp<com::Variant>& value) const;
  TAbstractSetProperty* FindProperty(const std::string& path) const;

 private:
  std::unique_ptr<TChartSettingsImpl> impl_;
};

}  // namespace PH_PropSettings
