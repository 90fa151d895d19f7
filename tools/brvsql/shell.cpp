#include "tools/brvsql/shell.h"

#include <sstream>

#include "engine/error.h"
#include "engine/script/parser.h"
#include "engine/text.h"
#include "tools/brvsql/output.h"

namespace brvsql {

namespace {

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

}  // namespace

Shell::Shell(Target& target, std::vector<std::pair<std::string, engine::Value>> params,
             std::ostream& out, std::ostream& err)
    : target_(target), params_(std::move(params)), out_(out), err_(err) {}

template <typename F>
void Shell::reported(F&& action) {
  try {
    action();
  } catch (const engine::Error& e) {
    err_ << "error " << e.code() << ": " << e.what() << '\n';
    failed_ = true;
  } catch (const std::exception& e) {
    err_ << "error: " << e.what() << '\n';
    failed_ = true;
  }
}

void Shell::runScript(std::istream& in) {
  std::string pending;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (isMetaCommand(line)) {
      runSql(pending);
      pending.clear();
      runMeta(line);
    } else {
      pending += line;
      pending += '\n';
    }
  }
  runSql(pending);
}

void Shell::runSql(const std::string& text) {
  std::vector<std::string> statements;
  reported([&] { statements = engine::script::splitStatements(text); });
  TabSeparatedSink sink(out_);
  for (const std::string& statement : statements) {
    reported([&] { target_.run(statement, params_, sink); });
  }
  out_.flush();
}

void Shell::runMeta(const std::string& line) {
  std::vector<std::string> w = words(line);
  const std::string command = engine::toLowerAscii(w[0]);
  auto needName = [&](std::size_t most) {
    if (w.size() < 2 || w.size() > most) {
      throw std::invalid_argument(w[0] + ": expected a name" +
                                  (most > 2 ? std::string(" and optionally EXCLUSIVE") : ""));
    }
  };
  reported([&] {
    if (command == ".tables") {
      for (const std::string& t : target_.tables()) out_ << t << '\n';
    } else if (command == ".objects") {
      for (const auto& [kind, name] : target_.objects()) out_ << kind << '\t' << name << '\n';
    } else if (command == ".schema") {
      needName(2);
      out_ << target_.schema(w[1]);
    } else if (command == ".open") {
      needName(3);
      bool exclusive = w.size() == 3;
      if (exclusive && !engine::equalsIgnoreCase(w[2], "EXCLUSIVE")) {
        throw std::invalid_argument(".open: expected EXCLUSIVE after the name, found " + w[2]);
      }
      target_.closeTable();
      out_ << target_.open(w[1], exclusive) << '\n';
    } else if (command == ".reindex") {
      needName(2);
      target_.reindex(w[1]);
    } else {
      throw std::invalid_argument("unknown command " + w[0] +
                                  " (known: .tables .objects .schema .open .reindex)");
    }
  });
  out_.flush();
}

void Shell::finish() {
  reported([&] { target_.closeTable(); });
  reported([&] {
    if (target_.inTransaction()) {
      target_.rollback();
      throw std::runtime_error(
          "the script ended inside a transaction; its changes were rolled back");
    }
  });
}

}  // namespace brvsql
