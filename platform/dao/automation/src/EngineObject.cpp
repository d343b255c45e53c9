/*
 * Forwards the automation members of the engine and of its workspaces: WorkspaceObject works on
 * the workspace in model_, EngineObject on engine_. Both open and create databases through the
 * same two templates, which fill in defaults for optional arguments and wrap the resulting
 * database. Workspaces and databases reach the caller as wrappers, never as engine objects.
 */
#include "EngineObject.h"

#include "Arguments.h"
#include "DatabaseObject.h"
#include "Wrap.h"

namespace daoauto {
namespace {

// OpenDatabase and CreateDatabase of the engine and of a workspace.
template <class Opener>
com::ComPtr<::Database> openDatabase(Opener& opener, std::string_view name, const VARIANT& exclusive,
                                     const VARIANT& readOnly, const VARIANT& connect) {
  // Left-out arguments mean shared, writable access and an empty connect string. A value that does
  // not convert throws before anything is opened.
  return wrap<DatabaseObject>(
      opener.OpenDatabase(name, optionalBool(exclusive, false), optionalBool(readOnly, false), optionalText(connect)));
}

// Creator may be the engine or a workspace; it only needs a CreateDatabase that takes a name, a
// locale and a numeric option, which is 0 when left out.
template <class Creator>
com::ComPtr<::Database> createDatabase(Creator& creator, std::string_view name, std::string_view locale,
                                       const VARIANT& options) {
  return wrap<DatabaseObject>(creator.CreateDatabase(name, locale, optionalLong(options, 0)));
}

}  // namespace

com::Bstr WorkspaceObject::name() { return model_->Name(); }
com::Bstr WorkspaceObject::userName() { return model_->UserName(); }
com::ComPtr<::Database> WorkspaceObject::openDatabase(std::string_view Name, const VARIANT& Options,
                                                      const VARIANT& ReadOnly, const VARIANT& Connect) {
  // The namespace is needed: inside a member, the bare name would find
  // WorkspaceObject::openDatabase and stop there. Options becomes the exclusive flag, so any
  // nonzero number asks for exclusive use.
  return daoauto::openDatabase(*model_, Name, Options, ReadOnly, Connect);
}
com::ComPtr<::Database> WorkspaceObject::createDatabase(std::string_view Name, std::string_view Locale,
                                                        const VARIANT& Option) {
  return daoauto::createDatabase(*model_, Name, Locale, Option);
}
void WorkspaceObject::beginTrans() { model_->BeginTrans(); }
void WorkspaceObject::commitTrans(LONG Options) { model_->CommitTrans(Options); }
void WorkspaceObject::rollback() { model_->Rollback(); }
void WorkspaceObject::close() { model_->Close(); }

com::ComPtr<::Workspace> EngineObject::workspaces(LONG Index) {
  return wrap<WorkspaceObject>(engine_.Workspaces(static_cast<long>(Index)));
}
com::Bstr EngineObject::version() { return engine_.Version(); }
com::Bstr EngineObject::systemDB() { return engine_.SystemDB(); }
void EngineObject::setSystemDB(std::string_view newVal) { engine_.SystemDB(newVal); }
com::ComPtr<::Workspace> EngineObject::createWorkspace(std::string_view Name, std::string_view UserName,
                                                       std::string_view Password) {
  return wrap<WorkspaceObject>(engine_.CreateWorkspace(Name, UserName, Password));
}
com::ComPtr<::Database> EngineObject::openDatabase(std::string_view Name, const VARIANT& Options,
                                                   const VARIANT& ReadOnly, const VARIANT& Connect) {
  // Same arguments as for a workspace, but the engine itself is the opener.
  return daoauto::openDatabase(engine_, Name, Options, ReadOnly, Connect);
}
com::ComPtr<::Database> EngineObject::createDatabase(std::string_view Name, std::string_view Locale,
                                                     const VARIANT& Option) {
  return daoauto::createDatabase(engine_, Name, Locale, Option);
}
void EngineObject::compactDatabase(std::string_view SrcName, std::string_view DstName, const VARIANT& DstLocale,
                                   const VARIANT& Options) {
  // Only the locale and the options may be left out, giving empty text and 0; both names are
  // required.
  engine_.CompactDatabase(SrcName, DstName, optionalText(DstLocale), optionalLong(Options, 0));
}
void EngineObject::repairDatabase(std::string_view Name) { engine_.RepairDatabase(Name); }
// Unlike the optional arguments elsewhere, Value has no default here: an empty or missing one is
// passed to the engine as it is.
void EngineObject::setOption(LONG Option, const VARIANT& Value) { engine_.SetOption(Option, com::Variant(Value)); }

}  // namespace daoauto
