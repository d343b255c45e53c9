/*
 * Implements the in-memory tree that describes a database's contents: raw data units hold spectra
 * and reduced documents, and documents hold spectra of their own. The three kinds of collection
 * share KeyedItems, which finds an item by key or position and enumerates over a copy. Objects
 * take their descriptive values at construction and answer from them without going back to the
 * database. Links to the parent are set in the constructors or through OwnerIndex, and interface
 * pointers from callers are turned back into the implementing objects before they are stored.
 */
#include "IndexObjects.h"

#include "MdbIndexObject.h"
#include "com/EnumVariant.h"

namespace serialize {

// Tries the key first and adds the item without one when that fails, for example because the key
// is taken. The item is then still counted and enumerated, but can be reached only by position.
template <class I>
void KeyedItems<I>::addKeyedIfFree(com::ComPtr<I> item, const std::string& key) {
  try {
    items_.Add(item, key);
  } catch (const com::ComError&) { items_.Add(item); }
}

// Copies the present items into the enumerator, so adding or removing during a loop does not
// disturb it.
template <class I>
com::ComPtr<IUnknown> KeyedItems<I>::newEnum() const {
  std::vector<com::Variant> all;
  for (const com::ComPtr<I>& item : items_.items()) all.emplace_back(static_cast<IDispatch*>(item.get()));
  com::ComPtr<IUnknown> enumerator;
  if (HRESULT hr = com::createSnapshotEnum(std::move(all), enumerator.out()); FAILED(hr)) com::fail(hr);
  return enumerator;
}

// Text is a key and anything else is converted to a position, so the string "3" looks for the key
// "3" while the number 3 asks for the third item.
template <class I>
vb::CollectionIndex KeyedItems<I>::indexOf(const VARIANT& index) {
  com::Variant value(index);
  if (value.vt == VT_BSTR) return value.toString();
  return static_cast<long>(value.toLong());
}

// The member templates are defined in this source file, so each interface kept in a KeyedItems
// needs its instantiation here; a new collection type without one fails to link.
template class KeyedItems<_MdbSpectrumDataset>;
template class KeyedItems<_MdbDatesetUnit>;
template class KeyedItems<_MdbRawDataUnit>;

namespace {

template <class T>
com::ComPtr<typename T::Primary> interfaceOf(T* object) {
  return com::ComPtr<typename T::Primary>(object);
}

// An omitted, Empty or Null key gives empty text, which the add methods take to mean no key. A
// caller passing empty text gets the same result.
std::string keyOf(const VARIANT& key) {
  com::Variant value(key);
  return value.isMissing() || value.isEmpty() || value.isNull() ? std::string() : value.toString();
}

}  // namespace

// Either parent is whatever the caller passes: the raw unit, the document or both. The object only
// records the links; it does not add itself to a collection.
SpectrumDatasetObject::SpectrumDatasetObject(Values values, RawDataUnitObject* rawUnit, DatasetUnitObject* document)
    : values_(std::move(values)) {
  rawUnit_.set(rawUnit);
  document_.set(document);
}

com::ComPtr<_MdbDatesetUnit> SpectrumDatasetObject::parentDataUnit() { return interfaceOf(document_.get()); }
com::ComPtr<_MdbRawDataUnit> SpectrumDatasetObject::parentRawDataUnit() { return interfaceOf(rawUnit_.get()); }
com::Bstr SpectrumDatasetObject::region() { return com::Bstr(values_.region); }
LONG SpectrumDatasetObject::npts() { return values_.npts; }
LONG SpectrumDatasetObject::nscans() { return values_.nscans; }
double SpectrumDatasetObject::ww() { return values_.ww; }
double SpectrumDatasetObject::lbe() { return values_.lbe; }
LONG SpectrumDatasetObject::docId() { return values_.docId; }
LONG SpectrumDatasetObject::id() { return values_.id; }
com::Bstr SpectrumDatasetObject::spectrumName() { return com::Bstr(values_.name); }
com::Variant SpectrumDatasetObject::tag() { return tag_; }
void SpectrumDatasetObject::setTag(const VARIANT& newVal) { tag_ = newVal; }
// Assignment by value and by reference store the tag alike, so callers may use either form.
void SpectrumDatasetObject::setRefTag(const VARIANT& newVal) { tag_ = newVal; }

// Used with implementation objects directly, and by add below for callers that hold interfaces. A
// key that is already taken does not fail the call; the spectrum is added without it.
com::ComPtr<_MdbSpectrumDataset> SpectrumCollectionObject::addSpectrum(SpectrumDatasetObject::Values values,
                                                                       RawDataUnitObject* rawUnit,
                                                                       DatasetUnitObject* document,
                                                                       const std::string& key) {
  com::ComPtr<_MdbSpectrumDataset> spectrum(com::make<SpectrumDatasetObject>(std::move(values), rawUnit, document));
  if (key.empty())
    items_.add(spectrum);
  else
    items_.addKeyedIfFree(spectrum, key);
  return spectrum;
}

com::ComPtr<_MdbSpectrumDataset> SpectrumCollectionObject::add(std::string_view SpectrumName, LONG id, LONG docId,
                                                               double lbe, double ww, LONG nscans, LONG npts,
                                                               std::string_view region, _MdbRawDataUnit* parentRawUnit,
                                                               _MdbDatesetUnit* parentUnit, const VARIANT& sKey) {
  // The braces fill Values by position, so this order must match the order of its fields. Several
  // neighbours are of the same type, and a swap would still compile.
  return addSpectrum({std::string(SpectrumName), id, docId, lbe, ww, nscans, npts, std::string(region)},
                     com::implementationOf<RawDataUnitObject>(parentRawUnit),
                     com::implementationOf<DatasetUnitObject>(parentUnit), keyOf(sKey));
}

com::ComPtr<_MdbSpectrumDataset> SpectrumCollectionObject::item(const VARIANT& vntIndexKey) {
  return items_.item(vntIndexKey);
}
LONG SpectrumCollectionObject::count() { return items_.count(); }
void SpectrumCollectionObject::remove(const VARIANT& vntIndexKey) { items_.remove(vntIndexKey); }
com::ComPtr<IUnknown> SpectrumCollectionObject::newEnum() { return items_.newEnum(); }

// The spectrum collection is made at once, so spectra() has one to return even for a document
// without spectra.
DatasetUnitObject::DatasetUnitObject(std::string project, std::string experiment, std::string docName,
                                     RawDataUnitObject* parent)
    : project_(std::move(project)),
      experiment_(std::move(experiment)),
      docName_(std::move(docName)),
      spectra_(com::make<SpectrumCollectionObject>()) {
  parent_.set(parent);
}

com::ComPtr<_MdbSpectrumCollection> DatasetUnitObject::spectra() { return interfaceOf(spectra_.get()); }
// Documents carry no group here and always answer 0.
LONG DatasetUnitObject::groupID() { return 0; }
LONG DatasetUnitObject::id() { return id_; }
// Zero is the automation date 30 December 1899; callers should not show it as a real experiment
// date.
DATE DatasetUnitObject::expDate() { return 0; }
com::ComPtr<_MdbRawDataUnit> DatasetUnitObject::parent() { return interfaceOf(parent_.get()); }
com::Bstr DatasetUnitObject::docName() { return com::Bstr(docName_); }
com::Bstr DatasetUnitObject::experiment() { return com::Bstr(experiment_); }
com::Bstr DatasetUnitObject::project() { return com::Bstr(project_); }
com::Variant DatasetUnitObject::tag() { return tag_; }
void DatasetUnitObject::setTag(const VARIANT& newVal) { tag_ = newVal; }
void DatasetUnitObject::setRefTag(const VARIANT& newVal) { tag_ = newVal; }

// Files the document under its name, or without a key when that name is taken, so two documents of
// the same name can both be listed.
DatasetUnitObject& DatasetUnitCollectionObject::addDocument(const std::string& project, const std::string& experiment,
                                                            const std::string& docName, RawDataUnitObject* parent) {
  com::ComPtr<DatasetUnitObject> document(com::make<DatasetUnitObject>(project, experiment, docName, parent));
  items_.addKeyedIfFree(interfaceOf(document.get()), docName);
  // The local pointer ends here; the reference stays good because the collection holds the
  // document, and only as long as something does.
  return *document;
}

// Unlike addDocument, this does not fall back when a key cannot be used: the error goes to the
// caller and the document is not added.
com::ComPtr<_MdbDatesetUnit> DatasetUnitCollectionObject::add(std::string_view Project, std::string_view Experiment,
                                                              std::string_view DocName, _MdbRawDataUnit* parent,
                                                              const VARIANT& sKey) {
  com::ComPtr<DatasetUnitObject> document(
      com::make<DatasetUnitObject>(std::string(Project), std::string(Experiment), std::string(DocName),
                                   com::implementationOf<RawDataUnitObject>(parent)));
  std::string key = keyOf(sKey);
  com::ComPtr<_MdbDatesetUnit> added = interfaceOf(document.get());
  // No key is passed as nullopt rather than as empty text, which would itself be a key.
  items_.add(added, key.empty() ? std::nullopt : std::optional<std::string>(key));
  return added;
}

com::ComPtr<_MdbDatesetUnit> DatasetUnitCollectionObject::item(const VARIANT& vntIndexKey) {
  return items_.item(vntIndexKey);
}
LONG DatasetUnitCollectionObject::count() { return items_.count(); }
void DatasetUnitCollectionObject::remove(const VARIANT& vntIndexKey) { items_.remove(vntIndexKey); }
com::ComPtr<IUnknown> DatasetUnitCollectionObject::newEnum() { return items_.newEnum(); }

// The children are made at once, the spectrum collection only when first asked for.
RawDataUnitObject::RawDataUnitObject(Header header)
    : header_(std::move(header)), children_(com::make<DatasetUnitCollectionObject>()) {}

// The only place that makes the collection; go through it rather than through spectra_, which may
// still be null.
SpectrumCollectionObject& RawDataUnitObject::spectrumItems() {
  if (!spectra_) spectra_ = com::make<SpectrumCollectionObject>();
  return *spectra_;
}

void RawDataUnitObject::OwnerIndex(MdbIndexObject* index) { ownerIndex_.set(index); }

// The file name of the owning index comes first. The header's own name serves when no index is set
// or the index has no name yet.
std::string RawDataUnitObject::indexedFile() const {
  if (MdbIndexObject* index = OwnerIndex()) {
    std::string file = index->fileName().str();
    if (!file.empty()) return file;
  }
  return header_.fileName;
}

LONG RawDataUnitObject::groupID() { return header_.groupId; }
// Reading this property creates the collection if needed, so a unit without spectra gives an empty
// collection rather than nothing.
com::ComPtr<_MdbSpectrumCollection> RawDataUnitObject::spectra() { return interfaceOf(&spectrumItems()); }
com::ComPtr<_MdbDatasetUnitCollection> RawDataUnitObject::children() { return interfaceOf(children_.get()); }
LONG RawDataUnitObject::id() { return header_.id; }
DATE RawDataUnitObject::expDate() { return header_.expDate; }
com::Bstr RawDataUnitObject::experiment() { return com::Bstr(header_.experiment); }
com::Bstr RawDataUnitObject::project() { return com::Bstr(header_.project); }
com::Variant RawDataUnitObject::tag() { return tag_; }
void RawDataUnitObject::setTag(const VARIANT& newVal) { tag_ = newVal; }
void RawDataUnitObject::setRefTag(const VARIANT& newVal) { tag_ = newVal; }
com::Bstr RawDataUnitObject::comment() { return com::Bstr(header_.comment); }
// Changes the comment held in memory only; nothing is written to the database here.
void RawDataUnitObject::setComment(std::string_view newVal) { header_.comment = newVal; }

com::ComPtr<_MdbRawDataUnit> RawDataUnitCollectionObject::item(const VARIANT& vntIndexKey) {
  return items_.item(vntIndexKey);
}
LONG RawDataUnitCollectionObject::count() { return items_.count(); }
void RawDataUnitCollectionObject::remove(const VARIANT& vntIndexKey) { items_.remove(vntIndexKey); }
com::ComPtr<IUnknown> RawDataUnitCollectionObject::newEnum() { return items_.newEnum(); }

}  // namespace serialize
