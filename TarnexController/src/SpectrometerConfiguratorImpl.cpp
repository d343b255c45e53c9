/*
 * Presents the controller's registry settings as parallel collections that a client can inspect,
 * edit and write back. Keys, notes, names, values and types share one row per setting, and that
 * common index is what ties them together. FinalConstruct creates the collections, hooks up change
 * tracking and does the first read. Reading replaces an unreadable value with its default and
 * records the error; writing goes row by row, logs values that do not convert, and stops at a key
 * that cannot be opened.
 */
#include "SpectrometerConfiguratorImpl.h"

#include "controllercore/RegistryValue.h"
#include "registry/Key.h"

namespace {

using namespace controller;

ClassRegistration registration(CLSID_SpectrometerConfigurator,
                               com::aggregatableCreator<TSpectrometerConfiguratorImpl>());

constexpr ConfigKey kKeys[] = {ConfigKey::Parameters, ConfigKey::Configuration, ConfigKey::Detector};

void append(TCollectionImpl& collection, const com::Variant& value) { collection.append(&value); }

std::string errorText(std::string_view keyText, std::string_view name, std::string_view message) {
  return std::string(keyText) + "\\" + std::string(name) + ": " + std::string(message);
}

com::Variant variantOf(const ConfigValue& value) {
  // The visit selects the Variant constructor for whichever type the value currently holds.
  return std::visit([](const auto& v) { return com::Variant(v); }, value);
}

// Only the keys of the controller's vocabulary are written: a client that replaced a key text
// cannot make the configurator write anywhere else.
registry::Key openForWriting(const std::string& text) {
  // Built up front because both failures below report it, differing only in the error number.
  const std::string failure = "SpectrometerConfigurator::WriteToRegistry: Error opening registry key " + text;
  const auto keyName = keyNamed(text);
  if (!keyName) com::fail(failure + ". Error number " + std::to_string(ERROR_ACCESS_DENIED), E_ACCESSDENIED);
  try {
    // The path comes from the recognised key name, never from the client's text.
    return registry::Key::create(HKEY_LOCAL_MACHINE, keyPath(*keyName));
  } catch (const registry::RegistryError& e) { com::fail(failure + ". Error number " + std::to_string(e.code())); }
}

}  // namespace

HRESULT TSpectrometerConfiguratorImpl::FinalConstruct() {
  // Iterates over addresses because the members themselves are assigned; the loop below can use
  // copies of the pointers, since it only calls through them.
  for (auto* collection : {&m_regKeys, &m_names, &m_dataTypes, &m_values, &m_notes, &m_readErrors, &m_writeErrors}) {
    *collection = com::make<TCollectionImpl>();
  }
  // The two error collections are left out: they are reports, not settings, so changing them does
  // not mark the object dirty.
  for (auto& watched : {m_regKeys, m_notes, m_names, m_values, m_dataTypes}) {
    watched->setChangeNotification([this] { m_IsDirty = true; });
  }
  // Names and types are closed to clients but not to this class: readFromRegistry still clears and
  // refills them through clear and append.
  m_names->setReadOnly(true);
  m_dataTypes->setReadOnly(true);
  return ReadFromRegistry();
}

void TSpectrometerConfiguratorImpl::FinalRelease() {
  // The callbacks capture this, and a client may hold a collection longer than the configurator,
  // so they must be removed before the object goes.
  for (auto& watched : {m_regKeys, m_notes, m_names, m_values, m_dataTypes}) watched->setChangeNotification({});
}

com::ComPtr<ICollection> TSpectrometerConfiguratorImpl::registryKeys() { return m_regKeys; }
com::ComPtr<ICollection> TSpectrometerConfiguratorImpl::valueNames() { return m_names; }
com::ComPtr<ICollection> TSpectrometerConfiguratorImpl::dataTypes() { return m_dataTypes; }
com::ComPtr<ICollection> TSpectrometerConfiguratorImpl::values() { return m_values; }
com::ComPtr<ICollection> TSpectrometerConfiguratorImpl::notes() { return m_notes; }
com::ComPtr<ICollection> TSpectrometerConfiguratorImpl::readErrors() { return m_readErrors; }
com::ComPtr<ICollection> TSpectrometerConfiguratorImpl::writeErrors() { return m_writeErrors; }
bool TSpectrometerConfiguratorImpl::isDirty() { return m_IsDirty; }

void TSpectrometerConfiguratorImpl::readFromRegistry() {
  // m_writeErrors is not cleared, so the messages of the last write survive a read;
  // writeToRegistry clears them itself.
  for (auto& collection : {m_regKeys, m_notes, m_names, m_values, m_dataTypes, m_readErrors}) collection->clear();
  // The order of kKeys sets the order of the rows: Parameters first, then Configuration, then
  // Detector.
  for (ConfigKey key : kKeys) readKey(key);
}

void TSpectrometerConfiguratorImpl::readKey(ConfigKey keyName) {
  // Optional so that the key can be opened inside the try block and still be used after it.
  std::optional<registry::Key> key;
  try {
    key = registry::Key::create(HKEY_LOCAL_MACHINE, keyPath(keyName));
  } catch (const registry::RegistryError&) {
    com::fail("Error reading registry subkey: " + std::string(keyPath(keyName)));
  }
  for (const ConfigEntry& entry : configEntries()) {
    // The whole table is scanned once per key, and an entry is taken only in the pass of its own
    // key.
    if (entry.key != keyName) continue;
    const auto read = readRegistryValue(*key, entry.valueName, entry.type);
    ConfigValue value;
    if (const auto* error = std::get_if<ValueError>(&read)) {
      append(*m_readErrors, errorText(keyText(keyName), entry.valueName, error->text));
      // The default keeps the row complete: a failed read adds one message and still yields a
      // setting that can be edited and saved.
      value = entry.defaultValue(spectrometerConfig());
    } else {
      value = std::get<ConfigValue>(read);
    }
    // These five appends belong together; leaving one out would shift every later row of that
    // collection against the others.
    append(*m_regKeys, keyText(keyName));
    append(*m_notes, entry.note);
    append(*m_names, entry.valueName);
    append(*m_values, variantOf(value));
    append(*m_dataTypes, typeText(entry.type));
  }
}

void TSpectrometerConfiguratorImpl::writeToRegistry() {
  const LONG n = m_regKeys->count();
  // Clients can change some of these collections, so the lengths may differ: 13 values against 12
  // names stops the write before anything is saved. Notes are not compared because they are not
  // written.
  if (m_names->count() != n || m_values->count() != n || m_dataTypes->count() != n) {
    com::fail("Spectrometer Configurator in inconsistent state. Unable to save to registry");
  }
  m_writeErrors->clear();
  // A value that does not convert is logged and the loop goes on, but a key that cannot be opened
  // raises an error; the rows before it are then already written.
  for (LONG i = 0; i < n; ++i) writeEntry(i);
}

void TSpectrometerConfiguratorImpl::writeEntry(LONG i) {
  com::Variant vKey, vName, vVal, vType;
  // Collection items count from 1 and the loop from 0, so row 0 is item 1.
  HRCHECK(m_regKeys->get_Item(i + 1, &vKey));
  HRCHECK(m_names->get_Item(i + 1, &vName));
  HRCHECK(m_values->get_Item(i + 1, &vVal));
  HRCHECK(m_dataTypes->get_Item(i + 1, &vType));
  const std::string keyText = vKey.toString();
  const std::string name = vName.toString();
  const std::string type = vType.toString();
  // Rows of any other type are skipped before the key is opened and leave no entry in
  // m_writeErrors.
  if (type != typeText(ConfigType::String) && type != typeText(ConfigType::Dword)) return;
  registry::Key key = openForWriting(keyText);
  com::Variant converted;
  if (type == typeText(ConfigType::String)) {
    // Success returns here, so the append below is reached only when the conversion failed.
    if (SUCCEEDED(vVal.tryChange(VT_BSTR, converted))) return key.writeString(name, com::view(converted.bstrVal));
    append(*m_writeErrors, errorText(keyText, name, "Error converting value to string"));
  } else {
    // Converted as a signed number and then cast with its bits unchanged, so -1 is stored as
    // 0xFFFFFFFF.
    if (SUCCEEDED(vVal.tryChange(VT_I4, converted))) return key.writeDword(name, static_cast<DWORD>(converted.lVal));
    append(*m_writeErrors, errorText(keyText, name, "Error converting value to DWORD"));
  }
}

com::Variant TSpectrometerConfiguratorImpl::valueEntry(std::string_view Name) {
  const LONG index = indexOf(Name);
  com::Variant value;
  // An unknown name raises no error; the caller gets a default-constructed Variant.
  if (index > 0) HRCHECK(m_values->get_Item(index, &value));
  return value;
}

void TSpectrometerConfiguratorImpl::setValueEntry(std::string_view Name, const VARIANT& newVal) {
  const LONG index = indexOf(Name);
  // An unknown name is ignored, and no new row is added for it.
  if (index > 0) HRCHECK(m_values->put_Item(index, newVal));
}

LONG TSpectrometerConfiguratorImpl::indexOf(std::string_view name) {
  com::Variant wanted(name);
  // Both callers treat only an index above 0 as found, which fits items counted from 1. The preset
  // -1 stands for "not found" if IndexByValue writes nothing.
  LONG index = -1;
  m_names->IndexByValue(&wanted, &index);
  return index;
}
