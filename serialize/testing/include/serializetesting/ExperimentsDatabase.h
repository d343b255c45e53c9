#pragma once
// A project database of experiments of one shape, as a lab's database holds them after years: each
// a raw unit of spectra and one analysis of them whose spectra carry a fitted group of three peaks
// tied by constraints and an annotation.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "com/Com.h"
#include "dao/Database.h"

namespace serialize::test {

class ExperimentsDatabase {
 public:
  // Copies the delivered template to file and writes the experiments "run0", "run1", … of project
  // "Steel" into it in one transaction; the database stays open.
  ExperimentsDatabase(const std::filesystem::path& file, int experiments, int spectraEach, int pointsEach);

  std::shared_ptr<dao::Database> db;
  // Each experiment's analysis and raw unit, in the order written.
  std::vector<long> docIds, unitIds;
  // The middle experiment's.
  long docId = 0;
  long unitId = 0;
  std::string experiment;

 private:
  long add(const char* table, const std::vector<std::pair<const char*, com::Variant>>& values, const char* key,
           const std::vector<std::pair<const char*, com::Variant>>& more);
  com::Variant counts(int n);
  void addRawSpectrum(long unit, const std::string& run);
  void addSpectrum(long document);

  int points_;
  std::map<std::string, std::shared_ptr<dao::Recordset>> tables_;
  com::ComPtr<IDispatch> engine_;
};

}  // namespace serialize::test
