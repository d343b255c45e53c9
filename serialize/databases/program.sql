-- The program database: working copies of the script ("Normal", "Last Run", "Quick"), the
-- most-recent list, the Scofield cross-sections, the script grid layout, chart colours,
-- viewer options and the composition table's settings.
CREATE VIEW qryGetLastExperiment AS SELECT * FROM tblExperiment WHERE IsRunning = True ORDER BY ID;
CREATE VIEW qryGetLastRun AS SELECT * FROM tblExperiment WHERE islast = True ORDER BY ID;
CREATE VIEW qryGetLastQuick AS SELECT * FROM tblExperiment WHERE isquick = True ORDER BY ID;
-- The copy that runs: the Last Run copy, whichever copy it was made from.
CREATE VIEW qryGetlastRunning AS SELECT * FROM tblExperiment WHERE islast = True ORDER BY ID;
CREATE VIEW qryGetLastExperimentNoRun AS
  SELECT * FROM tblExperiment WHERE IsRunning = True AND islast = False ORDER BY ID;
CREATE VIEW qrytblExperiments AS SELECT * FROM tblExperiment ORDER BY ID;
CREATE PROCEDURE qryExplistByExperiment (eparm Long) AS
  SELECT * FROM tblExpList WHERE experimentlink = [eparm] ORDER BY Sort;
CREATE PROCEDURE qryDelLastRun AS DELETE FROM tblExperiment WHERE islast = True;
CREATE PROCEDURE qrydelLocal AS DELETE FROM tblExperiment;

-- Recently used project databases, newest first; nbrsort is given as a row is added.
CREATE TABLE tblMostRecent (
  nbrsort COUNTER PRIMARY KEY,
  ProjectName TEXT(255) NOT NULL NO ZERO LENGTH
);
CREATE VIEW qryMostRecent AS SELECT ProjectName, nbrsort FROM tblMostRecent ORDER BY nbrsort DESC;
CREATE VIEW qrytblMostRecent AS SELECT ProjectName, nbrsort FROM tblMostRecent ORDER BY nbrsort DESC;
CREATE PROCEDURE qryMostRecentClean (oparm Long) AS DELETE FROM tblMostRecent WHERE nbrsort < [oparm];

-- Photoelectron lines: exactly these nine columns, in this order.
CREATE TABLE Scofield (
  Element TEXT(50),
  Atomic SHORT,
  TipicalEv DOUBLE,
  CrossSec DOUBLE,
  Lbe DOUBLE,
  Ube DOUBLE,
  Symol TEXT(4),
  Name TEXT(50),
  Principle YESNO DEFAULT False
);

-- Cell definitions of the script grid; qryGetOrderInsert gives those of one grid.
CREATE TABLE tblOrderInsert (
  ID LONG PRIMARY KEY,
  GridID SHORT NOT NULL DEFAULT 1,
  BndField TEXT(50),
  Capcol SHORT,
  CapRow SHORT,
  Caption TEXT(50),
  CapColor LONG,
  CapBorder SHORT,
  Row SHORT,
  Col SHORT,
  FieldColor LONG,
  FieldBorder SHORT,
  FieldEnabled SHORT,
  FieldType SHORT,
  fname TEXT(50),
  WR SHORT,
  RowCnt SHORT,
  DDList TEXT(255)
);
-- The script grid: a caption cell above the function type (entry 1: three rows a region, the
-- function types as its list, separated by tabs), the template name below it and its button.
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (1, 'Caption', 1, 1, '', 'Function', 1, 1, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (2, 'Function type', 2, 1, 'funcType', 'Function', 1, 1, 16, 12632256, 16777215, 16, 1, 8, 2, 2,
          'IOcontrol	Unscanned	Scanned	Survey	ResHi	Depth Profile	HiSen	iosystem	Etch	Neutralizer	Label	XPause	PT M	BLoop');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (3, 'Template', 3, 1, 'funcName', 'Function', 1, 1, 16, 12632256, 16777215, 16, 1, 8, 2, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (4, 'Template button', 3, 2, '', 'Function', 1, 1, 16, 12632256, 12632256, 16, 1, 7, 2, 2, '');
-- The band under the option values: grey locked cells on the region's third row.
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (5, 'Band', 3, 3, '', '', 3, 3, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (6, 'Band', 3, 4, '', '', 3, 4, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (7, 'Band', 3, 5, '', '', 3, 5, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (8, 'Band', 3, 6, '', '', 3, 6, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (9, 'Band', 3, 7, '', '', 3, 7, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (10, 'Band', 3, 8, '', '', 3, 8, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (11, 'Band', 3, 9, '', '', 3, 9, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (12, 'Band', 3, 10, '', '', 3, 10, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (13, 'Band', 3, 11, '', '', 3, 11, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (14, 'Band', 3, 12, '', '', 3, 12, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (15, 'Band', 3, 13, '', '', 3, 13, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (16, 'Band', 3, 14, '', '', 3, 14, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (17, 'Band', 3, 15, '', '', 3, 15, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (18, 'Band', 3, 16, '', '', 3, 16, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (19, 'Band', 3, 17, '', '', 3, 17, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (20, 'Band', 3, 18, '', '', 3, 18, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
INSERT INTO tblOrderInsert (ID, fname, Row, Col, BndField, Caption, CapRow, Capcol, CapBorder, CapColor, FieldColor,
                            FieldBorder, FieldEnabled, FieldType, WR, RowCnt, DDList)
  VALUES (21, 'Band', 3, 19, '', '', 3, 19, 16, 12632256, 12632256, 16, 1, 1, 1, 2, '');
CREATE PROCEDURE qryGetOrderInsert (nparm Short) AS
  SELECT ID, BndField, Capcol, CapRow, Caption, CapColor, CapBorder, Row, Col, FieldColor, FieldBorder,
         FieldEnabled, FieldType, fname, WR, RowCnt, DDList
  FROM tblOrderInsert WHERE GridID = [nparm] ORDER BY ID;

-- Chart series colours C0 to C24, one row.
CREATE TABLE tblColor (
  C0 LONG, C1 LONG, C2 LONG, C3 LONG, C4 LONG, C5 LONG, C6 LONG, C7 LONG, C8 LONG, C9 LONG,
  C10 LONG, C11 LONG, C12 LONG, C13 LONG, C14 LONG, C15 LONG, C16 LONG, C17 LONG, C18 LONG, C19 LONG,
  C20 LONG, C21 LONG, C22 LONG, C23 LONG, C24 LONG
);
CREATE VIEW qrytblcolor AS SELECT * FROM tblColor;
INSERT INTO tblColor (C0, C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, C13, C14, C15, C16, C17, C18, C19,
                      C20, C21, C22, C23, C24)
  VALUES (16711680, 255, 32768, 16711935, 8421376, 128, 32896, 8388736, 8388608, 16744448, 33023, 4227072,
          12583104, 8421504, 65280, 16776960, 4210816, 8404992, 10485760, 49344, 12632064, 16512, 64, 4194368,
          12615680);

-- Viewer options; the viewer takes 65535 and 255 while the table is empty.
CREATE TABLE tblSystemOptions (
  ID COUNTER PRIMARY KEY,
  BackGroundColor LONG,
  PeakColor LONG
);
INSERT INTO tblSystemOptions (BackGroundColor, PeakColor) VALUES (65535, 255);

-- Columns of the composition workbook: number, heading, visible, width, sheet (1 Areas,
-- 2 Peaks, 3 Composition), read by position after the key.
CREATE TABLE tblCompTblNames (
  ID COUNTER PRIMARY KEY,
  colnumber LONG,
  heading TEXT(50),
  visible YESNO DEFAULT True,
  width LONG,
  sheet SHORT
);
CREATE VIEW qryCompTblNames AS SELECT * FROM tblCompTblNames ORDER BY sheet, colnumber;
-- The delivered layout: every column of the three sheets but 25, which no sheet writes; the
-- key, the acquisition values and the group identifier hidden. The Peaks sheet divides by the
-- bare cross-section and counts every peak, the Composition sheet by the energy-adjusted
-- sensitivity and counts the included peaks only: their headings say so.
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (1, 'Key', False, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (2, 'Incl', True, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (3, 'XPSLine', True, 2304, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (4, 'PeakID', False, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (5, 'BEShift', False, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (6, 'ChemShift', True, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (7, 'CorrBe', True, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (8, 'Area', True, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (9, 'NormArea', True, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (10, 'Fwhm', True, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (11, 'Assmy', False, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (12, 'Gauss', False, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (13, 'Sens', True, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (14, 'Group%', True, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (15, 'Atom%', True, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (16, 'SrcEnergy', False, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (17, 'DBe', False, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (18, 'DwellMs', False, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (19, 'DetWidth', False, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (20, 'Scans', True, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (21, 'Exp', True, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (22, 'AccumTime', True, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (23, 'ChemID', True, 2304, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (24, 'GroupID', False, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (26, 'CrossSec', True, NULL, 1);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (1, 'Key', False, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (2, 'Incl', True, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (3, 'XPSLine', True, 2304, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (4, 'PeakID', True, 2560, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (5, 'BEShift', False, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (6, 'ChemShift', True, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (7, 'CorrBe', True, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (8, 'Area', True, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (9, 'NormArea/CrossSec', True, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (10, 'Fwhm', True, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (11, 'Assmy', True, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (12, 'Gauss', True, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (13, 'Sens', False, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (14, 'Group%', True, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (15, 'Atom% of all', True, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (16, 'SrcEnergy', False, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (17, 'DBe', False, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (18, 'DwellMs', False, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (19, 'DetWidth', False, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (20, 'Scans', True, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (21, 'Exp', True, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (22, 'AccumTime', True, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (23, 'ChemID', False, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (24, 'GroupID', False, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (26, 'CrossSec', True, NULL, 2);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (1, 'Key', False, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (2, 'Incl', False, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (3, 'XPSLine', True, 2304, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (4, 'PeakID', True, 2560, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (5, 'BEShift', False, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (6, 'ChemShift', True, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (7, 'CorrBe', True, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (8, 'Area', True, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (9, 'NormArea/AdjSens', True, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (10, 'Fwhm', True, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (11, 'Assmy', False, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (12, 'Gauss', False, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (13, 'AdjSens', True, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (14, 'Group%', False, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (15, 'Atom% of incl.', True, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (16, 'SrcEnergy', False, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (17, 'DBe', False, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (18, 'DwellMs', False, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (19, 'DetWidth', False, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (20, 'Scans', True, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (21, 'Exp', True, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (22, 'AccumTime', True, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (23, 'ChemID', True, 2304, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (24, 'GroupID', False, NULL, 3);
INSERT INTO tblCompTblNames (colnumber, heading, visible, width, sheet) VALUES (26, 'CrossSec', True, NULL, 3);

CREATE TABLE tblPrinter (
  ID COUNTER PRIMARY KEY,
  portrait YESNO DEFAULT True,
  Scale DOUBLE DEFAULT 100,
  leftmargin DOUBLE DEFAULT 0.5,
  RightMargin DOUBLE DEFAULT 0.5,
  fittopage YESNO DEFAULT False
);
CREATE VIEW qrytblprinter AS SELECT * FROM tblPrinter;
INSERT INTO tblPrinter (portrait) VALUES (True);
