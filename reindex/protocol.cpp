#include "reindex/protocol.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "reindex/helpers.h"

namespace reindex {

std::string fPadText(std::string_view text, int width) {
  const std::size_t w = width < 0 ? 0 : static_cast<std::size_t>(width);
  std::string out = utf8Left(text, w);
  out.append(w - utf8Length(out), ' ');
  return out;
}

void pProtokol(ProtocolLines& list, std::string_view kind, std::string_view column1,
               std::string_view column2, std::string_view column3, bool newLine,
               const std::filesystem::path& logFile) {
  const bool table = kind == "T";
  const std::string filled = fPadText(column1, table ? 26 : 48) +
                             fPadText(column2, table ? 35 : 13) + std::string(column3);
  if (newLine || list.count() == 0)
    list.append(column2.empty() && column3.empty() ? std::string(column1) : filled);
  else
    list.replaceLast(filled);
  saveProtocolLog(list.lines(), logFile);
}

void saveProtocolLog(const std::vector<std::string>& lines, const std::filesystem::path& file) {
  std::string content;
  for (const std::string& line : lines) content += line + "\r\n";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (out) out.flush();
  if (!out) throw std::runtime_error("the protocol file " + file.string() + " cannot be written");
}

std::vector<std::string> loadProtocolLog(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

platform::ui::LineStyle protocolLineStyle(const std::string& line) {
  if (line.find(" Chyba ") != std::string::npos || line.find("Počet chýb") != std::string::npos)
    return platform::ui::LineStyle::BoldRed;
  if (line.find("Databáza ") != std::string::npos || line.find("ROK-") != std::string::npos)
    return platform::ui::LineStyle::Bold;
  return platform::ui::LineStyle::Regular;
}

void WidgetProtocol::replaceLast(const std::string& line) { list_.replaceLastLine(line); }

}  // namespace reindex
