#pragma once
// Every value of the instrument configuration as five parallel collections (key, name, type,
// value, note), read from the registry with defaults for what is missing, changed by name and
// written back.
#include "CollectionImpl.h"
#include "controllercore/ConfigEntries.h"

class TSpectrometerConfiguratorImpl : public com::Object<ISpectrometerConfiguratorImpl<TSpectrometerConfiguratorImpl>,
                                                         com::SupportsErrorInfo<ISpectrometerConfigurator>>,
                                      public controller::ReportsAs<CLSID_SpectrometerConfigurator> {
 public:
  TARNEX_DECL_ISPECTROMETERCONFIGURATOR

  HRESULT FinalConstruct() override;
  void FinalRelease() override;

 private:
  // The entries of one key, read into the collections.
  void readKey(controller::ConfigKey key);
  // Entry i (from 0), written under its key unless its value does not convert.
  void writeEntry(LONG i);
  // The one-based position of a value name, letter case counting, or -1.
  LONG indexOf(std::string_view name);

  com::ComPtr<TCollectionImpl> m_regKeys;
  com::ComPtr<TCollectionImpl> m_names;
  com::ComPtr<TCollectionImpl> m_dataTypes;
  com::ComPtr<TCollectionImpl> m_values;
  com::ComPtr<TCollectionImpl> m_notes;
  com::ComPtr<TCollectionImpl> m_readErrors;
  com::ComPtr<TCollectionImpl> m_writeErrors;
  bool m_IsDirty = false;
};
