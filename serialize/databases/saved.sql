-- Scripts saved with acquired data: the fields of the working copies, one copy per data set.
CREATE TABLE tblSavedExperiment LIKE tblExperiment;
CREATE TABLE tblSavedExpList LIKE tblExpList;

ALTER TABLE tblSavedExpList ADD CONSTRAINT tblSavedExperimenttblSavedExpList FOREIGN KEY (experimentlink)
  REFERENCES tblSavedExperiment (ID) ON UPDATE CASCADE ON DELETE CASCADE;

CREATE VIEW qrytblSavedExperimentOnly AS SELECT * FROM tblSavedExperiment ORDER BY ID;
CREATE VIEW qrytblSavedExperiment AS SELECT * FROM tblSavedExperiment ORDER BY [cproject name], [cexperiment name], ID;
CREATE VIEW qrytblsavedexplist AS SELECT * FROM tblSavedExpList ORDER BY experimentlink, Sort;
CREATE PROCEDURE qrySavedExperimentbyName (pparm Text(255), eparm Text(255)) AS
  SELECT * FROM tblSavedExperiment WHERE [cproject name] = [pparm] AND [cexperiment name] = [eparm] ORDER BY ID;
CREATE PROCEDURE qrySavedExperimentbyexperiment (pparm Text(255), eparm Text(255)) AS
  SELECT * FROM tblSavedExperiment WHERE [cproject name] = [pparm] AND [cexperiment name] = [eparm] ORDER BY ID;
CREATE PROCEDURE qrySavedExplistByExperimentName (pparm Text(255), eparm Text(255)) AS
  SELECT tblSavedExpList.* FROM tblSavedExperiment INNER JOIN tblSavedExpList
    ON tblSavedExperiment.ID = tblSavedExpList.experimentlink
  WHERE tblSavedExperiment.[cproject name] = [pparm] AND tblSavedExperiment.[cexperiment name] = [eparm]
  ORDER BY tblSavedExpList.experimentlink, tblSavedExpList.Sort;
-- The copies saved with an experiment's data, removed before the experiment is measured again.
CREATE PROCEDURE qryDelSavedExperimentbyProject (pparm Text(255), eparm Text(255)) AS
  DELETE FROM tblSavedExperiment WHERE [cproject name] = [pparm] AND [cexperiment name] = [eparm];
CREATE PROCEDURE qrySaveexperimentbyid (eparm Long) AS SELECT * FROM tblSavedExperiment WHERE ID = [eparm];
CREATE PROCEDURE qrySaveExplistbyLink (eparm Long) AS
  SELECT * FROM tblSavedExpList WHERE experimentlink = [eparm] ORDER BY Sort, ID;

-- Function templates and position tables.
CREATE TABLE tblTemplate (
  ID COUNTER PRIMARY KEY,
  TemplateType TEXT(50),
  templateName TEXT(255),
  o1 TEXT(255),
  o2 TEXT(255),
  o3 TEXT(255),
  o4 TEXT(255),
  o5 TEXT(255),
  o6 TEXT(255),
  o7 TEXT(255),
  o8 TEXT(255),
  o9 TEXT(255),
  o10 TEXT(255),
  o11 TEXT(255),
  o12 TEXT(255),
  o13 TEXT(255),
  o14 TEXT(255),
  o15 TEXT(255),
  o16 TEXT(255),
  o17 TEXT(255),
  o18 TEXT(255),
  o19 TEXT(255),
  o20 TEXT(255),
  ov1 TEXT(255),
  ov2 TEXT(255),
  ov3 TEXT(255),
  ov4 TEXT(255),
  ov5 TEXT(255),
  ov6 TEXT(255),
  ov7 TEXT(255),
  ov8 TEXT(255),
  ov9 TEXT(255),
  ov10 TEXT(255),
  ov11 TEXT(255),
  ov12 TEXT(255),
  ov13 TEXT(255),
  ov14 TEXT(255),
  ov15 TEXT(255),
  ov16 TEXT(255),
  ov17 TEXT(255),
  ov18 TEXT(255),
  ov19 TEXT(255),
  ov20 TEXT(255),
  s1 YESNO DEFAULT False,
  s2 YESNO DEFAULT False,
  s3 YESNO DEFAULT False,
  s4 YESNO DEFAULT False,
  s5 YESNO DEFAULT False,
  s6 YESNO DEFAULT False,
  s7 YESNO DEFAULT False,
  s8 YESNO DEFAULT False,
  s9 YESNO DEFAULT False,
  s10 YESNO DEFAULT False,
  s11 YESNO DEFAULT False,
  s12 YESNO DEFAULT False,
  s13 YESNO DEFAULT False,
  s14 YESNO DEFAULT False,
  s15 YESNO DEFAULT False,
  s16 YESNO DEFAULT False,
  s17 YESNO DEFAULT False,
  s18 YESNO DEFAULT False,
  s19 YESNO DEFAULT False,
  s20 YESNO DEFAULT False,
  [default] YESNO DEFAULT False,
  Locked YESNO DEFAULT False,
  CreateDate DATETIME,
  LastModified DATETIME,
  comment TEXT(255),
  Xms TEXT(4) DEFAULT 'MM',
  Yms TEXT(4) DEFAULT 'MM',
  Zms TEXT(4) DEFAULT 'MM',
  RMS TEXT(4) DEFAULT 'DEG'
);
CREATE PROCEDURE qrytemplate (tparm Text(255)) AS SELECT * FROM tblTemplate WHERE templateName = [tparm];
CREATE PROCEDURE qrytbltemplate (tparm Text(255), nparm Text(255)) AS
  SELECT * FROM tblTemplate WHERE TemplateType = [tparm] AND templateName = [nparm] ORDER BY ID;
CREATE PROCEDURE qrytemplateSet (tparm Text(255)) AS
  SELECT * FROM tblTemplate WHERE TemplateType = [tparm] ORDER BY templateName, ID;
CREATE VIEW qrytemplatesetAll AS SELECT * FROM tblTemplate ORDER BY ID;
CREATE PROCEDURE qryTemplateInUse (fparm Text(255)) AS
  SELECT Count(funcName) AS CountOfFuncName FROM tblExpList WHERE funcName = [fparm];

CREATE TABLE tblPositionTabls (
  ID COUNTER PRIMARY KEY,
  TableName TEXT(255),
  Sort LONG DEFAULT 1,
  position TEXT(50) DEFAULT '1',
  Recipe TEXT(255),
  x DOUBLE,
  y DOUBLE,
  Z DOUBLE,
  r DOUBLE
);
CREATE INDEX ByTable ON tblPositionTabls (TableName, Sort);
-- The positions of one table, by position number.
CREATE PROCEDURE qrytblpositiontabls (tparm Text(255)) AS
  SELECT * FROM tblPositionTabls WHERE TableName = [tparm] ORDER BY Sort, ID;
CREATE VIEW qryUniqueTables AS SELECT DISTINCT TableName FROM tblPositionTabls ORDER BY TableName;

-- Regions of depth-profile templates, by the template's name; a depth-profile run writes its group,
-- cycle, etch time and colour into them.
CREATE TABLE tblDepthProfile (
  ID COUNTER PRIMARY KEY,
  TableName TEXT(255),
  RegionName TEXT(255),
  CBE DOUBLE,
  ScanType YESNO DEFAULT True,
  WW DOUBLE,
  [Scans/Time] TEXT(50),
  [Res#] DOUBLE,
  [EV/Step] DOUBLE,
  GrpID LONG,
  Cycle LONG,
  etchtime DOUBLE,
  Color LONG
);
CREATE VIEW qrytbldepthprofile AS SELECT * FROM tblDepthProfile ORDER BY TableName, ID;
CREATE PROCEDURE qryDepthProfile (pname Text(255)) AS SELECT * FROM tblDepthProfile WHERE TableName = [pname] ORDER BY ID;
CREATE PROCEDURE qryGetDepthPFList (pparm Text(255)) AS
  SELECT *, [Res#] AS res FROM tblDepthProfile WHERE TableName = [pparm] ORDER BY ID;

-- Marks the file as a project database.
CREATE TABLE tbldbdesc (
  ID COUNTER PRIMARY KEY,
  Description TEXT(255)
);
INSERT INTO tbldbdesc (Description) VALUES ('Tarnex project database');

SET PROPERTY CorvaneDataVersion = '2.0.3';
