#pragma once
// The objects of a database index: raw units, reduced documents and spectra, each held in
// keyed collections. A child's link to its parent does not keep the parent alive.
#include <memory>
#include <optional>
#include <string>

#include "com/Com.h"
#include "interfaces/Serdalon.h"
#include "vb/Collection.h"

namespace serialize {

// Marks an object alive until it is destroyed.
class Lifetime {
 public:
  Lifetime() : alive_(std::make_shared<bool>(true)) {}
  ~Lifetime() { *alive_ = false; }
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  std::shared_ptr<const bool> token() const { return alive_; }

 private:
  std::shared_ptr<bool> alive_;
};

// A reference to the object that holds this one: null once that object is gone.
template <class T>
class BackReference {
 public:
  void set(T* target) {
    target_ = target;
    alive_ = target ? target->lifetime.token() : nullptr;
  }
  T* get() const { return alive_ && *alive_ ? target_ : nullptr; }

 private:
  T* target_ = nullptr;
  std::shared_ptr<const bool> alive_;
};

// Items from 1 with optional keys compared without case; Item and Remove take a position or a key.
template <class I>
class KeyedItems {
 public:
  void add(com::ComPtr<I> item, std::optional<std::string> key = std::nullopt) { items_.Add(item, std::move(key)); }
  // Adds under the key, or without one when the key is taken.
  void addKeyedIfFree(com::ComPtr<I> item, const std::string& key);
  com::ComPtr<I> item(const VARIANT& index) const { return items_.Item(indexOf(index)); }
  com::ComPtr<I> item(const std::string& key) const { return items_.Item(key); }
  LONG count() const { return items_.Count(); }
  void remove(const VARIANT& index) { items_.Remove(indexOf(index)); }
  com::ComPtr<IUnknown> newEnum() const;
  std::vector<com::ComPtr<I>> items() const { return items_.items(); }

 private:
  static vb::CollectionIndex indexOf(const VARIANT& index);
  vb::Collection<com::ComPtr<I>> items_;
};

class RawDataUnitObject;
class DatasetUnitObject;
class MdbIndexObject;

class SpectrumDatasetObject
    : public com::Object<_MdbSpectrumDatasetImpl<SpectrumDatasetObject>, com::SupportsErrorInfo<_MdbSpectrumDataset>> {
 public:
  struct Values {
    std::string name;
    LONG id = 0;
    LONG docId = 0;
    double lbe = 0;
    double ww = 0;
    LONG nscans = 0;
    LONG npts = 0;
    std::string region;
  };
  SpectrumDatasetObject(Values values, RawDataUnitObject* rawUnit, DatasetUnitObject* document);
  TARNEX_DECL__MDBSPECTRUMDATASET

 private:
  Values values_;
  BackReference<RawDataUnitObject> rawUnit_;
  BackReference<DatasetUnitObject> document_;
  com::Variant tag_;
};

class SpectrumCollectionObject : public com::Object<_MdbSpectrumCollectionImpl<SpectrumCollectionObject>,
                                                    com::SupportsErrorInfo<_MdbSpectrumCollection>> {
 public:
  TARNEX_DECL__MDBSPECTRUMCOLLECTION
  // Adds a spectrum under its key, or without one when the key is empty or taken.
  com::ComPtr<_MdbSpectrumDataset> addSpectrum(SpectrumDatasetObject::Values values, RawDataUnitObject* rawUnit,
                                               DatasetUnitObject* document, const std::string& key);

 private:
  KeyedItems<_MdbSpectrumDataset> items_;
};

class DatasetUnitObject
    : public com::Object<_MdbDatesetUnitImpl<DatasetUnitObject>, com::SupportsErrorInfo<_MdbDatesetUnit>> {
 public:
  DatasetUnitObject(std::string project, std::string experiment, std::string docName, RawDataUnitObject* parent);
  TARNEX_DECL__MDBDATESETUNIT
  void setId(LONG id) { id_ = id; }
  RawDataUnitObject* parentUnit() const { return parent_.get(); }
  SpectrumCollectionObject& spectrumItems() { return *spectra_; }

  Lifetime lifetime;

 private:
  std::string project_;
  std::string experiment_;
  std::string docName_;
  LONG id_ = 0;
  BackReference<RawDataUnitObject> parent_;
  com::ComPtr<SpectrumCollectionObject> spectra_;
  com::Variant tag_;
};

class DatasetUnitCollectionObject : public com::Object<_MdbDatasetUnitCollectionImpl<DatasetUnitCollectionObject>,
                                                       com::SupportsErrorInfo<_MdbDatasetUnitCollection>> {
 public:
  TARNEX_DECL__MDBDATASETUNITCOLLECTION
  // Adds a document under its name, or without a key when another document has that name
  // in any letter case.
  DatasetUnitObject& addDocument(const std::string& project, const std::string& experiment, const std::string& docName,
                                 RawDataUnitObject* parent);

 private:
  KeyedItems<_MdbDatesetUnit> items_;
};

class RawDataUnitObject
    : public com::Object<_MdbRawDataUnitImpl<RawDataUnitObject>, com::SupportsErrorInfo<_MdbRawDataUnit>> {
 public:
  struct Header {
    LONG id = 0;
    std::string project;
    std::string experiment;
    std::string comment;
    LONG groupId = 0;
    DATE expDate = 0;
    std::string fileName;  // of the database the unit was indexed from
  };
  explicit RawDataUnitObject(Header header);
  TARNEX_DECL__MDBRAWDATAUNIT
  const Header& header() const { return header_; }
  void setId(LONG id) { header_.id = id; }
  // The index that built the unit; null once that index is gone.
  MdbIndexObject* OwnerIndex() const { return ownerIndex_.get(); }
  void OwnerIndex(MdbIndexObject* index);
  // The FileName of the unit's index, or the database it was indexed from once the index is gone.
  std::string indexedFile() const;
  SpectrumCollectionObject& spectrumItems();
  DatasetUnitCollectionObject& childItems() { return *children_; }

  Lifetime lifetime;

 private:
  Header header_;
  BackReference<MdbIndexObject> ownerIndex_;
  com::ComPtr<SpectrumCollectionObject> spectra_;
  com::ComPtr<DatasetUnitCollectionObject> children_;
  com::Variant tag_;
};

class RawDataUnitCollectionObject : public com::Object<_MdbRawDataUnitCollectionImpl<RawDataUnitCollectionObject>,
                                                       com::SupportsErrorInfo<_MdbRawDataUnitCollection>> {
 public:
  TARNEX_DECL__MDBRAWDATAUNITCOLLECTION
  void AddUnit(com::ComPtr<_MdbRawDataUnit> unit) { items_.add(std::move(unit)); }
  std::vector<com::ComPtr<_MdbRawDataUnit>> units() const { return items_.items(); }

 private:
  KeyedItems<_MdbRawDataUnit> items_;
};

}  // namespace serialize
