/*
 * Builds one DDL script that makes the old tables and then fills them with rows. The spectrum
 * table is made twice from one helper, and the group and peak tables twice in a loop, with and
 * without the "Raw" prefix. Rows refer to each other by key, yet no INSERT states its own: the
 * keys are counters that follow the order of the statements, so a row put in between shifts the
 * numbers that later rows rely on. writeScanDatabase runs the script when it has neither a
 * template nor an old file to copy.
 */
#pragma once
// A project database as older versions of the system left it: no schema version, document
// tables without their later fields, a numeric XRayType, peaks without XpsLine, legacy
// spectra (DocID 0), duplicate raw units and orphans.
#include <string>

namespace serialize::test {

// The name goes into the statement unquoted, so it must be a plain identifier. The closing
// semicolon and line break let the caller join statements directly.
inline std::string legacySpectrumTable(const std::string& name) {
  // The defaults carry meaning for the rows below: an INSERT that omits DocID, as for 'a', gets 0
  // and so makes a legacy spectrum, and one that omits obsolete gets False.
  return "CREATE TABLE " + name +
         " (ID COUNTER PRIMARY KEY, DocID LONG DEFAULT 0, name TEXT(50), [Project Name] TEXT(255),"
         " [Experiment Name] TEXT(255), [Experiment Comment] TEXT(255), DocDate DATETIME, EndTime DATETIME,"
         " GroupID LONG, XRayType LONG, lbe DOUBLE DEFAULT 0, ww DOUBLE DEFAULT 10, NumScans LONG DEFAULT 1,"
         " npts LONG DEFAULT 2, region TEXT(50),"
         " obsolete YESNO DEFAULT False);\n";
}

inline std::string legacyDatabaseDdl() {
  std::string ddl = R"(
CREATE TABLE RawtblDoc (DocID COUNTER PRIMARY KEY, DocPath TEXT(255), DocDate DATETIME, DocDesc TEXT(255),
  Project TEXT(255), Experiment TEXT(255));
CREATE TABLE tblDoc (DocID COUNTER PRIMARY KEY, DocName TEXT(255), DocPath TEXT(255), DocDate DATETIME,
  DocDesc TEXT(255), ParentID LONG DEFAULT 0, Project TEXT(255), Experiment TEXT(255));
)" + legacySpectrumTable("RawDataSets") +
                    legacySpectrumTable("DataSets");
  // The first pass makes RawCompositionGroups and RawPeakList, the second CompositionGroups and
  // PeakList. Constraints and annotations have one table each and stay outside the loop.
  for (const char* prefix : {"Raw", ""}) {
    // A std::string is needed because the + below cannot join a literal to a char pointer.
    std::string p = prefix;
    ddl += "CREATE TABLE " + p +
           "CompositionGroups (CompositionGroupID COUNTER PRIMARY KEY, DatasetID LONG, XPSLine TEXT(6));\n"
           "CREATE TABLE " +
           p + "PeakList (PeakID COUNTER PRIMARY KEY, PeakGroupID LONG, ChemicalID TEXT(50) DESCRIPTION 'old');\n";
  }
  // Keys start at 1 in each table. In DataSets, 'g' to 'j' become 3 to 6, so the annotation with
  // Parent 4 belongs to 'h', the obsolete one. The DocID 9 of 'j' matches nothing, as tblDoc ends
  // at 3. Both CompositionGroups, 1 and 2, belong to spectrum 1, the second with an empty XPSLine,
  // and each has one peak. Projects 'P' and 'P ' differ only by a trailing blank.
  return ddl + R"(
CREATE TABLE PeakFitConstraints (constraintid COUNTER PRIMARY KEY, PeakID LONG);
CREATE TABLE Annotations (annotationid COUNTER PRIMARY KEY, Parent LONG, Annotationtype LONG, Caption TEXT(50));

-- Raw units 1 and 2 are one project and experiment, 3 differs only in letter case.
INSERT INTO RawtblDoc (DocDate, Project, Experiment) VALUES (100, 'P', 'E');
INSERT INTO RawtblDoc (DocDate, Project, Experiment) VALUES (101, 'P ', 'E');
INSERT INTO RawtblDoc (DocDate, Project, Experiment) VALUES (102, 'p', 'E');
INSERT INTO tblDoc (DocName, ParentID, Project, Experiment) VALUES ('Fit', 1, 'P', 'E');
INSERT INTO tblDoc (DocName, ParentID, Project, Experiment) VALUES ('Fit', 2, 'P', 'E');
INSERT INTO tblDoc (DocName, ParentID, Project, Experiment) VALUES ('fit', 3, 'p', 'E');
INSERT INTO RawDataSets (DocID, name, [Project Name], [Experiment Name]) VALUES (1, 'C 1s', 'P', 'E');
INSERT INTO RawDataSets (DocID, name, [Project Name], [Experiment Name]) VALUES (2, 'O 1s', 'P', 'E');

-- Legacy acquired spectra of L/X (ids 3 to 6: the second ends first; 6 is obsolete), one
-- without a project and one whose project is blanks.
INSERT INTO RawDataSets (name, [Project Name], [Experiment Name], [Experiment Comment], DocDate, EndTime, GroupID)
  VALUES ('a', 'L', 'X', 'old run', 10, 12, 205);
INSERT INTO RawDataSets (name, [Project Name], [Experiment Name], DocDate, EndTime, GroupID)
  VALUES ('b', 'L', 'X', 11, 11, 205);
INSERT INTO RawDataSets (name, [Project Name], [Experiment Name], DocDate, EndTime, GroupID)
  VALUES ('c', 'L', 'X', 12, 13, 205);
INSERT INTO RawDataSets (name, [Project Name], [Experiment Name], DocDate, EndTime, GroupID, obsolete)
  VALUES ('d', 'L', 'X', 13, 14, 205, True);
INSERT INTO RawDataSets (name, [Project Name], [Experiment Name], DocDate, EndTime, GroupID)
  VALUES ('e', '', 'X', 14, 15, 1);
INSERT INTO RawDataSets (name, [Project Name], [Experiment Name], DocDate, EndTime, GroupID)
  VALUES ('f', '   ', 'X', 15, 16, 1);

-- Reduced spectra: of documents 1 and 2; legacy ones of L/X (one obsolete) and of M/Y, which
-- has no acquired spectra; one whose document is gone.
INSERT INTO DataSets (DocID, name, [Project Name], [Experiment Name], XRayType) VALUES (1, 'C 1s', 'P', 'E', 4);
INSERT INTO DataSets (DocID, name, [Project Name], [Experiment Name]) VALUES (2, 'O 1s', 'P', 'E');
INSERT INTO DataSets (name, [Project Name], [Experiment Name], DocDate, GroupID) VALUES ('g', 'L', 'X', 12, 205);
INSERT INTO DataSets (name, [Project Name], [Experiment Name], GroupID, obsolete) VALUES ('h', 'L', 'X', 205, True);
INSERT INTO DataSets (name, [Project Name], [Experiment Name], DocDate, GroupID) VALUES ('i', 'M', 'Y', 20, 307);
INSERT INTO DataSets (DocID, name, [Project Name], [Experiment Name], DocDate, GroupID) VALUES (9, 'j', 'N', 'Z', 21, 1);

INSERT INTO CompositionGroups (DatasetID, XPSLine) VALUES (1, 'C 1s');
INSERT INTO CompositionGroups (DatasetID, XPSLine) VALUES (1, '');
INSERT INTO PeakList (PeakGroupID) VALUES (1);
INSERT INTO PeakList (PeakGroupID) VALUES (2);
INSERT INTO RawCompositionGroups (DatasetID, XPSLine) VALUES (1, 'O 1s');
INSERT INTO RawPeakList (PeakGroupID) VALUES (1);

-- Annotations of spectrum 1 (kept) and of the obsolete legacy spectrum 4 (removed with it).
INSERT INTO Annotations (Parent, Annotationtype, Caption) VALUES (1, 0, 'kept');
INSERT INTO Annotations (Parent, Annotationtype, Caption) VALUES (4, 0, 'gone');
)";
}

}  // namespace serialize::test
