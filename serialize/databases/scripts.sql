-- Scripts: a head in tblExperiment with its lines in tblExpList. The program database keeps
-- the working copies in them, project databases and aquick.mdb their recipes. A copy moves
-- field by field by name, so every database has the same fields.
CREATE TABLE tblExperiment (
  ID COUNTER PRIMARY KEY,
  [project name] TEXT(255),
  [experiment name] TEXT(255),
  [experiment desc] TEXT(255),
  experimentloc TEXT(255),
  LastRunDate DATETIME,
  IsRunning YESNO DEFAULT False,
  islast YESNO DEFAULT False,
  isquick YESNO DEFAULT False,
  IsDirty YESNO DEFAULT False,
  explink LONG DEFAULT 0,
  savedscannedscript YESNO DEFAULT False,
  allowtosave YESNO DEFAULT True,
  [cproject name] TEXT(255),
  [cexperiment name] TEXT(255),
  ccomment TEXT(255),
  [Experiment Style] TEXT(50)
);

CREATE TABLE tblExpList (
  ID COUNTER PRIMARY KEY,
  experimentlink LONG NOT NULL,
  Sort SHORT,
  funcType TEXT(50),
  funcName TEXT(255),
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
  P1 YESNO DEFAULT False,
  P2 YESNO DEFAULT False,
  P3 YESNO DEFAULT False,
  P4 YESNO DEFAULT False,
  P5 YESNO DEFAULT False,
  P6 YESNO DEFAULT False,
  P7 YESNO DEFAULT False,
  P8 YESNO DEFAULT False,
  P9 YESNO DEFAULT False,
  P10 YESNO DEFAULT False,
  P11 YESNO DEFAULT False,
  P12 YESNO DEFAULT False,
  P13 YESNO DEFAULT False,
  P14 YESNO DEFAULT False,
  P15 YESNO DEFAULT False,
  P16 YESNO DEFAULT False,
  P17 YESNO DEFAULT False,
  P18 YESNO DEFAULT False,
  P19 YESNO DEFAULT False,
  P20 YESNO DEFAULT False,
  Rows SHORT DEFAULT 0,
  Cols SHORT DEFAULT 0
);

-- The lines of a removed head go with it.
ALTER TABLE tblExpList ADD CONSTRAINT tblExperimenttblExpList FOREIGN KEY (experimentlink)
  REFERENCES tblExperiment (ID) ON UPDATE CASCADE ON DELETE CASCADE;

CREATE INDEX ByHead ON tblExpList (experimentlink, Sort);

CREATE VIEW qrytblExperiment AS SELECT * FROM tblExperiment ORDER BY ID;
CREATE VIEW qrytblExpList AS SELECT * FROM tblExpList ORDER BY experimentlink, Sort;
-- The lines of one script with its head's names, in script order.
CREATE PROCEDURE qrytblexplistandname (pname Text(255), sName Text(255)) AS
  SELECT tblExpList.*, tblExperiment.[project name], tblExperiment.[experiment name]
  FROM tblExperiment INNER JOIN tblExpList ON tblExperiment.ID = tblExpList.experimentlink
  WHERE tblExperiment.[project name] = [pname] AND tblExperiment.[experiment name] = [sName]
  ORDER BY tblExpList.experimentlink, tblExpList.Sort;
