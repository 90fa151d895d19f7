#include "engine/connection/normalised_writes.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/script/lexer.h"
#include "engine/script/translate.h"
#include "engine/store/catalog.h"
#include "engine/store/table_ddl.h"

namespace engine::connection {

namespace {

// The dialect's tokens: a statement is rewritten between them, never inside one.
using script::matchingParen;
using script::Token;
using script::TokenKind;
using script::tokenize;

class Rewriter {
 public:
  Rewriter(const TableFieldsLookup& fieldsOf, const std::string& sql, std::vector<Token> tokens)
      : fieldsOf_(fieldsOf), sql_(sql), tokens_(std::move(tokens)) {}

  std::string run() {
    try {
      std::size_t k = 0;
      if (word(k, "WITH") && !skipWith(k)) return sql_;
      if (word(k, "INSERT") || word(k, "REPLACE"))
        insert(k);
      else if (word(k, "UPDATE"))
        update(k);
    } catch (const Error&) {
      return sql_;  // unbalanced parentheses: SQLite reports the statement as it stands
    }
    std::sort(edits_.begin(), edits_.end(),
              [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    std::string out;
    std::size_t from = 0;
    for (const Edit& e : edits_) {
      out.append(sql_, from, e.begin - from);
      out += e.text;
      from = e.end;
    }
    out.append(sql_, from, std::string::npos);
    return out;
  }

 private:
  struct Edit {
    std::size_t begin, end;  // the source text replaced
    std::string text;
  };
  struct Target {
    std::string schema, table;
  };

  bool word(std::size_t k, std::string_view keyword) const {
    return k < tokens_.size() && tokens_[k].is(keyword);
  }
  bool symbol(std::size_t k, std::string_view s) const {
    return k < tokens_.size() && tokens_[k].isSymbol(s);
  }
  bool name(std::size_t k) const {
    if (k >= tokens_.size()) return false;
    TokenKind kind = tokens_[k].kind;
    return kind == TokenKind::Word || kind == TokenKind::QuotedName ||
           kind == TokenKind::BracketedName;
  }
  bool last(std::size_t k) const {
    return k >= tokens_.size() || tokens_[k].kind == TokenKind::End ||
           tokens_[k].kind == TokenKind::Semicolon;
  }
  // Where the source text of tokens [begin, end) begins and ends.
  std::size_t textBegin(std::size_t k) const { return tokens_[k].offset; }
  std::size_t textEnd(std::size_t end) const {
    return tokens_[end - 1].offset + tokens_[end - 1].length;
  }
  std::string text(std::size_t begin, std::size_t end) const {
    return sql_.substr(textBegin(begin), textEnd(end) - textBegin(begin));
  }

  // The first token from `k` on, outside parentheses, for which `stop` holds; or the end of
  // the statement, or the ")" that closes a parenthesis opened before `k`.
  template <class Stop>
  std::size_t find(std::size_t k, Stop stop) const {
    int depth = 0;
    for (; !last(k); ++k) {
      if (symbol(k, "(")) {
        ++depth;
      } else if (symbol(k, ")")) {
        if (depth == 0) return k;
        --depth;
      } else if (depth == 0 && stop(k)) {
        return k;
      }
    }
    return k;
  }

  // WITH [RECURSIVE] name [(columns)] AS [[NOT] MATERIALIZED] (select), ...
  bool skipWith(std::size_t& k) const {
    ++k;
    if (word(k, "RECURSIVE")) ++k;
    for (;;) {
      if (!name(k)) return false;
      ++k;
      if (symbol(k, "(")) k = matchingParen(tokens_, k) + 1;
      if (!word(k, "AS")) return false;
      ++k;
      if (word(k, "NOT")) ++k;
      if (word(k, "MATERIALIZED")) ++k;
      if (!symbol(k, "(")) return false;
      k = matchingParen(tokens_, k) + 1;
      if (!symbol(k, ",")) return true;
      ++k;
    }
  }

  // [schema.]table [AS alias]
  bool target(std::size_t& k, Target& t) const {
    if (!name(k)) return false;
    if (symbol(k + 1, ".") && name(k + 2)) {
      t = {tokens_[k].text, tokens_[k + 2].text};
      k += 3;
    } else {
      t = {"main", tokens_[k].text};
      k += 1;
    }
    if (word(k, "AS") && name(k + 1)) k += 2;
    return true;
  }

  static const FieldDef* field(const std::vector<FieldDef>& fields, const std::string& name) {
    for (const FieldDef& f : fields)
      if (equalsIgnoreCase(f.name, name)) return &f;
    return nullptr;
  }

  // The names of a parenthesised column list at tokens[open].
  std::vector<std::string> columnList(std::size_t open, std::size_t close) const {
    std::vector<std::string> names;
    for (std::size_t j = open + 1; j < close; ++j)
      if (name(j)) names.push_back(tokens_[j].text);
    return names;
  }

  // The items of a list in tokens [begin, end) separated by commas outside parentheses.
  std::vector<std::pair<std::size_t, std::size_t>> items(std::size_t begin,
                                                         std::size_t end) const {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    while (begin < end) {
      std::size_t comma = std::min(end, find(begin, [&](std::size_t j) { return symbol(j, ","); }));
      out.emplace_back(begin, comma);
      begin = comma + 1;
    }
    return out;
  }

  void wrap(const FieldDef* f, std::size_t begin, std::size_t end) {
    if (!f || begin >= end) return;
    edits_.push_back({textBegin(begin), textEnd(end), store::normalisedValueSql(*f, text(begin, end))});
  }

  // SET col = value, (col, ...) = (value, ...), ... from tokens[k]; returns where it ends.
  std::size_t setList(std::size_t k, const std::vector<FieldDef>& fields) {
    std::size_t end = find(k, [&](std::size_t j) {
      return word(j, "FROM") || word(j, "WHERE") || word(j, "RETURNING") || word(j, "ORDER") ||
             word(j, "LIMIT") || word(j, "ON");
    });
    for (auto [begin, itemEnd] : items(k, end)) {
      if (name(begin) && symbol(begin + 1, "=")) {
        wrap(field(fields, tokens_[begin].text), begin + 2, itemEnd);
      } else if (symbol(begin, "(")) {
        // A row of values for a row of columns: each value for its column. A row from a
        // subquery is left as it is; the row check refuses what it brings unnormalised.
        std::size_t close = matchingParen(tokens_, begin);
        std::vector<std::string> names = columnList(begin, close);
        if (!symbol(close + 1, "=") || !symbol(close + 2, "(") ||
            matchingParen(tokens_, close + 2) + 1 != itemEnd || word(close + 3, "SELECT"))
          continue;
        auto values = items(close + 3, itemEnd - 1);
        if (values.size() != names.size()) continue;
        for (std::size_t v = 0; v < values.size(); ++v)
          wrap(field(fields, names[v]), values[v].first, values[v].second);
      }
    }
    return end;
  }

  // INSERT [OR action] INTO target [(columns)] source [upsert...], REPLACE INTO ...
  void insert(std::size_t k) {
    ++k;
    if (word(k, "OR")) k += 2;
    if (!word(k, "INTO")) return;
    ++k;
    Target t;
    if (!target(k, t)) return;
    std::optional<std::vector<FieldDef>> fields = fieldsOf_(t.schema, t.table);
    if (!fields) return;
    std::vector<std::string> columns;
    if (symbol(k, "(")) {
      std::size_t close = matchingParen(tokens_, k);
      columns = columnList(k, close);
      k = close + 1;
    } else {
      for (const FieldDef& f : *fields) columns.push_back(f.name);
    }
    if (word(k, "DEFAULT")) {
      k += 2;
    } else {
      std::size_t end = find(k, [&](std::size_t j) {
        return (word(j, "ON") && word(j + 1, "CONFLICT")) || word(j, "RETURNING");
      });
      if (end == k) return;
      if (!word(k, "VALUES") || !values(k + 1, end, columns, *fields))
        select(k, end, columns, *fields);
      k = end;
    }
    upserts(k, *fields);
  }

  // VALUES (row), (row), ...: each value wrapped for its column where it stands. False when
  // the rows are not plain parenthesised lists. Rows of another length than the columns are
  // left as they are, for SQLite to name the mismatch.
  bool values(std::size_t k, std::size_t end, const std::vector<std::string>& columns,
              const std::vector<FieldDef>& fields) {
    std::vector<Edit> rows;
    for (auto [begin, rowEnd] : items(k, end)) {
      if (!symbol(begin, "(") || matchingParen(tokens_, begin) + 1 != rowEnd) return false;
      auto values = items(begin + 1, rowEnd - 1);
      if (values.size() != columns.size()) return true;
      for (std::size_t v = 0; v < values.size(); ++v) {
        const FieldDef* f = field(fields, columns[v]);
        if (f && values[v].first < values[v].second)
          rows.push_back({textBegin(values[v].first), textEnd(values[v].second),
                          store::normalisedValueSql(*f, text(values[v].first, values[v].second))});
      }
    }
    edits_.insert(edits_.end(), rows.begin(), rows.end());
    return true;
  }

  // A query as the source: its result wrapped in a query that normalises each column. The
  // source's columns are renamed column1, column2, ... by a first, empty VALUES row, so that
  // each can be normalised for its field whatever the source calls it.
  void select(std::size_t k, std::size_t end, const std::vector<std::string>& columns,
              const std::vector<FieldDef>& fields) {
    std::string nulls, normalisedColumns;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      nulls += c ? ", NULL" : "NULL";
      const std::string column = "column" + std::to_string(c + 1);
      const FieldDef* f = field(fields, columns[c]);
      normalisedColumns += (c ? ", " : "") + (f ? store::normalisedValueSql(*f, column) : column);
    }
    std::string replaced = "SELECT " + normalisedColumns + " FROM (SELECT * FROM (VALUES (" +
                           nulls + ")) WHERE 0 UNION ALL SELECT * FROM (" + text(k, end) + "))";
    // "ON CONFLICT" after a FROM would read as a join's ON without a WHERE between.
    if (word(end, "ON")) replaced += " WHERE 1";
    edits_.push_back({textBegin(k), textEnd(end), std::move(replaced)});
  }

  // ON CONFLICT ... DO UPDATE SET ..., as many as there are.
  void upserts(std::size_t k, const std::vector<FieldDef>& fields) {
    while (word(k, "ON") && word(k + 1, "CONFLICT")) {
      std::size_t act = find(k + 2, [&](std::size_t j) { return word(j, "DO"); });
      if (!word(act, "DO")) return;
      if (word(act + 1, "UPDATE") && word(act + 2, "SET")) {
        k = setList(act + 3, fields);
        if (word(k, "WHERE"))
          k = find(k + 1, [&](std::size_t j) { return word(j, "ON") || word(j, "RETURNING"); });
      } else {
        k = act + 2;
      }
    }
  }

  // UPDATE [OR action] target [INDEXED BY index | NOT INDEXED] SET ...
  void update(std::size_t k) {
    ++k;
    if (word(k, "OR")) k += 2;
    Target t;
    if (!target(k, t)) return;
    std::optional<std::vector<FieldDef>> fields = fieldsOf_(t.schema, t.table);
    if (!fields) return;
    if (word(k, "INDEXED")) k += 3;
    if (word(k, "NOT") && word(k + 1, "INDEXED")) k += 2;
    if (word(k, "SET")) setList(k + 1, *fields);
  }

  const TableFieldsLookup& fieldsOf_;
  const std::string& sql_;
  std::vector<Token> tokens_;
  std::vector<Edit> edits_;
};

// Only these statements write fields; anything else is not worth reading.
bool mayWrite(const std::string& sql) {
  std::size_t start = sql.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return false;
  std::size_t end = start;
  while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
  if (end == start) return true;  // a comment or a parenthesis first: read it
  const std::string first = toUpperAscii(sql.substr(start, end - start));
  return first == "INSERT" || first == "REPLACE" || first == "UPDATE" || first == "WITH";
}

}  // namespace

std::string normaliseWrites(const std::string& sql, const TableFieldsLookup& fieldsOf) {
  if (!mayWrite(sql)) return sql;
  std::vector<Token> tokens;
  try {
    tokens = tokenize(sql);
  } catch (const Error&) {
    return sql;  // not SQL this can read: SQLite reports it as it stands
  }
  return Rewriter(fieldsOf, sql, std::move(tokens)).run();
}

std::string normaliseWrites(sqlite3* db, const std::string& sql) {
  return normaliseWrites(sql, [db](const std::string& schema, const std::string& table) {
    return store::dictionaryTableFields(db, schema, table);
  });
}

}  // namespace engine::connection
