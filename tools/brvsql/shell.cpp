#include "tools/brvsql/shell.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/script/parser.h"
#include "tools/brvsql/meta_commands.h"
#include "tools/brvsql/output.h"
#include "tools/brvsql/secret_statements.h"

namespace brvsql {

namespace {

using engine::script::ScriptTextState;

// A meta-command is a line whose first non-blank character is "." followed by a letter.
bool isMetaCommand(const std::string& line) {
  std::string_view t = engine::trimBlanks(line);
  return t.size() > 1 && t[0] == '.' &&
         ((t[1] >= 'a' && t[1] <= 'z') || (t[1] >= 'A' && t[1] <= 'Z'));
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The start of a statement as an error report shows it: its first line, at most 40
// characters, "..." where more follows.
std::string excerpt(std::string_view text) {
  constexpr std::size_t kMost = 40;
  std::size_t lineEnd = std::min(text.find('\n'), text.size());
  std::string_view first = engine::trimBlanks(text.substr(0, lineEnd));
  bool more = lineEnd < text.size() && !engine::trimBlanks(text.substr(lineEnd)).empty();
  if (first.size() > kMost) {
    first = first.substr(0, kMost);
    more = true;
  }
  return std::string(first) + (more ? "..." : "");
}

// Where the first statement of `text` begins: past blanks, ";" and line comments (for a text
// that does not split into tokens, where the reader cannot tell).
std::size_t firstStatementStart(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';') {
      ++i;
    } else if ((c == '-' || c == '/') && i + 1 < text.size() && text[i + 1] == c) {
      i = std::min(text.find('\n', i), text.size());
    } else {
      break;
    }
  }
  return i;
}

}  // namespace

Shell::Shell(Target& target, std::vector<std::pair<std::string, engine::Value>> params,
             std::ostream& out, std::ostream& err, ShellSettings settings)
    : target_(target),
      params_(std::move(params)),
      out_(out),
      err_(err),
      settings_(settings),
      sink_(std::make_unique<DelimitedSink>(out, settings.format, settings.header)) {}

Shell::~Shell() = default;

template <typename F>
void Shell::reported(int line, const std::string& text, F&& action) {
  // Made only for a failure: masking reads the statement's tokens, which a script of many
  // statements would otherwise pay for every one of them.
  auto where = [&] {
    return " at line " + std::to_string(line) + " (" + excerpt(withPasswordsMasked(text)) + ")";
  };
  try {
    action();
    return;
  } catch (const engine::Error& e) {
    err_ << "error " << e.code() << where() << ": " << e.what() << '\n';
  } catch (const std::exception& e) {
    err_ << "error" << where() << ": " << e.what() << '\n';
  }
  err_.flush();
  failed_ = true;
  if (settings_.bail) stopped_ = true;
}

void Shell::runScript(std::istream& in) {
  for (std::string line; !stopped_ && std::getline(in, line);) feedLine(std::move(line));
  endOfInput();
}

void Shell::runText(const std::string& text) {
  std::istringstream in(text);
  runScript(in);
}

void Shell::feedLine(std::string line) {
  if (stopped_) return;
  ++line_;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A meta-command only where a statement may begin: a line of a text literal, a comment or
  // an unfinished statement that begins with "." is part of it.
  if (isMetaCommand(line) && (pending_.empty() || pendingIsWhole())) {
    if (!pending_.empty()) runPending();
    if (!stopped_) runMeta(line);
    return;
  }
  if (pending_.empty()) {
    // Blank and comment lines before a statement leave the prompt as it is.
    std::string_view t = engine::trimBlanks(line);
    if (t.empty() || t.substr(0, 2) == "--" || t.substr(0, 2) == "//") return;
    pendingLine_ = line_;
  }
  pending_ += line;
  pending_ += '\n';
  shapeKnown_ = false;
  // Only a line with a ";" (or the end of a comment after one) can end a statement; the
  // others need no look at the whole text.
  if (line.find(';') == std::string::npos && line.find("*/") == std::string::npos) return;
  engine::script::ScriptTextShape shape = shapeOfPending();
  if (shape.state == ScriptTextState::Blank) {
    pending_.clear();
    return;
  }
  // A statement runs once its ";" is typed; a block's inner ";" leaves it unfinished.
  if (shape.endsWithSemicolon && shape.state != ScriptTextState::Unfinished) runPending();
}

engine::script::ScriptTextShape Shell::shapeOfPending() {
  if (!shapeKnown_) {
    reading_ = engine::script::readScriptText(pending_, engine::SourcePosition{pendingLine_, 1});
    shapeKnown_ = true;
  }
  return reading_.shape;
}

bool Shell::pendingIsWhole() {
  return shapeOfPending().state == ScriptTextState::Complete;
}

void Shell::endOfInput() {
  if (!stopped_ && !pending_.empty()) runPending();
  pending_.clear();
}

void Shell::runPending() {
  // The text is parsed and run where it stands in the input, so that every message, the
  // parser's and the runtime's alike, names the input's lines; no statement carries the
  // script before it.
  const std::string text = std::move(pending_);
  pending_.clear();
  // A text already judged whole has been read into its statements: they run as they are.
  std::vector<engine::script::StatementReader::Piece> whole;
  if (shapeKnown_) whole = std::move(reading_.statements);
  reading_ = {};
  shapeKnown_ = false;
  if (!whole.empty()) {
    for (const engine::script::StatementReader::Piece& piece : whole) {
      if (stopped_) return;
      runPiece(piece);
    }
    return;
  }
  std::optional<engine::script::StatementReader> reader;
  try {
    reader.emplace(text, engine::SourcePosition{pendingLine_, 1});
  } catch (const engine::Error& e) {
    // The text does not even split into tokens: it fails whole, nothing in it told apart.
    const std::size_t start = firstStatementStart(text);
    const int line =
        pendingLine_ + static_cast<int>(std::count(text.begin(), text.begin() + start, '\n'));
    reported(line, text.substr(start), [&] { throw e; });
    return;
  }
  while (!stopped_) {
    std::optional<engine::script::StatementReader::Piece> piece;
    try {
      piece = reader->next();
    } catch (const engine::Error& e) {
      // The statement does not parse; those before it have run. It is skipped whole, a block
      // up to its END, and the statements after it run on.
      const engine::script::StatementReader::Piece broken = reader->skipBrokenStatement();
      reported(broken.line, broken.text, [&] { throw e; });
      continue;
    }
    if (!piece) return;
    runPiece(*piece);
  }
}

void Shell::runPiece(const engine::script::StatementReader::Piece& piece) {
  reported(piece.line, piece.text, [&] {
    const engine::SourcePosition start{piece.line, piece.column};
    if (piece.statement)
      target_.runParsed(piece.text, *piece.statement, params_, *sink_, start);
    else
      target_.run(piece.text, params_, *sink_, start);
    if (target_.scriptReturned()) stopped_ = true;
  });
  out_.flush();
}

void Shell::runMeta(const std::string& line) {
  std::vector<std::string> w = words(line);
  const std::string command = engine::toLowerAscii(w[0]);
  auto arguments = [&](std::size_t least, std::size_t most, const char* expected) {
    if (w.size() < least + 1 || w.size() > most + 1) {
      throw std::invalid_argument(w[0] + ": expected " + expected);
    }
  };
  reported(line_, line, [&] {
    if (command == ".tables") {
      arguments(0, 0, "no argument");
      std::vector<std::string> names = target_.tables();
      std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return engine::toLowerAscii(a) < engine::toLowerAscii(b);
      });
      for (const std::string& t : names) out_ << t << '\n';
    } else if (command == ".objects") {
      arguments(0, 0, "no argument");
      for (const auto& [kind, name] : target_.objects()) out_ << kind << '\t' << name << '\n';
    } else if (command == ".schema") {
      arguments(0, 1, "a name or nothing");
      out_ << target_.schema(w.size() > 1 ? w[1] : std::string());
    } else if (command == ".dump") {
      arguments(0, 1, "a table name or nothing");
      dump(w.size() > 1 ? w[1] : std::string());
    } else if (command == ".open") {
      arguments(1, 2, "a name and optionally EXCLUSIVE");
      bool exclusive = w.size() == 3;
      if (exclusive && !engine::equalsIgnoreCase(w[2], "EXCLUSIVE")) {
        throw std::invalid_argument(".open: expected EXCLUSIVE after the name, found " + w[2]);
      }
      target_.closeTable();
      out_ << target_.open(w[1], exclusive) << '\n';
    } else if (command == ".reindex") {
      arguments(1, 1, "a name");
      target_.reindex(w[1]);
    } else if (command == ".help") {
      out_ << kMetaCommandHelp;
    } else if (command == ".quit" || command == ".exit") {
      stopped_ = true;
    } else {
      throw std::invalid_argument("unknown command " + w[0] + " (.help lists the commands)");
    }
  });
  out_.flush();
}

void Shell::dump(const std::string& table) {
  std::vector<std::string> tables;
  if (table.empty()) {
    tables = target_.tables();
  } else {
    tables.push_back(table);
  }
  for (const std::string& name : tables) {
    InsertStatementSink sink(out_, name);
    target_.run("SELECT * FROM \"" + name + "\";", {}, sink);
  }
}

void Shell::finish() {
  auto report = [&](auto&& action) {
    try {
      action();
    } catch (const engine::Error& e) {
      err_ << "error " << e.code() << ": " << e.what() << '\n';
      failed_ = true;
    } catch (const std::exception& e) {
      err_ << "error: " << e.what() << '\n';
      failed_ = true;
    }
  };
  report([&] { target_.closeTable(); });
  report([&] {
    if (target_.inTransaction()) {
      target_.rollback();
      throw std::runtime_error(
          "the script ended inside a transaction; its changes were rolled back");
    }
  });
}

}  // namespace brvsql
