-- Recipes of a project database (and of aquick.mdb), found by category and name.
CREATE PROCEDURE qryExperimentbyName (pparm Text(255), eparm Text(255)) AS
  SELECT * FROM tblExperiment WHERE [project name] = [pparm] AND [experiment name] = [eparm] ORDER BY ID;
CREATE PROCEDURE qryExplistByExperimentName (pparm Text(255), eparm Text(255)) AS
  SELECT tblExpList.* FROM tblExperiment INNER JOIN tblExpList ON tblExperiment.ID = tblExpList.experimentlink
  WHERE tblExperiment.[project name] = [pparm] AND tblExperiment.[experiment name] = [eparm]
  ORDER BY tblExpList.experimentlink, tblExpList.Sort;
CREATE PROCEDURE qryexperimentbyid (eparm Long) AS SELECT * FROM tblExperiment WHERE ID = [eparm];
CREATE PROCEDURE qryDelExperimentbyName (pparm Text(255), eparm Text(255)) AS
  DELETE FROM tblExperiment WHERE [project name] = [pparm] AND [experiment name] = [eparm];
CREATE PROCEDURE qryDelExperimentbyNameAndExp (pparm Text(255), eparm Text(255)) AS
  DELETE FROM tblExperiment WHERE [project name] = [pparm] AND [experiment name] = [eparm];
-- A category without recipes is a head whose recipe name is Null; its rows come first.
CREATE VIEW qryprojects AS
  SELECT [project name], [experiment name], [experiment desc], ID FROM tblExperiment
  ORDER BY [project name], [experiment name], ID;
CREATE PROCEDURE qryCreateExperimentDefaults AS
  UPDATE tblExperiment SET [experiment desc] = '' WHERE [experiment desc] Is Null;
CREATE VIEW qryRecipeList AS
  SELECT [project name], [experiment name], [experiment desc], ID FROM tblExperiment
  ORDER BY [project name], [experiment name], ID;
