-- The document tables of a project database: raw units (acquisition sets) with their acquired
-- spectra, and reduced documents with their spectra, composition groups, peaks, constraints and
-- annotations. The reduced tables are the twins of the raw ones, whose prefix "Raw" the
-- document loaders put before a table's name.
CREATE TABLE RawtblDoc (
  DocID COUNTER PRIMARY KEY,
  DocPath TEXT(255),
  DocDate DATETIME,
  Project TEXT(255) NOT NULL NO ZERO LENGTH DEFAULT 'Unknown Project',
  Experiment TEXT(255) NOT NULL NO ZERO LENGTH DEFAULT 'Unknown Experiment',
  DocDesc MEMO,
  DocType LONG NOT NULL DEFAULT 0 DESCRIPTION "An enumeration that indicates type, e.g MRS, DPR",
  PropertyList MEMO DESCRIPTION "A string list in form of Key=Value with separator <;>",
  AggregateLink LONG NOT NULL DEFAULT 0
    DESCRIPTION "Foreign key to Aggregate field for use with line scans, depth profiles",
  DocName TEXT(255)
);
CREATE INDEX ByProjectExperiment ON RawtblDoc (Project, Experiment);

CREATE TABLE tblDoc (
  DocID COUNTER PRIMARY KEY,
  DocName TEXT(255),
  DocPath TEXT(255),
  DocDate DATETIME,
  DocDesc MEMO,
  DocType LONG NOT NULL DEFAULT 0 DESCRIPTION "An enumeration that indicates type, e.g MRS, DPR",
  ParentID LONG NOT NULL DEFAULT 0 DESCRIPTION "Foreign key to RawtblDoc table",
  Project TEXT(255) NOT NULL NO ZERO LENGTH DEFAULT 'Unknown Project',
  Experiment TEXT(255) NOT NULL NO ZERO LENGTH DEFAULT 'Unknown Experiment',
  PropertyList MEMO DESCRIPTION "A string list in form of Key=Value with separator <;>"
);
CREATE INDEX ByParent ON tblDoc (ParentID);

CREATE TABLE RawDataSets (
  ID COUNTER PRIMARY KEY,
  docId LONG DEFAULT 0,
  name TEXT(255),
  [Project Name] TEXT(255),
  [experiment name] TEXT(255),
  [Experiment Comment] MEMO,
  DocDate DATETIME,
  History MEMO,
  Comment MEMO,
  User TEXT(255),
  lbe DOUBLE,
  cbe DOUBLE,
  XShift DOUBLE,
  YOffset DOUBLE,
  YScale DOUBLE,
  ww DOUBLE,
  StartTime DATETIME,
  EndTime DATETIME,
  res LONG,
  XRayType MEMO DEFAULT '' DESCRIPTION "string representation of a source and satellites",
  Xray LONG DEFAULT 0 DESCRIPTION "Has meaning to spectra imported from Zuzivi",
  GroupID LONG,
  SpotSize LONG,
  Sig YESNO DEFAULT False,
  Dither YESNO DEFAULT False,
  Hlin YESNO DEFAULT False,
  NumScans LONG,
  [EvStep/dbe] DOUBLE,
  DataType LONG,
  Data LONGBINARY,
  npts LONG,
  Method TEXT(255),
  Template TEXT(255),
  scriptlinenum LONG,
  Tag MEMO,
  IsScanned YESNO DEFAULT False,
  DwellMs LONG,
  DetWidth DOUBLE,
  Visible YESNO DEFAULT True,
  FGeV DOUBLE,
  region TEXT(255),
  Recipe TEXT(255),
  Color LONG,
  LineStyle LONG,
  EtchTime DATETIME,
  Cycle LONG,
  SrcEnergy DOUBLE,
  SenFactorExp DOUBLE,
  BEShift DOUBLE DEFAULT 0 DESCRIPTION "charge shift for this spectrum",
  SatelliteSubtracted YESNO DEFAULT False
    DESCRIPTION "Indicates that the spectrum has been satellite-subtracted previously",
  SpotType LONG DEFAULT 0
    DESCRIPTION "Case 0 means not a mono configuration. Case 1-5 defines various spot and or line profiles.",
  ScriptCopyID LONG DEFAULT -1,
  obsolete YESNO DEFAULT False
);
CREATE INDEX ByDocument ON RawDataSets (docId);
CREATE INDEX ByProjectExperiment ON RawDataSets ([Project Name], [experiment name]);
CREATE TABLE RawCompositionGroups (
  CompositionGroupID COUNTER PRIMARY KEY,
  DatasetID LONG NOT NULL,
  LowBEIndex LONG,
  MidBEIndex LONG,
  HighBEIndex LONG,
  Area DOUBLE,
  MultiFlg YESNO DEFAULT False,
  BackgroundType LONG,
  BackgroundDataType LONG,
  BackgroundYValues LONGBINARY,
  BackgroundXValues LONGBINARY,
  CompositeDataType LONG,
  WasFitted YESNO DEFAULT False,
  Chisquare DOUBLE,
  NumIterations LONG,
  CompositeArray LONGBINARY,
  XpsLine TEXT(32),
  Tag MEMO
);
CREATE INDEX ByDataset ON RawCompositionGroups (DatasetID);
CREATE TABLE RawPeakList (
  PeakID COUNTER PRIMARY KEY,
  PeakGroupID LONG NOT NULL,
  DisplayName TEXT(255),
  ChemicalID TEXT(255) DESCRIPTION "For future use",
  XpsLine TEXT(32) DESCRIPTION "E.g. 'C 1s', 'S 2p'",
  [Sensitivity Factor] DOUBLE,
  Be DOUBLE,
  IsFitted YESNO DEFAULT False,
  Fwhm DOUBLE,
  Height DOUBLE,
  Area DOUBLE,
  GaussPct DOUBLE,
  AsymmPct DOUBLE,
  SrcEnergy DOUBLE,
  CrossSec DOUBLE,
  SensFactorExponent DOUBLE,
  EnvDataType LONG,
  EnvelopeArray LONGBINARY,
  IsIncluded TEXT(1),
  Tag MEMO
);
CREATE INDEX ByGroup ON RawPeakList (PeakGroupID);
CREATE TABLE RawPeakFitConstraints (
  constraintid COUNTER PRIMARY KEY,
  PeakID LONG NOT NULL,
  PkParam LONG,
  IsFixed YESNO DEFAULT False,
  MasterPeakID LONG,
  MasterPeakParam LONG,
  RelationType LONG,
  ConstValue DOUBLE,
  Tag MEMO
);
CREATE INDEX ByPeak ON RawPeakFitConstraints (PeakID);
CREATE TABLE RawAnnotations (
  annotationid COUNTER PRIMARY KEY,
  Parent LONG,
  Annotationtype LONG,
  BeCoord DOUBLE,
  YCoord LONG,
  XOffset DOUBLE,
  YOffset LONG,
  Angle LONG,
  Attrib LONG,
  Color LONG,
  Alignment LONG,
  Pitch LONG,
  Caption MEMO,
  FontName TEXT(64),
  FontSize LONG,
  Tag MEMO
);
CREATE INDEX ByParent ON RawAnnotations (Parent, Annotationtype);

CREATE TABLE DataSets LIKE RawDataSets;
CREATE TABLE CompositionGroups LIKE RawCompositionGroups;
CREATE TABLE PeakList LIKE RawPeakList;
CREATE TABLE PeakFitConstraints LIKE RawPeakFitConstraints;
CREATE TABLE Annotations LIKE RawAnnotations;

-- Deleting a document deletes its spectra, and with them their groups, peaks and constraints.
ALTER TABLE DataSets ADD CONSTRAINT TblDocDatasets FOREIGN KEY (DocId) REFERENCES TblDoc (DocId)
  ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE RawCompositionGroups ADD CONSTRAINT RawDatasetsCompositionGroups FOREIGN KEY (DatasetID)
  REFERENCES RawDataSets (ID) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE RawPeakList ADD CONSTRAINT RawCompositionGroupsPeakList FOREIGN KEY (PeakGroupID)
  REFERENCES RawCompositionGroups (CompositionGroupID) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE RawPeakFitConstraints ADD CONSTRAINT RawPeakListPeakFitConstraints FOREIGN KEY (PeakID)
  REFERENCES RawPeakList (PeakID) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE CompositionGroups ADD CONSTRAINT DatasetsCompositionGroups FOREIGN KEY (DatasetID)
  REFERENCES DataSets (ID) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE PeakList ADD CONSTRAINT CompositionGroupsPeakList FOREIGN KEY (PeakGroupID)
  REFERENCES CompositionGroups (CompositionGroupID) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE PeakFitConstraints ADD CONSTRAINT PeakListPeakFitConstraints FOREIGN KEY (PeakID)
  REFERENCES PeakList (PeakID) ON UPDATE CASCADE ON DELETE CASCADE;

-- Any row proves that raw spectra of the project and experiment are stored, legacy rows included.
CREATE PROCEDURE qryRawExperimentbyName (pparm Text(255), eparm Text(255)) AS
  SELECT ID, docId, ScriptCopyID FROM RawDataSets WHERE [Project Name] = [pparm] AND [experiment name] = [eparm];
-- The stored spectra of a project and experiment, raw and analysed, removed before a save in place;
-- a raw spectrum's groups, peaks and constraints go with it.
CREATE PROCEDURE qryDelRawExperiment (pparm Text(255), eparm Text(255)) AS
  DELETE FROM RawDataSets WHERE [Project Name] = [pparm] AND [experiment name] = [eparm];
CREATE PROCEDURE qryDelExperiment (pparm Text(255), eparm Text(255)) AS
  DELETE FROM DataSets WHERE [Project Name] = [pparm] AND [experiment name] = [eparm];

CREATE VIEW qrytblrawdatasets AS SELECT * FROM RawDataSets WHERE obsolete = False ORDER BY ID;
CREATE VIEW qryRawCompGroups AS SELECT * FROM RawCompositionGroups ORDER BY CompositionGroupID;
CREATE VIEW qrytblrawPeakList AS SELECT * FROM RawPeakList ORDER BY PeakID;
CREATE VIEW qrytblrawPeakFitconstraints AS SELECT * FROM RawPeakFitConstraints ORDER BY constraintid;
CREATE VIEW qryRawDataSetAnnotations AS SELECT * FROM RawAnnotations ORDER BY annotationid;
CREATE PROCEDURE qryRawMarkOld (iparm Long) AS UPDATE RawDataSets SET obsolete = True WHERE ID = [iparm];
CREATE VIEW qryListRawProjects AS
  SELECT [Project Name], [experiment name], First([Experiment Comment]) AS [Experiment Comment], Min(ID) AS firstofID
  FROM RawDataSets WHERE obsolete = False GROUP BY [Project Name], [experiment name]
  ORDER BY [Project Name], [experiment name];

CREATE VIEW qrytbldatasets AS SELECT * FROM DataSets WHERE obsolete = False ORDER BY ID;
CREATE VIEW qryCompGroups AS SELECT * FROM CompositionGroups ORDER BY CompositionGroupID;
CREATE VIEW qrytblPeakList AS SELECT * FROM PeakList ORDER BY PeakID;
CREATE VIEW qrytblPeakFitconstraints AS SELECT * FROM PeakFitConstraints ORDER BY constraintid;
CREATE VIEW qryDataSetAnnotations AS SELECT * FROM Annotations ORDER BY annotationid;
CREATE PROCEDURE qryMarkOld (iparm Long) AS UPDATE DataSets SET obsolete = True WHERE ID = [iparm];
CREATE VIEW qryListProjects AS
  SELECT [Project Name], [experiment name], First([Experiment Comment]) AS [Experiment Comment], Min(ID) AS firstofID
  FROM DataSets WHERE obsolete = False GROUP BY [Project Name], [experiment name]
  ORDER BY [Project Name], [experiment name];

-- The acquired spectra of a project (and experiment) that carry a saved script copy.
CREATE PROCEDURE qryListSavedScriptsfromDoc (pparm Text(255)) AS
  SELECT * FROM RawDataSets WHERE [Project Name] = [pparm] AND ScriptCopyID > 0 ORDER BY ID;
CREATE PROCEDURE qryListSavedScriptsfromDocExp (pparm Text(255), eparm Text(255)) AS
  SELECT * FROM RawDataSets WHERE [Project Name] = [pparm] AND [experiment name] = [eparm] AND ScriptCopyID > 0
  ORDER BY ID;
