#pragma once
// The cross-section table in use: the built-in rows or the table "Scofield" of a Jet
// database, found by row number, line name or binding energy. Failures are thrown as
// com::ComError with their text.
#include <map>
#include <string>

#include "xsectacore/ScEntry.h"
#include "com/Unknown.h"

// Line name to the first row of that name, as a row number.
using TLineIndex = std::map<std::string, std::size_t>;

class TScofLookup {
 public:
  TScofLookup();

  void LoadDefaults();
  // The previous table is gone even when the load fails: the table is then empty.
  void LoadFromFile(const std::string& path);

  const ScEntry& EntryAt(int row) const;
  // The row of the normal form of name, which then replaces name; null when none has it.
  const ScEntry* FindLine(std::string& name) const;
  TScEntries EntriesByBE(double energy, bool principalOnly) const;
  const TScEntries& Rows() const { return rows_; }

  // The folder holding "programdb.mdb": the viewer control's folder or its parent; empty
  // when neither has one.
  std::string FindProgramMdbPath() const;
  // Loads the table the user's settings or the dialog "Locate Scofield Table" name; true
  // when a table was loaded from a file, false when the built-in one is in use.
  bool UISearchAndLoad();

 private:
  void clear();
  void buildIndex();
  void appendRecords(const VARIANT& block);

  TScEntries rows_;
  TLineIndex index_;
};

// True when a file (not a folder) exists at path.
bool FileExists(const std::string& path);

// The folder of the registered viewer control library, or empty.
std::string FindViewerFolder();
