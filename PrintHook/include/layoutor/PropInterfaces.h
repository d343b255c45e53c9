#pragma once
// The chart settings' property objects: typed ini values, the property interface and the
// translators, one per kind of chart object, that hold a node's properties in order.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "com/Variant.h"
#include "fs/IniFile.h"
#include "interfaces/TeeChart.h"

namespace PH_PropSettings {

template <class T>
struct QProp {
  T prop{};
  bool doModify = false;
};

// One property's value and modify flag, stored under its key and its key + "_doModify".
// Texts are stored with backslash, CR and LF escaped, so a value stays on its line, and the
// blanks and tabs at their ends as "\s" and "\t", so the reader does not trim them.
template <class T>
class TIniValue {
 public:
  TIniValue(std::string section, std::string key, T fallback)
      : section_(std::move(section)), key_(std::move(key)), default_(std::move(fallback)) {}

  void WriteIni(fs::IniFile& ini) const;
  // A missing or unreadable key gives the default, a missing or unreadable flag false.
  void ReadIni(const fs::IniFile& ini);
  const std::string& key() const { return key_; }

  QProp<T> m_value;

 private:
  std::string section_;
  std::string key_;
  T default_;
};

using TIniBoolInterface = TIniValue<bool>;
using TIniIntegerInterface = TIniValue<std::int32_t>;
using TIniFloatInterface = TIniValue<double>;
using TIniStringInterface = TIniValue<std::string>;

class TAbstractSetProperty {
 public:
  virtual ~TAbstractSetProperty() = default;
  // Throws com::ComError when the variant cannot be changed to the property's type.
  virtual void SetValue(const QProp<com::Variant>& value) = 0;
  virtual void GetValue(QProp<com::Variant>& value) const = 0;
};

// A property of one kind of chart object `I`. A chart call that fails is traced with its
// call text and the walk goes on.
template <class I>
class TTranslator : public TAbstractSetProperty {
 public:
  virtual void WriteIni(fs::IniFile& ini) const = 0;
  virtual void ReadIni(const fs::IniFile& ini) = 0;
  virtual void CaptureFrom(I* chartObject, bool flag) = 0;
  // Calls the chart only while the modify flag is set.
  virtual void ApplyTo(I* chartObject) const = 0;
  virtual const std::string& Name() const = 0;
};

using TChartTranslator = TTranslator<ITChart>;
using TAxisTranslator = TTranslator<IAxis>;
using TTitlesTranslator = TTranslator<ITitles>;
using TLegendTranslator = TTranslator<ILegend>;
using TChartPanelTranslator = TTranslator<IPanel>;
using TAspectTranslator = TTranslator<IAspect>;
using TPenTranslator = TTranslator<IPen>;
using TAxisLabelsTranslator = TTranslator<IAxisLabels>;
using TAxisTitleTranslator = TTranslator<IAxisTitle>;
using TBrushTranslator = TTranslator<IBrush>;
using TChartFontTranslator = TTranslator<IChartFont>;

class TAbstractChartSettings {
 public:
  virtual ~TAbstractChartSettings() = default;
  virtual void WriteIni(fs::IniFile& ini) const = 0;
  virtual void ReadIni(const fs::IniFile& ini) = 0;
  // The property whose key is `name`, letter case included, or null.
  virtual TAbstractSetProperty* FindProperty(const std::string& name) const = 0;
};

// The properties of one kind of chart object, in the order every walk visits them.
template <class I>
class TTranslatorImpl : public TAbstractChartSettings {
 public:
  explicit TTranslatorImpl(const std::string& section);

  void WriteIni(fs::IniFile& ini) const override;
  void ReadIni(const fs::IniFile& ini) override;
  TAbstractSetProperty* FindProperty(const std::string& name) const override;
  void CaptureFrom(I* chartObject, bool flag);
  void ApplyTo(I* chartObject) const;

 private:
  std::vector<std::unique_ptr<TTranslator<I>>> properties_;
};

using TChartTranslatorImpl = TTranslatorImpl<ITChart>;
using TAxisTranslatorImpl = TTranslatorImpl<IAxis>;
using TTitlesTranslatorImpl = TTranslatorImpl<ITitles>;
using TLegendTranslatorImpl = TTranslatorImpl<ILegend>;
using TChartPanelTranslatorImpl = TTranslatorImpl<IPanel>;
using TAspectTranslatorImpl = TTranslatorImpl<IAspect>;
using TPenTranslatorImpl = TTranslatorImpl<IPen>;
using TAxisLabelsTranslatorImpl = TTranslatorImpl<IAxisLabels>;
using TAxisTitleTranslatorImpl = TTranslatorImpl<IAxisTitle>;
using TBrushTranslatorImpl = TTranslatorImpl<IBrush>;
using TChartFontTranslatorImpl = TTranslatorImpl<IChartFont>;

// The status check of every chart call: a failure is traced with the call's text.
bool succeeded(HRESULT hr, const char* callText);

}  // namespace PH_PropSettings
