/*
 * Turns statements, filter criteria and default values written in Jet SQL into SQLite SQL with
 * numbered parameters. The parsed tree is walked by an emitter that first renders the FROM part,
 * which fills a scope with named sources, and then renders expressions against that scope, falling
 * back to enclosing scopes. Two mutually recursive paths produce expressions: one yields a Jet
 * value, where true is -1, the other an SQLite condition. Parameters gather in one list shared by
 * nested and stored queries. The JETTEXT collation and the jet_ functions are not SQLite
 * built-ins, so the connection running the SQL must define them.
 */
#include "JetTranslator.h"

#include <charconv>
#include <cmath>
#include <map>
#include <unordered_map>

#include "JetLexer.h"
#include "JetParser.h"
#include "JetText.h"
#include "dao/JetError.h"

namespace dao {

namespace {

// The text between marks, each mark inside it doubled.
std::string quoted(std::string_view text, char mark) {
  // Starts with one copy of the mark as the opening quote. With a single quote as mark, it's
  // becomes 'it''s'.
  std::string out(1, mark);
  for (char c : text) {
    if (c == mark) out += mark;
    out += c;
  }
  return out + mark;
}

}  // namespace

// An inner double quote is doubled, so a"b becomes "a""b" and cannot end the identifier early.
std::string quoteIdentifier(std::string_view name) { return quoted(name, '"'); }

std::string quoteString(std::string_view text) { return quoted(text, '\''); }

// Linear search without regard to case; nullptr when no column matches. The pointer refers into
// columns, so it is valid only while that vector stays unchanged.
const ColumnInfo* TableInfo::column(std::string_view wanted) const {
  for (const ColumnInfo& c : columns)
    if (jettext::equal(c.name, wanted)) return &c;
  return nullptr;
}

namespace {

using ast::Expr;
using Kind = ast::Expr::Kind;

// Limit on stored queries nested within each other. A query that reaches itself through its own
// FROM would otherwise recurse without end; tableSource reports a circular reference when the
// limit is met.
constexpr int maxQueryDepth = 16;
// Already quoted name under which core exposes the base table's rowid; derivedSource reads it back
// under the same name, so both must use this constant.
constexpr const char* rowidColumn = "\"__rowid\"";

// Coarse type of an emitted expression, used to choose between plain SQLite operators and collated
// or jet_ forms. Unknown is the cautious case: it is handled as possibly text.
enum class Ty { Unknown, Null, Text, Number, Boolean, Date };

// Folds the column types into the coarse ones. A type not listed here becomes Unknown, so its
// values take the path that allows for text.
Ty tyOf(DataTypeEnum type) {
  switch (type) {
    case dbText:
    case dbMemo: return Ty::Text;
    case dbBoolean: return Ty::Boolean;
    case dbDate: return Ty::Date;
    case dbByte:
    case dbInteger:
    case dbLong:
    case dbCurrency:
    case dbSingle:
    case dbDouble: return Ty::Number;
    default: return Ty::Unknown;
  }
}

// Types whose values can be compared without a collation and added with a plain +. Null and
// Unknown are left out on purpose, because the other operand may turn out to be text.
bool numeric(Ty t) { return t == Ty::Number || t == Ty::Boolean || t == Ty::Date; }

// Shortest text that reads back as the same double. A result without point or exponent gets ".0",
// so 3.0 is written 3.0 and not 3; SQLite would take 3 as an integer and divide it as one. 1e+30
// is left as it is.
std::string realLiteral(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, end);
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

// The value negated; the blank keeps its minus from joining a minus that follows into a comment.
std::string minus(const std::string& sql) { return "(- " + sql + ")"; }

// fn over the arguments, folded left in calls of at most 100 arguments (SQLite takes 127).
std::string variadic(const char* fn, const std::vector<std::string>& args) {
  // Needs at least one argument, and a single argument comes back without any call around it.
  std::string sql = args[0];
  // Each round passes the result so far as the first argument and adds up to 99 more. With 150
  // arguments the first call takes 100 and the second takes that call plus the remaining 50.
  for (std::size_t i = 1; i < args.size();) {
    std::string call = std::string(fn) + "(" + sql;
    for (std::size_t n = 0; n < 99 && i < args.size(); ++n, ++i) call += ", " + args[i];
    sql = call + ")";
  }
  return sql;
}

// Output columns are named by position, "c0", "c1" and so on, so an enclosing query can refer to
// them without ambiguity even when their Jet names repeat or contain odd characters.
std::string columnAlias(std::size_t i) { return "\"c" + std::to_string(i) + "\""; }

// One column as seen by expressions that use a source. The name is what Jet SQL calls it, while
// sql is what SQLite calls it: the column's own name for a table, a positional alias for a derived
// query.
struct SourceCol {
  std::string name;
  std::string sql;  // reference within the source, already quoted
  DataTypeEnum type = dbText;
  // When false, type is just a placeholder and expressions treat the column as Unknown.
  bool typeKnown = false;
  long size = 0;
  std::optional<ColumnOrigin> origin;
  std::string baseColumn;  // column of the source's base table it maps to
};

// One entry of a FROM clause: a table, or a query in parentheses with an alias. Updates and
// deletes use baseTable and rowid to get back from a query to the stored rows.
struct Source {
  std::string alias;
  std::string sqlAlias;
  std::vector<SourceCol> columns;
  std::string baseTable;  // set when rows of the base table can be reached through it
  std::string rowid;      // SQL of the base table's rowid through this source
  // True for a table named directly. UPDATE and DELETE can then address it without going through
  // rowids, provided it is the sole source.
  bool isTable = false;
};

// The sources visible to one query level, linked to the enclosing level for correlated subqueries.
// Lookups return pointers into sources, so none may be kept across a fromItem call, which can grow
// the vector.
struct Scope {
  std::vector<Source> sources;
  const Scope* outer = nullptr;
};

// SQL of an expression with what is known about its result. source and col are set when it is a
// plain column reference and point into the scope. column is true only if that column also has a
// table origin and a known type; SQLite then applies the column's own collation, and none is
// added.
struct Emitted {
  std::string sql;
  Ty type = Ty::Unknown;
  bool column = false;
  const Source* source = nullptr;
  const SourceCol* col = nullptr;
};

// A rendered SELECT. When baseTable is not empty, the SQL yields one more column than columns
// lists: the rowid, placed last.
struct SelectOut {
  std::string sql;
  std::vector<ResultColumn> columns;
  std::string baseTable;
};

// Names whose presence makes a query an aggregate query, which core must know before it exposes
// rowids or adds a rowid to the sort.
bool isAggregate(std::string_view name) {
  for (const char* a : {"Count", "Sum", "Avg", "Min", "Max", "First", "Last", "StDev", "StDevP", "Var", "VarP"})
    if (jettext::equal(name, a)) return true;
  return false;
}

// Looks through arguments but not into a subquery's own SELECT, so an aggregate inside a subquery
// does not make the outer query an aggregate one.
bool hasAggregate(const Expr& e) {
  if (e.kind == Kind::Call && isAggregate(e.op)) return true;
  for (const auto& a : e.args)
    if (a && hasAggregate(*a)) return true;
  return false;
}

// Gives every output column a field name; duplicates are named "source.name".
void nameColumns(std::vector<ResultColumn>& cols) {
  // The map below holds views into these strings, so the vector must be complete before counting
  // starts and must not change afterwards.
  std::vector<std::string> folded;
  std::unordered_map<std::string_view, int> uses;
  folded.reserve(cols.size());
  for (const ResultColumn& c : cols) folded.push_back(jettext::fold(c.plainName));
  for (const std::string& name : folded) ++uses[name];
  for (std::size_t i = 0; i < cols.size(); ++i) {
    ResultColumn& c = cols[i];
    // Id from A and Id from B become A.Id and B.Id. A column without a source, such as an aliased
    // or computed one, keeps its plain name even when that name repeats.
    c.name = (uses[folded[i]] > 1 && !c.source.empty()) ? c.source + "." + c.plainName : c.plainName;
  }
}

// Renders one statement and collects its parameters on the way. Use a fresh one per statement,
// because parameter numbers, named parameters and nesting depth carry over between calls.
class Emitter {
 public:
  // Keeps a reference, so the schema must outlive the emitter.
  explicit Emitter(const SchemaLookup& schema) : schema_(schema) {}

  // The entry at index i is bound to ?i+1 in the SQL, so entries may be added at the end but never
  // removed or reordered.
  std::vector<ParameterInfo> params;
  // When set, names resolve to these fields instead of to columns in a scope; used for criteria
  // tested against a record.
  const std::vector<ResultColumn>* criteriaFields = nullptr;

  // A name already registered keeps its number and merely gains the type and the declared mark.
  // That lets a stored query and the statement using it share one parameter of the same name.
  void declare(const ast::ParamDecl& d) {
    int i = findParam(d.name);
    if (i < 0) {
      addNamedParam({d.name, d.type, true, -1, -1});
    } else {
      params[i].type = d.type;
      params[i].declared = true;
    }
  }

  // A single core handles ORDER BY itself, so it can sort by expressions that are not in the
  // output. A union is ordered by output columns only and never exposes a rowid, since its rows do
  // not map to one table.
  SelectOut select(const ast::Select& s, const Scope* outer, bool exposeRowid) {
    if (s.cores.size() == 1) return core(s.cores[0], outer, exposeRowid, &s.orderBy);
    SelectOut out;
    for (std::size_t i = 0; i < s.cores.size(); ++i) {
      SelectOut part = core(s.cores[i], outer, false, nullptr);
      if (i == 0) {
        // The first part decides the names and types of the whole union; later parts must just
        // match its column count.
        out.columns = part.columns;
        out.sql = part.sql;
      } else {
        if (part.columns.size() != out.columns.size()) throwJetError(jetSyntaxError);
        out.sql += s.unionAll[i - 1] ? " UNION ALL " : " UNION ";
        out.sql += part.sql;
      }
    }
    if (!s.orderBy.empty()) {
      out.sql += " ORDER BY ";
      for (std::size_t i = 0; i < s.orderBy.size(); ++i) {
        const Expr& e = *s.orderBy[i].expr;
        int found = -1;
        if (e.kind == Kind::Name) found = outputIndex(out.columns, e.name);
        // A whole number is a position counted from 1: ORDER BY 2 gives index 1, hence "c1".
        // Numbers outside the column range leave found at -1 and end in the error below.
        if (e.kind == Kind::Integer && e.integer >= 1 && static_cast<std::size_t>(e.integer) <= out.columns.size())
          found = static_cast<int>(e.integer - 1);
        if (found < 0) throwJetError(jetSyntaxError);
        if (i) out.sql += ", ";
        out.sql += columnAlias(found) + " COLLATE JETTEXT";
        if (s.orderBy[i].descending) out.sql += " DESC";
      }
    }
    return out;
  }

  // Column names and values are built from the same two lists in the same order, the given columns
  // first and then the defaults; the two must stay in step or values land in the wrong columns.
  Translation insert(const ast::Insert& ins) {
    Translation t;
    const TableInfo* table = schema_.table(ins.table);
    if (!table) throwJetError(jetInputTableNotFound, {ins.table});
    t.targetTable = table->name;
    std::vector<const ColumnInfo*> cols;
    // Without a column list the values fill the table's columns in their defined order.
    if (ins.columns.empty()) {
      for (const ColumnInfo& c : table->columns) cols.push_back(&c);
    } else {
      for (const std::string& name : ins.columns) {
        const ColumnInfo* c = table->column(name);
        if (!c) throwJetError(jetUnknownField, {name});
        // Compares the looked-up columns and not the spelling, so the same name in different
        // letter case is caught as well.
        for (const ColumnInfo* other : cols)
          if (other == c) throwJetError(jetFieldDefinedTwice);
        cols.push_back(c);
      }
    }
    // Columns the statement leaves out but that have a default are written explicitly. A column
    // with neither a value nor a default is not mentioned at all.
    std::vector<const ColumnInfo*> defaults;
    for (const ColumnInfo& c : table->columns) {
      bool listed = false;
      for (const ColumnInfo* l : cols) listed = listed || l == &c;
      if (!listed && !c.defaultValue.empty()) defaults.push_back(&c);
    }
    std::string names;
    for (const ColumnInfo* c : cols) names += (names.empty() ? "" : ", ") + quoteIdentifier(c->name);
    for (const ColumnInfo* c : defaults) names += (names.empty() ? "" : ", ") + quoteIdentifier(c->name);
    t.sql = "INSERT INTO " + quoteIdentifier(table->name) + " (" + names + ") ";
    // VALUES has no sources, so a name in it that is not a declared parameter becomes an implicit
    // one.
    Scope empty;
    // The SELECT is wrapped as "__s" so each of its columns can be converted for its target and
    // the defaults appended. Copying x into a, with b defaulting to 5, gives SELECT "__s"."c0", 5
    // FROM (...) AS "__s".
    if (ins.select) {
      SelectOut src = select(*ins.select, nullptr, false);
      // Must come before the loop, which pairs output columns with target columns by index.
      if (src.columns.size() != cols.size()) throwJetError(jetNumberOfValues);
      std::string items;
      for (std::size_t i = 0; i < cols.size(); ++i)
        items += (i ? ", " : "") + storedValue(*cols[i], "\"__s\"." + columnAlias(i));
      for (const ColumnInfo* c : defaults) items += (items.empty() ? "" : ", ") + defaultSql(*c);
      t.sql += "SELECT " + items + " FROM (" + src.sql + ") AS \"__s\"";
    } else {
      if (ins.values.size() != cols.size()) throwJetError(jetNumberOfValues);
      std::string values;
      for (std::size_t i = 0; i < cols.size(); ++i)
        values += (i ? ", " : "") + storedValue(*cols[i], value(*ins.values[i], empty).sql);
      for (const ColumnInfo* c : defaults) values += (values.empty() ? "" : ", ") + defaultSql(*c);
      t.sql += "VALUES (" + values + ")";
    }
    return t;
  }

  // Renders the source first, because assignments and the condition are resolved against the scope
  // it fills. At least one assignment is required, since the target table is found from them.
  Translation update(const ast::Update& up) {
    Translation t;
    Scope scope;
    std::string from = fromItem(*up.source, scope);
    const Source* target = nullptr;
    std::vector<std::pair<std::string, std::string>> sets;  // base column, value SQL
    for (const ast::Assignment& a : up.sets) {
      const Expr& targetName = *a.target;
      auto found = findColumn(targetName, scope);
      if (!found) throwJetError(jetUnknownField, {targetName.name});
      // Compares source pointers, so assigning to two aliases of one table is refused just like
      // assigning to two tables.
      if (target && target != found->first) throwJetError(jetNotUpdatableQuery);
      target = found->first;
      const SourceCol& col = *found->second;
      // A column reached through a query can be assigned only if that query still maps it to a
      // column of one base table; computed columns and those of joined or grouped queries do not.
      if (target->baseTable.empty() || col.baseColumn.empty()) throwJetError(jetNotUpdatableQuery);
      std::string assigned = value(*a.value, scope).sql;
      if (col.typeKnown && col.type == dbBoolean) assigned = "jet_bool(" + assigned + ")";
      sets.emplace_back(col.baseColumn, assigned);
    }
    t.targetTable = target->baseTable;
    std::string where = up.where ? emitCondition(*up.where, scope) : "";
    // Sole source and a table: the assignments and the condition can stand in a plain UPDATE.
    if (target->isTable && scope.sources.size() == 1) {
      t.sql = "UPDATE " + from + " SET ";
      for (std::size_t i = 0; i < sets.size(); ++i)
        t.sql += (i ? ", " : "") + quoteIdentifier(sets[i].first) + " = " + sets[i].second;
      if (!where.empty()) t.sql += " WHERE " + where;
      return t;
    }
    // Otherwise an inner query computes the rowid of each row to change and its new values as
    // "v0", "v1" and so on, and the base table is updated by matching rowids. The values are thus
    // worked out where the joined sources are still visible.
    std::string inner = "SELECT " + target->rowid + " AS \"__rid\"";
    for (std::size_t i = 0; i < sets.size(); ++i) inner += ", " + sets[i].second + " AS \"v" + std::to_string(i) + "\"";
    inner += " FROM " + from;
    if (!where.empty()) inner += " WHERE " + where;
    std::string base = quoteIdentifier(target->baseTable);
    t.sql = "UPDATE " + base + " SET ";
    for (std::size_t i = 0; i < sets.size(); ++i)
      t.sql += (i ? ", " : "") + quoteIdentifier(sets[i].first) + " = \"__u\".\"v" + std::to_string(i) + "\"";
    t.sql += " FROM (" + inner + ") AS \"__u\" WHERE " + base + ".rowid = \"__u\".\"__rid\"";
    return t;
  }

  // The whole FROM list is rendered before the target is looked up, because the target is a
  // pointer into the scope's sources.
  Translation remove(const ast::Delete& del) {
    Translation t;
    Scope scope;
    std::string from;
    for (std::size_t i = 0; i < del.from.size(); ++i) from += (i ? ", " : "") + fromItem(*del.from[i], scope);
    const Source* target = nullptr;
    for (const auto& item : del.items) {
      // Only an item such as T.* names the table to delete from; a bare * or a single field says
      // nothing about it.
      if (item->kind != Kind::Star || item->qualifier.empty()) continue;
      const Source* s = sourceNamed(scope, item->qualifier);
      if (!s) throwJetError(jetDeleteNeedsTable);
      // Jet deletes from one table only; the fields named beside it are ignored.
      if (target && s != target) throwJetError(jetCannotDeleteFromTables);
      target = s;
    }
    // Without a named table the choice is clear only when there is exactly one source.
    if (!target) {
      if (scope.sources.size() == 1)
        target = &scope.sources[0];
      else
        throwJetError(jetDeleteNeedsTable);
    }
    if (target->baseTable.empty()) throwJetError(jetCannotDeleteFromTables);
    t.targetTable = target->baseTable;
    std::string where = del.where ? emitCondition(*del.where, scope) : "";
    // Sole source and a table: delete directly. In other cases the rows are picked by rowid
    // through a subquery, and IN makes a row that a join matches several times count once.
    if (target->isTable && scope.sources.size() == 1) {
      t.sql = "DELETE FROM " + from;
      if (!where.empty()) t.sql += " WHERE " + where;
      return t;
    }
    t.sql = "DELETE FROM " + quoteIdentifier(target->baseTable) + " WHERE rowid IN (SELECT " + target->rowid +
            " FROM " + from + (where.empty() ? "" : " WHERE " + where) + ")";
    return t;
  }

  // A default value is an expression of constants; any other text is the value itself. A zero
  // character would end the statement early for SQLite.
  std::string defaultSql(const ColumnInfo& c) {
    // With =1+2 the expression is emitted as (1 + 2). A bare word such as abc is no constant
    // expression, so it is stored as the text 'abc'.
    ast::ExprPtr e = defaultExpression(c.defaultValue);
    if (!e) return storedValue(c, quoteString(c.defaultValue));
    Scope empty;
    return storedValue(c, value(*e, empty).sql);
  }

  // A default value's expression; nullptr when the text is the value itself.
  static ast::ExprPtr defaultExpression(std::string_view text) {
    // Thrown outside the try block below, so this error reaches the caller instead of being taken
    // for plain text.
    if (text.find('\0') != std::string_view::npos)
      throwExpressionError(jetSyntaxInExpression, jetMissingOperator, text);
    if (!text.empty() && text.front() == '=') text.remove_prefix(1);
    ast::ExprPtr e;
    // A parse failure is no error here: it just means the text is to be taken literally.
    try {
      e = parseExpression(text);
    } catch (const std::exception&) {}
    return e && constant(*e) ? std::move(e) : nullptr;
  }

  // True when no part needs a row, a parameter or a query. Function calls pass as long as their
  // arguments are constant; an unknown function is rejected later, when the call is emitted.
  static bool constant(const Expr& e) {
    if (e.kind == Kind::Name || e.kind == Kind::Positional || e.kind == Kind::Star || e.select) return false;
    for (const auto& a : e.args)
      if (a && !constant(*a)) return false;
    return true;
  }

  // Literals and operators on them only: no function whose value could change.
  static bool fixed(const Expr& e) {
    // Refuses every call, even one that would give the same result each time. Names and parameters
    // are not tested here, because the caller passes expressions that constant() has already
    // accepted.
    if (e.kind == Kind::Call) return false;
    for (const auto& a : e.args)
      if (a && !fixed(*a)) return false;
    return true;
  }

  std::string emitCondition(const Expr& e, const Scope& scope);

 private:
  // Index into params, or -1. Positional parameters and criteria fields are never entered in the
  // map, so they cannot be found by name.
  int findParam(std::string_view name) const {
    auto it = namedParams_.find(jettext::fold(name));
    return it == namedParams_.end() ? -1 : it->second;
  }

  // The index is taken and the name folded before the entry is moved into the list.
  int addNamedParam(ParameterInfo p) {
    int i = static_cast<int>(params.size());
    namedParams_.emplace(jettext::fold(p.name), i);
    params.push_back(std::move(p));
    return i;
  }

  // SQLite counts ?N from 1. As the number is explicit, a parameter used several times is bound
  // once, and moving text around in the SQL does not change what it refers to.
  std::string paramRef(int index) { return "?" + std::to_string(index + 1); }

  // Makes an undeclared parameter of a name that matched nothing. A repeated name, in whatever
  // letter case, gets the same number; the type defaults to text until a declaration sets it.
  std::string namedParam(const std::string& name) {
    int i = findParam(name);
    if (i < 0) i = addNamedParam({name, dbText, false, -1, -1});
    return paramRef(i);
  }

  bool declared(std::string_view name) const {
    int i = findParam(name);
    return i >= 0 && params[i].declared;
  }

  // Values for a Boolean column pass through jet_bool before they are stored; other types are
  // stored as SQLite evaluates them.
  static std::string storedValue(const ColumnInfo& c, const std::string& sql) {
    return c.type == dbBoolean ? "jet_bool(" + sql + ")" : sql;
  }

  // First source with that alias, or nullptr.
  static const Source* sourceNamed(const Scope& scope, std::string_view alias) {
    for (const Source& s : scope.sources)
      if (jettext::equal(s.alias, alias)) return &s;
    return nullptr;
  }

  // Accepts the final name as well as the plain one, so Id finds a column listed as A.Id; with
  // several matches the first wins.
  static int outputIndex(const std::vector<ResultColumn>& cols, std::string_view name) {
    for (std::size_t i = 0; i < cols.size(); ++i)
      if (jettext::equal(cols[i].name, name) || jettext::equal(cols[i].plainName, name)) return static_cast<int>(i);
    return -1;
  }

  // Searches from the innermost scope outwards and stops at the first level with a match, so an
  // inner column hides an outer one. Two matches count as ambiguous only within the same level. An
  // empty result leaves it to the caller to raise an error or make a parameter.
  std::optional<std::pair<const Source*, const SourceCol*>> findColumn(const Expr& name, const Scope& scope) {
    for (const Scope* s = &scope; s; s = s->outer) {
      const Source* foundSource = nullptr;
      const SourceCol* foundCol = nullptr;
      for (const Source& src : s->sources) {
        if (!name.qualifier.empty() && !jettext::equal(src.alias, name.qualifier)) continue;
        for (const SourceCol& c : src.columns) {
          if (!jettext::equal(c.name, name.name)) continue;
          if (foundCol) throwJetError(jetAmbiguousField, {name.name});
          foundSource = &src;
          foundCol = &c;
        }
      }
      if (foundCol) return std::make_pair(foundSource, foundCol);
    }
    return std::nullopt;
  }

  // Returns the SQL of the item and, as a side effect, appends its sources to the scope. Sources
  // therefore appear in the order of the text, which * expansion and the closing rowid sort rely
  // on.
  std::string fromItem(const ast::FromItem& item, Scope& scope) {
    switch (item.kind) {
      case ast::FromItem::Kind::Table: return tableSource(item, scope);
      case ast::FromItem::Kind::Subquery: {
        // A query in FROM gets no outer scope, so it cannot refer to columns of its neighbours. It
        // is asked for a rowid so that updates can reach through it.
        SelectOut inner = select(*item.select, nullptr, true);
        return derivedSource(inner, item.alias, scope);
      }
      case ast::FromItem::Kind::Join: {
        std::string left = fromItem(*item.left, scope);
        std::string right = fromItem(*item.right, scope);
        // Rendered after both sides, because the condition needs the sources of both in the scope.
        std::string on = emitCondition(*item.on, scope);
        return "(" + left + " " + item.join + " JOIN " + right + " ON " + on + ")";
      }
    }
    return {};
  }

  // A table takes precedence over a stored query of the same name. A stored query is parsed and
  // rendered in place as a derived source.
  std::string tableSource(const ast::FromItem& item, Scope& scope) {
    if (const TableInfo* table = schema_.table(item.name)) {
      Source s;
      s.alias = item.alias.empty() ? table->name : item.alias;
      s.sqlAlias = quoteIdentifier(s.alias);
      s.baseTable = table->name;
      s.rowid = s.sqlAlias + ".rowid";
      s.isTable = true;
      for (const ColumnInfo& c : table->columns) {
        SourceCol col;
        col.name = c.name;
        col.sql = quoteIdentifier(c.name);
        col.type = c.type;
        col.typeKnown = true;
        col.size = c.size;
        col.origin = ColumnOrigin{table->name, c.name};
        col.baseColumn = c.name;
        s.columns.push_back(std::move(col));
      }
      scope.sources.push_back(std::move(s));
      std::string sql = quoteIdentifier(table->name);
      if (!item.alias.empty()) sql += " AS " + quoteIdentifier(item.alias);
      return sql;
    }
    std::string storedName;
    const std::string* text = schema_.storedQuery(item.name, &storedName);
    if (!text) throwJetError(jetInputTableNotFound, {item.name});
    // Depth starts at 0 and grows by one per nested stored query, so sixteen levels are accepted
    // and a seventeenth is refused. Queries used side by side do not add up.
    if (depth_ >= maxQueryDepth) throwJetError(jetCircularReference, {item.name});
    ast::Statement st = parseStatement(*text);
    if (st.kind != ast::Statement::Kind::Select) throwJetError(jetInputTableNotFound, {item.name});
    // Done before the body is rendered, so names in it resolve to the declared parameters, which
    // join the list of the whole statement.
    for (const ast::ParamDecl& d : st.parameters) declare(d);
    ++depth_;
    SelectOut inner = select(*st.select, nullptr, true);
    --depth_;
    return derivedSource(inner, item.alias.empty() ? storedName : item.alias, scope);
  }

  // Column i of the inner query is reached as "c" plus i, while Jet SQL sees the name chosen by
  // nameColumns. The order of inner.columns must therefore match the order of the inner SELECT
  // list.
  std::string derivedSource(const SelectOut& inner, const std::string& alias, Scope& scope) {
    Source s;
    s.alias = alias;
    s.sqlAlias = quoteIdentifier(alias);
    s.baseTable = inner.baseTable;
    // The inner query has a rowid column exactly when it reports a base table; without one rowid
    // stays empty and the source cannot be updated.
    if (!s.baseTable.empty()) s.rowid = s.sqlAlias + "." + rowidColumn;
    for (std::size_t i = 0; i < inner.columns.size(); ++i) {
      const ResultColumn& rc = inner.columns[i];
      SourceCol col;
      col.name = rc.name;
      col.sql = columnAlias(i);
      col.type = rc.type;
      col.typeKnown = rc.typeKnown;
      col.size = rc.size;
      col.origin = rc.origin;
      col.baseColumn = rc.baseColumn;
      s.columns.push_back(std::move(col));
    }
    scope.sources.push_back(std::move(s));
    return "(" + inner.sql + ") AS " + quoteIdentifier(alias);
  }

  // Renders one SELECT without UNION. Sources come first, then the select list, whose result
  // columns are needed for ORDER BY, then the remaining clauses. order is null for a part of a
  // union, where the caller sorts the combined rows.
  SelectOut core(const ast::SelectCore& c, const Scope* outer, bool exposeRowid,
                 const std::vector<ast::OrderItem>* order) {
    Scope scope;
    scope.outer = outer;
    std::string from;
    for (std::size_t i = 0; i < c.from.size(); ++i) from += (i ? ", " : "") + fromItem(*c.from[i], scope);

    SelectOut out;
    std::vector<std::string> items;
    int exprNumber = 1000;
    bool aggregate = false;
    for (const ast::SelectItem& item : c.items) {
      const Expr& e = *item.expr;
      if (e.kind == Kind::Star) {
        bool any = false;
        // An unqualified * takes the columns of every source in FROM order, a qualified one those
        // of sources with that alias. Finding no source at all is an error, which includes *
        // without a FROM clause.
        for (const Source& s : scope.sources) {
          if (!e.qualifier.empty() && !jettext::equal(s.alias, e.qualifier)) continue;
          any = true;
          for (const SourceCol& col : s.columns) {
            items.push_back(s.sqlAlias + "." + col.sql);
            out.columns.push_back(resultFor(s, col));
          }
        }
        if (!any) throwJetError(jetInputTableNotFound, {e.qualifier});
        continue;
      }
      aggregate = aggregate || hasAggregate(e);
      Emitted v = value(e, scope);
      items.push_back(v.sql);
      ResultColumn rc;
      // A plain column keeps its type, size, origin and base column; anything computed has just
      // the coarse type to go by.
      if (v.col) {
        rc = resultFor(*v.source, *v.col);
      } else {
        rc.type = v.type == Ty::Text      ? dbText
                  : v.type == Ty::Boolean ? dbBoolean
                  : v.type == Ty::Date    ? dbDate
                                          : dbDouble;
        // Numbers are reported as dbDouble but not as known, since the coarse type does not tell
        // which numeric type they have.
        rc.typeKnown = v.type == Ty::Text || v.type == Ty::Boolean || v.type == Ty::Date;
        // Each computed column uses up a number, even if an alias then replaces the name: in
        // SELECT a+1 AS x, b+1 the second column is Expr1001.
        rc.plainName = "Expr" + std::to_string(exprNumber++);
      }
      // Clearing the source keeps nameColumns from prefixing an alias. Origin and base column
      // stay, so a renamed column can still be updated.
      if (!item.alias.empty()) {
        rc.plainName = item.alias;
        rc.source.clear();
      }
      out.columns.push_back(std::move(rc));
    }
    nameColumns(out.columns);

    // Rows can be traced back only when each output row stems from one row of one source that
    // itself has a base table. A join, DISTINCT, grouping or an aggregate breaks that link.
    bool updatable = exposeRowid && c.from.size() == 1 && c.from[0]->kind != ast::FromItem::Kind::Join &&
                     scope.sources.size() == 1 && !scope.sources[0].baseTable.empty() && !c.distinct &&
                     c.groupBy.empty() && !c.having && !aggregate;
    if (updatable) {
      out.baseTable = scope.sources[0].baseTable;
    } else {
      // Without a rowid no column may claim a base column, or an update through this query would
      // accept it as a target.
      for (ResultColumn& rc : out.columns) rc.baseColumn.clear();
    }

    std::string sql = c.distinct ? "SELECT DISTINCT " : "SELECT ";
    for (std::size_t i = 0; i < items.size(); ++i) sql += (i ? ", " : "") + items[i] + " AS " + columnAlias(i);
    // Comes after the numbered columns, so their positions stay the same with or without it.
    if (updatable) sql += ", " + scope.sources[0].rowid + " AS " + rowidColumn;
    if (!from.empty()) sql += " FROM " + from;
    if (c.where) sql += " WHERE " + emitCondition(*c.where, scope);
    if (!c.groupBy.empty()) {
      sql += " GROUP BY ";
      // Uses the sort key so that text differing only in letter case falls into one group.
      for (std::size_t i = 0; i < c.groupBy.size(); ++i) sql += (i ? ", " : "") + sortKey(value(*c.groupBy[i], scope));
    }
    if (c.having) sql += " HAVING " + emitCondition(*c.having, scope);
    if (order && !order->empty()) {
      sql += " ORDER BY ";
      for (std::size_t i = 0; i < order->size(); ++i) {
        const Expr& e = *(*order)[i].expr;
        std::string key;
        // A name in ORDER BY means a source column first, then a declared parameter, and only then
        // an output column. In SELECT Qty*2 AS total ... ORDER BY total, with no column named
        // total, the key is "c0" COLLATE JETTEXT. A name that matches none of them ends up as an
        // implicit parameter.
        if (e.kind == Kind::Name && !findColumn(e, scope) && !declared(e.name)) {
          int found = outputIndex(out.columns, e.name);
          if (found >= 0) key = columnAlias(found) + " COLLATE JETTEXT";
        }
        // A whole number comes out as itself, and SQLite reads it as the position of an output
        // column.
        if (key.empty()) key = sortKey(value(e, scope));
        sql += (i ? ", " : "") + key + ((*order)[i].descending ? " DESC" : "");
      }
      // Rows that sort alike come in storage order, as Jet returns them.
      if (!c.distinct && c.groupBy.empty() && !aggregate && !scope.sources.empty() && !scope.sources[0].rowid.empty())
        sql += ", " + scope.sources[0].rowid;
    }
    // A negative value means there is no TOP; TOP 0 gives LIMIT 0 and no rows. Percentages are
    // refused, as LIMIT takes a row count.
    if (c.top >= 0) {
      if (c.topPercent) throwJetError(jetInvalidOperation);
      sql += " LIMIT " + std::to_string(c.top);
    }
    out.sql = std::move(sql);
    return out;
  }

  // Leaves name unset; nameColumns fills it once all the columns of the query are known.
  static ResultColumn resultFor(const Source& s, const SourceCol& col) {
    ResultColumn rc;
    rc.plainName = col.name;
    rc.source = s.alias;
    rc.origin = col.origin;
    rc.type = col.type;
    rc.typeKnown = col.typeKnown;
    rc.size = col.size;
    rc.baseColumn = col.baseColumn;
    return rc;
  }

  // Adds the collation where text might be compared by its bytes. Numeric values do not need it,
  // and typed table columns bring their own.
  static std::string sortKey(const Emitted& v) {
    if (v.column || numeric(v.type)) return v.sql;
    return v.sql + " COLLATE JETTEXT";
  }

  Emitted value(const Expr& e, const Scope& scope);
  Emitted name(const Expr& e, const Scope& scope);
  Emitted call(const Expr& e, const Scope& scope);
  Emitted binary(const Expr& e, const Scope& scope);
  Emitted sum(const Expr& e, const std::vector<Emitted>& terms);
  std::string comparison(const std::string& op, const Emitted& a, const Emitted& b);
  // Passing the current scope as the outer one is what lets a correlated subquery see the columns
  // around it. No rowid is requested, since an extra column would break IN and scalar use.
  std::string subquery(const ast::Select& s, const Scope& scope) { return select(s, &scope, false).sql; }

  const SchemaLookup& schema_;
  // Number of stored queries currently being expanded within each other.
  int depth_ = 0;
  std::unordered_map<std::string, int> namedParams_;  // by folded name
};

// Tells which expressions emitCondition renders itself. It must accept every kind that value(),
// binary() and call() hand over to emitCondition; if one were missing, the two paths would call
// each other without end.
bool isConditionKind(const Expr& e) {
  switch (e.kind) {
    case Kind::IsNull:
    case Kind::Between:
    case Kind::InList:
    case Kind::InSelect:
    case Kind::Exists: return true;
    case Kind::Unary: return e.op == "NOT";
    case Kind::Binary:
      for (const char* op : {"OR", "AND", "XOR", "EQV", "IMP", "=", "<>", "<", ">", "<=", ">=", "LIKE"})
        if (e.op == op) return true;
      return false;
    case Kind::Call: return jettext::equal(e.op, "IsNull");
    default: return false;
  }
}

// Renders an expression for places that test truth, such as WHERE, ON and CASE WHEN. Conditions
// give SQLite's 1, 0 or NULL; other expressions are emitted as their value, where any nonzero
// number counts as true. value() negates the result when a Jet value is wanted.
std::string Emitter::emitCondition(const Expr& e, const Scope& scope) {
  if (!isConditionKind(e)) return value(e, scope).sql;
  auto cond = [&](const Expr& x) { return emitCondition(x, scope); };
  switch (e.kind) {
    case Kind::IsNull: return "(" + value(*e.args[0], scope).sql + (e.negated ? " IS NOT NULL)" : " IS NULL)");
    case Kind::Between: {
      Emitted x = value(*e.args[0], scope);
      Emitted lo = value(*e.args[1], scope);
      Emitted hi = value(*e.args[2], scope);
      // The collation goes on the tested value, since SQLite compares it with both bounds and
      // takes the collation of the left operand.
      std::string subject = (x.column || numeric(x.type)) ? x.sql : x.sql + " COLLATE JETTEXT";
      return "(" + subject + (e.negated ? " NOT BETWEEN " : " BETWEEN ") + lo.sql + " AND " + hi.sql + ")";
    }
    case Kind::InList: {
      Emitted x = value(*e.args[0], scope);
      std::string list;
      // The first argument is the tested value; the list starts at the second.
      for (std::size_t i = 1; i < e.args.size(); ++i) list += (i > 1 ? ", " : "") + value(*e.args[i], scope).sql;
      // For IN, SQLite uses the collation of the left side alone, so putting it on the list items
      // would have no effect.
      std::string subject = (x.column || numeric(x.type)) ? x.sql : x.sql + " COLLATE JETTEXT";
      return "(" + subject + (e.negated ? " NOT IN (" : " IN (") + list + "))";
    }
    case Kind::InSelect: {
      Emitted x = value(*e.args[0], scope);
      std::string subject = (x.column || numeric(x.type)) ? x.sql : x.sql + " COLLATE JETTEXT";
      return "(" + subject + (e.negated ? " NOT IN (" : " IN (") + subquery(*e.select, scope) + "))";
    }
    case Kind::Exists: return "EXISTS (" + subquery(*e.select, scope) + ")";
    case Kind::Unary: return "(NOT " + cond(*e.args[0]) + ")";
    case Kind::Call:
      // call() leaves the argument count of IsNull to this check.
      if (e.args.size() != 1) throwJetError(jetSyntaxInExpression, {jetMissingOperator, e.op});
      return "(" + value(*e.args[0], scope).sql + " IS NULL)";
    default: break;
  }
  const std::string& op = e.op;
  if (op == "OR" || op == "AND" || op == "XOR" || op == "EQV" || op == "IMP") {
    // Operands are emitted once each, in order, so that parameters are numbered as they appear;
    // chains stay flat for SQLite's parser.
    std::string sql = cond(*e.args[0]);
    if (op == "OR" || op == "AND") {
      for (std::size_t i = 1; i < e.args.size(); ++i) sql += " " + op + " " + cond(*e.args[i]);
      return "(" + sql + ")";
    }
    for (std::size_t i = 1; i < e.args.size(); ++i) {
      std::string next = cond(*e.args[i]);
      // NOT on both sides reduces them to 0 or 1, so truth is compared and not the numbers: 5 XOR
      // 3 is false here, though 5 <> 3 holds. Longer chains are folded from the left.
      if (op == "IMP")
        sql = "((NOT " + sql + ") OR " + next + ")";
      else
        sql = "((NOT " + sql + ") " + (op == "XOR" ? "<>" : "=") + " (NOT " + next + "))";
    }
    return sql;
  }
  // What remains are comparisons and LIKE, which take two operands. They are emitted in separate
  // statements to keep the parameters in textual order.
  Emitted a = value(*e.args[0], scope);
  Emitted b = value(*e.args[1], scope);
  if (op == "LIKE") return std::string(e.negated ? "(NOT " : "(") + "jet_like(" + a.sql + ", " + b.sql + "))";
  return comparison(op, a, b);
}

// One explicit COLLATE on the right operand governs the whole comparison. It is left out when
// either side is a typed column, so that the column's collation applies, and when both sides are
// numeric. 'a' = 'A' becomes ('a' = 'A' COLLATE JETTEXT).
std::string Emitter::comparison(const std::string& op, const Emitted& a, const Emitted& b) {
  bool collate = !a.column && !b.column && !(numeric(a.type) && numeric(b.type));
  return "(" + a.sql + " " + op + " " + b.sql + (collate ? " COLLATE JETTEXT)" : ")");
}

// Renders an expression as a Jet value. Conditions used as values are negated, turning SQLite's 1
// into Jet's -1 while 0 and NULL stay the same.
Emitted Emitter::value(const Expr& e, const Scope& scope) {
  Emitted out;
  switch (e.kind) {
    case Kind::Null:
      out.sql = "NULL";
      out.type = Ty::Null;
      return out;
    case Kind::Integer:
      out.sql = std::to_string(e.integer);
      out.type = Ty::Number;
      return out;
    case Kind::Real:
      out.sql = realLiteral(e.real);
      out.type = Ty::Number;
      return out;
    case Kind::Date:
      out.sql = realLiteral(e.real);
      out.type = Ty::Date;
      return out;
    case Kind::Boolean:
      out.sql = std::to_string(e.integer);
      out.type = Ty::Boolean;
      return out;
    case Kind::String:
      out.sql = quoteString(e.text);
      out.type = Ty::Text;
      return out;
    case Kind::Name: return name(e, scope);
    case Kind::Positional: {
      // Each occurrence gets its own entry, which records the position in the statement. The SQL
      // number can differ from it: after one named parameter, the first positional one is called
      // ?1 in the entry but emitted as ?2.
      params.push_back({"?" + std::to_string(e.index + 1), dbText, false, e.index, -1});
      out.sql = paramRef(static_cast<int>(params.size()) - 1);
      return out;
    }
    // A star is meaningful only in a select list and in Count, and both handle it before asking
    // for a value.
    case Kind::Star: throwJetError(jetSyntaxInExpression, {jetMissingOperator, "*"});
    case Kind::Unary: {
      if (e.op == "NOT") {
        // A condition is inverted logically. Any other operand is inverted bit by bit, which turns
        // -1 into 0 and 0 into -1, but 5 into -6.
        if (isConditionKind(*e.args[0])) {
          out.sql = minus("(NOT " + emitCondition(*e.args[0], scope) + ")");
        } else {
          out.sql = "(~" + value(*e.args[0], scope).sql + ")";
        }
        out.type = Ty::Boolean;
        return out;
      }
      Emitted inner = value(*e.args[0], scope);
      // Returned whole, so a column behind a unary plus still counts as that column.
      if (e.op == "+") return inner;
      out.sql = minus(inner.sql);
      out.type = inner.type == Ty::Date ? Ty::Date : Ty::Number;
      return out;
    }
    case Kind::Binary: return binary(e, scope);
    case Kind::Call: return call(e, scope);
    case Kind::Subquery: out.sql = "(" + subquery(*e.select, scope) + ")"; return out;
    default:
      out.sql = minus(emitCondition(e, scope));
      out.type = Ty::Boolean;
      return out;
  }
}

// Resolves a name in a fixed order: declared parameter, criteria field, column, implicit
// parameter. A declared parameter therefore hides a column of the same name unless the name is
// qualified.
Emitted Emitter::name(const Expr& e, const Scope& scope) {
  Emitted out;
  if (e.qualifier.empty() && declared(e.name)) {
    int i = findParam(e.name);
    out.sql = paramRef(i);
    out.type = tyOf(params[i].type);
    return out;
  }
  if (criteriaFields) {
    std::string full = e.qualifier.empty() ? e.name : e.qualifier + "." + e.name;
    const std::vector<ResultColumn>& fields = *criteriaFields;
    int found = -1;
    // An exact match on the final name comes first, so A.Id finds the field listed that way; the
    // second pass tries the plain name together with the source.
    for (std::size_t i = 0; i < fields.size() && found < 0; ++i)
      if (jettext::equal(fields[i].name, full)) found = static_cast<int>(i);
    for (std::size_t i = 0; i < fields.size() && found < 0; ++i)
      if (jettext::equal(fields[i].plainName, e.name) &&
          (e.qualifier.empty() || jettext::equal(fields[i].source, e.qualifier)))
        found = static_cast<int>(i);
    if (found < 0) throwJetError(jetUnknownField, {full});
    const ResultColumn& f = fields[found];
    // Every use of a field adds an entry holding the field's index, so the code that binds the
    // parameters can tell which field supplies the value.
    params.push_back({f.name, f.type, false, -1, found});
    out.sql = paramRef(static_cast<int>(params.size()) - 1);
    out.type = f.typeKnown ? tyOf(f.type) : Ty::Unknown;
    return out;
  }
  if (auto found = findColumn(e, scope)) {
    out.source = found->first;
    out.col = found->second;
    out.sql = found->first->sqlAlias + "." + found->second->sql;
    out.type = found->second->typeKnown ? tyOf(found->second->type) : Ty::Unknown;
    // Computed columns of a derived query have no table origin; they do not count as columns here
    // and get an explicit collation in comparisons.
    out.column = found->second->origin.has_value() && found->second->typeKnown;
    return out;
  }
  // Since nothing matched, a misspelled column name does not fail here but turns into a parameter;
  // a qualified name keeps its qualifier, as in A.b.
  out.sql = namedParam(e.qualifier.empty() ? e.name : e.qualifier + "." + e.name);
  return out;
}

// A chain of operators of one level arrives as a flat list, with ops[i - 1] standing between
// operands i - 1 and i.
Emitted Emitter::binary(const Expr& e, const Scope& scope) {
  Emitted out;
  if (isConditionKind(e)) {
    out.sql = minus(emitCondition(e, scope));
    out.type = Ty::Boolean;
    return out;
  }
  std::vector<Emitted> operands;
  for (const auto& a : e.args) operands.push_back(value(*a, scope));
  const std::string& op = e.op;
  if (op == "&") {
    std::vector<std::string> parts;
    for (const Emitted& o : operands) parts.push_back(o.sql);
    out.sql = variadic("jet_concat", parts);
    out.type = Ty::Text;
    return out;
  }
  if (op == "+" || op == "-") return sum(e, operands);
  if (op == "*" || op == "/") {
    out.sql = "(" + operands[0].sql;
    // The factor 1.0 forces real division: 7 / 2 becomes (7 * 1.0 / 2), which is 3.5, where
    // SQLite's integer division would give 3.
    for (std::size_t i = 1; i < operands.size(); ++i)
      out.sql += (e.ops[i - 1] == "*" ? " * " : " * 1.0 / ") + operands[i].sql;
    out.sql += ")";
    out.type = Ty::Number;
    return out;
  }
  // These operators have no SQLite counterpart that is used here, so they become calls nested from
  // the left: operands 2, 3 and 2 with ^ give jet_pow(jet_pow(2, 3), 2).
  const char* fn = op == "\\" ? "jet_idiv" : op == "MOD" ? "jet_mod" : op == "^" ? "jet_pow" : nullptr;
  if (!fn) throwJetError(jetSyntaxInExpression, {jetMissingOperator, op});
  out.sql = operands[0].sql;
  for (std::size_t i = 1; i < operands.size(); ++i)
    out.sql = std::string(fn) + "(" + out.sql + ", " + operands[i].sql + ")";
  out.type = Ty::Number;
  return out;
}

// Terms added and subtracted left to right in one flat expression; a run of + over operands
// that may be text is Jet's own addition.
Emitted Emitter::sum(const Expr& e, const std::vector<Emitted>& terms) {
  Emitted out;
  std::string sql = terms[0].sql;
  Ty type = terms[0].type;
  for (std::size_t i = 1; i < terms.size();) {
    const Emitted& term = terms[i];
    if (e.ops[i - 1] == "-") {
      sql += " - " + term.sql;
      // A date less a number is still a date, while the difference of two dates is a number.
      type = (type == Ty::Date && term.type != Ty::Date) ? Ty::Date : Ty::Number;
      ++i;
    } else if (numeric(type) && numeric(term.type)) {
      sql += " + " + term.sql;
      type = (type == Ty::Date || term.type == Ty::Date) ? Ty::Date : Ty::Number;
      ++i;
    } else {
      // Everything emitted so far becomes the first argument, followed by all terms up to the next
      // minus. With x of unknown type, 5 - 2 + x - 1 gives jet_add(5 - 2, x) - 1.
      std::vector<std::string> args = {sql};
      bool text = type == Ty::Text;
      for (; i < terms.size() && e.ops[i - 1] == "+"; ++i) {
        args.push_back(terms[i].sql);
        // The result is text only if every operand is; otherwise its type depends on the values
        // and stays Unknown.
        text = text && terms[i].type == Ty::Text;
      }
      sql = variadic("jet_add", args);
      type = text ? Ty::Text : Ty::Unknown;
    }
  }
  out.sql = "(" + sql + ")";
  out.type = type;
  return out;
}

// Translates a function call by name, without regard to case. Most functions go through the table
// below; those that need their own SQL shape are handled separately, and an unknown name is an
// error.
Emitted Emitter::call(const Expr& e, const Scope& scope) {
  Emitted out;
  const std::string& f = e.op;
  // Both bounds are inclusive.
  auto argc = [&](std::size_t low, std::size_t high) {
    if (e.args.size() < low || e.args.size() > high) throwJetError(jetSyntaxInExpression, {jetMissingOperator, f});
  };
  auto arg = [&](std::size_t i) { return value(*e.args[i], scope); };
  // Each argument is emitted once, in order, so that its parameters are numbered once.
  auto simple = [&](const char* sqlName, int type) {
    std::string args;
    Ty first = Ty::Unknown;
    for (std::size_t i = 0; i < e.args.size(); ++i) {
      Emitted a = arg(i);
      if (i == 0) first = a.type;
      args += (i ? ", " : "") + a.sql;
    }
    out.sql = std::string(sqlName) + "(" + args + ")";
    out.type = type < 0 ? first : static_cast<Ty>(type);
    return out;
  };
  if (jettext::equal(f, "Count")) {
    argc(1, 1);
    // Handled before the argument is emitted, because value() rejects a star.
    if (e.args[0]->kind == Kind::Star) {
      out.sql = "count(*)";
    } else {
      out.sql = "count(" + arg(0).sql + ")";
    }
    out.type = Ty::Number;
    return out;
  }
  struct Mapping {
    const char* jet;
    const char* sql;
    std::size_t low, high;
    int type;  // -1: type of the first argument
  };
  // Add a function here if its arguments map one to one onto an SQL function. Min, Max, First and
  // Last return the type of what they are given, hence -1.
  static constexpr Mapping mappings[] = {
      {"Sum", "sum", 1, 1, static_cast<int>(Ty::Number)},
      {"Avg", "avg", 1, 1, static_cast<int>(Ty::Number)},
      {"Min", "min", 1, 1, -1},
      {"Max", "max", 1, 1, -1},
      {"First", "jet_first", 1, 1, -1},
      {"Last", "jet_last", 1, 1, -1},
      {"Trim", "trim", 1, 1, static_cast<int>(Ty::Text)},
      {"LTrim", "ltrim", 1, 1, static_cast<int>(Ty::Text)},
      {"RTrim", "rtrim", 1, 1, static_cast<int>(Ty::Text)},
      {"Len", "length", 1, 1, static_cast<int>(Ty::Number)},
      {"UCase", "jet_ucase", 1, 1, static_cast<int>(Ty::Text)},
      {"LCase", "jet_lcase", 1, 1, static_cast<int>(Ty::Text)},
      {"Left", "jet_left", 2, 2, static_cast<int>(Ty::Text)},
      {"Right", "jet_right", 2, 2, static_cast<int>(Ty::Text)},
      {"Mid", "jet_mid", 2, 3, static_cast<int>(Ty::Text)},
  };
  for (const Mapping& m : mappings) {
    if (!jettext::equal(f, m.jet)) continue;
    argc(m.low, m.high);
    return simple(m.sql, m.type);
  }
  // CASE evaluates just the branch it picks, and a NULL test falls to the third argument. The type
  // is known only when both branches agree.
  if (jettext::equal(f, "IIf")) {
    argc(3, 3);
    std::string test = emitCondition(*e.args[0], scope);
    Emitted a = arg(1);
    Emitted b = arg(2);
    out.sql = "(CASE WHEN " + test + " THEN " + a.sql + " ELSE " + b.sql + " END)";
    out.type = a.type == b.type ? a.type : Ty::Unknown;
    return out;
  }
  if (jettext::equal(f, "Nz")) {
    argc(1, 2);
    Emitted a = arg(0);
    if (e.args.size() == 2) {
      Emitted b = arg(1);
      out.sql = "coalesce(" + a.sql + ", " + b.sql + ")";
      out.type = a.type == b.type ? a.type : Ty::Unknown;
    } else {
      out.sql = "coalesce(" + a.sql + ", '')";
      out.type = a.type == Ty::Text ? Ty::Text : Ty::Unknown;
    }
    return out;
  }
  if (jettext::equal(f, "IsNull")) {
    out.sql = minus(emitCondition(e, scope));
    out.type = Ty::Boolean;
    return out;
  }
  throwJetError(jetUndefinedFunction, {f});
}

}  // namespace

// Parameters declared by the statement are registered before anything is emitted. They thus take
// the first numbers in the order of declaration, and names in the body resolve to them instead of
// to columns.
Translation JetTranslator::translate(std::string_view sql) const {
  ast::Statement st = parseStatement(sql);
  Emitter em(schema_);
  for (const ast::ParamDecl& d : st.parameters) em.declare(d);
  Translation t;
  t.kind = st.kind;
  switch (st.kind) {
    case ast::Statement::Kind::Select: {
      // Asks for the rowid, so a query over a single table can be edited; baseTable tells the
      // caller whether the extra column is there.
      SelectOut out = em.select(*st.select, nullptr, true);
      t.sql = std::move(out.sql);
      t.columns = std::move(out.columns);
      t.baseTable = std::move(out.baseTable);
      break;
    }
    case ast::Statement::Kind::Insert: {
      Translation i = em.insert(*st.insert);
      t.sql = std::move(i.sql);
      t.targetTable = std::move(i.targetTable);
      break;
    }
    case ast::Statement::Kind::Update: {
      Translation u = em.update(*st.update);
      t.sql = std::move(u.sql);
      t.targetTable = std::move(u.targetTable);
      break;
    }
    case ast::Statement::Kind::Delete: {
      Translation d = em.remove(*st.del);
      t.sql = std::move(d.sql);
      t.targetTable = std::move(d.targetTable);
      break;
    }
  }
  // Moved out last, because the list grows until the whole statement has been emitted.
  t.parameters = std::move(em.params);
  return t;
}

// Gives a query that needs no table and returns one row holding 1 or 0. Field values enter as
// parameters, so the same SQL can be run for one record after another with new bindings. A
// condition that is NULL gives 0.
Translation JetTranslator::translateCriteria(std::string_view criteria, const std::vector<ResultColumn>& fields) const {
  ast::ExprPtr e = parseExpression(criteria);
  Emitter em(schema_);
  em.criteriaFields = &fields;
  Scope empty;
  Translation t;
  t.sql = "SELECT CASE WHEN " + em.emitCondition(*e, empty) + " THEN 1 ELSE 0 END";
  t.parameters = std::move(em.params);
  return t;
}

// The emitter's parameter list is dropped, which loses nothing: constant expressions hold neither
// names nor positional parameters.
std::string JetTranslator::translateDefault(std::string_view expression) const {
  ColumnInfo c;
  c.defaultValue = std::string(expression);
  Emitter em(schema_);
  return em.defaultSql(c);
}

// Text that is no constant expression is stored literally and so counts as fixed. =1+2 is fixed,
// while =Len('abc') is not, because any call rules it out.
bool JetTranslator::defaultIsFixed(std::string_view expression) const {
  ast::ExprPtr e = Emitter::defaultExpression(expression);
  return !e || Emitter::fixed(*e);
}

}  // namespace dao
