-- The quick database: the recipes "A Temp" and "Quick spectrum" of the category "a quickie".
INSERT INTO tblExperiment ([project name], [experiment name], [experiment desc])
  VALUES ('a quickie', 'A Temp', 'Quick mode spectrum');
INSERT INTO tblExperiment ([project name], [experiment name], [experiment desc])
  VALUES ('a quickie', 'Quick spectrum', 'A survey of the sample');
INSERT INTO tblExpList (experimentlink, Sort, funcType, funcName, Rows, Cols) VALUES (1, 1, 'Survey', 'Survey', 2, 0);
INSERT INTO tblExpList (experimentlink, Sort, funcType, funcName, Rows, Cols) VALUES (2, 1, 'Survey', 'Survey', 2, 0);
