/*
 * Pins what is derived from a RunRecord: its line in the import or reindex protocol, its style,
 * its effect on the exit status and its JSON report line. The tests build records with transfer()
 * or textRecord(), format them and compare exact text and columns. LoggedStatus goes the other way
 * and parses a formatted line back into a Status. Throughout, the status field decides the result,
 * and words such as "Chyba" inside names or texts must not.
 */
#include <gtest/gtest.h>

#include "shared/run/protocol_format.h"
#include "shared/run/run_outcomes.h"
#include "shared/run/text_columns.h"

namespace runmodel {
namespace {

// The 1-based column at which `what` starts in `line`, counted in characters.
std::size_t columnOf(const std::string& line, const std::string& what) {
  // find() gives a byte offset, while letters such as "ú" take two bytes, so the text before the
  // match is counted in characters. 0 means not found, as real columns start at 1.
  const std::size_t at = line.find(what);
  return at == std::string::npos ? 0 : characterCount(line.substr(0, at)) + 1;
}

// A table transfer whose names and paths are fixed. The protocol line shows `source` and
// `destination`, the JSON report the two full paths, so a test may pass any short `destination`
// without changing the report.
RunRecord transfer(std::optional<long long> sourceCount, std::string destination, Status status,
                   std::optional<long long> destinationCount = std::nullopt) {
  RunRecord r;
  r.kind = RecordKind::TableTransfer;
  r.source = "k118cale.dbf";
  r.sourcePath = "/dos/k118cale.dbf";
  r.sourceCount = sourceCount;
  r.destination = std::move(destination);
  r.destinationPath = "/win/12345678/ROK-2018/cis_ale";
  r.destinationCount = destinationCount;
  r.status = std::move(status);
  return r;
}

TEST(ImportLine, EveryStatusStartsInColumnNinety) {
  const std::string dest = ".../BRVN-D10/12345678/ROK-2018/cis_ale";
  struct Case {
    RunRecord record;
    std::string status;
  };
  // Each case pairs a record with the text expected from column 90 to the end of the line. "?" is
  // padded to the eight characters of "Chyba ! ", so the messages of skipped and failed transfers
  // line up. A failed heading shows the bare "Chyba" without its reason, and a destination 30
  // characters too long has to be cut rather than push the status to the right.
  const Case cases[] = {
      {transfer(std::nullopt, "", Status::skipped("Pôvodný súbor neexistuje !", true)),
       "?       Pôvodný súbor neexistuje !"},
      {transfer(std::nullopt, "", Status::failed("Tabuľka x  y", 5004)), "Chyba ! Tabuľka x  y"},
      {transfer(0, "", Status::skipped("Pôvodný súbor je prázdny !")),
       "?       Pôvodný súbor je prázdny !"},
      {transfer(3, dest, Status::ok(), 3), "Ok"},
      {transfer(3, dest, Status::failed("Počty záznamov nesúhlasia !"), 2),
       "Chyba ! Počty záznamov nesúhlasia !"},
      {transfer(3, dest + std::string(30, 'x'), Status::ok(), 3), "Ok"},
      {textRecord(RecordKind::Heading, "ORGANIZÁCIA 12345678 Jedáleň :", Status::ok()), "Ok"},
      {textRecord(RecordKind::Heading, "  ROK 2018 :", Status::failed("x")), "Chyba"},
  };
  for (const Case& c : cases) {
    const std::string line = protocolLine(c.record, ProtocolLayout::Import);
    EXPECT_EQ(columnOf(line, c.status), 90u) << line;
    // The status must also end the line, with nothing after it.
    EXPECT_EQ(line.substr(line.size() - c.status.size()), c.status) << line;
  }
}

TEST(ImportLine, TransferColumnsAsShownBeforeAndAfterTheCopy) {
  RunRecord r = transfer(3, ".../BRVN-D10/12345678/ROK-2018/cis_ale", Status::pending());
  // While pending, the line stops after the destination field. The destination starts in column 31
  // and its 38 characters are padded to 43, up to column 73. After the copy come two blanks, the
  // 12 characters of the count in columns 76 to 87, two more blanks, and the status in column 90.
  EXPECT_EQ(protocolLine(r, ProtocolLayout::Import),
            "  k118cale.dbf  (    3 záz.)  .../BRVN-D10/12345678/ROK-2018/cis_ale     ");
  r.status = Status::ok();
  r.destinationCount = 3;
  EXPECT_EQ(protocolLine(r, ProtocolLayout::Import),
            "  k118cale.dbf  (    3 záz.)  .../BRVN-D10/12345678/ROK-2018/cis_ale       (    3 "
            "záz.)  Ok");
  // The count has room for five digits. Seven do not fit, so stars are shown instead of a cut,
  // wrong number, and the columns after it stay in place.
  r.sourceCount = 1234567;
  EXPECT_NE(protocolLine(r, ProtocolLayout::Import).find("(***** záz.)"), std::string::npos);
}

TEST(ImportLine, OutsideTextCannotSplitColourOrEscape) {
  // A catalogue name made to look like an error, with a line break and a terminal sequence.
  const RunRecord heading = textRecord(
      RecordKind::Heading, "ORGANIZÁCIA 12345678  Chyba Počet chýb\r\n\x1b[2J :", Status::ok());
  const std::string line = protocolLine(heading, ProtocolLayout::Import);
  EXPECT_EQ(line.find_first_of("\r\n\x1b"), std::string::npos);
  // The words of an error in the name change neither the style nor the exit status, because both
  // are taken from the status, which is ok.
  EXPECT_EQ(lineStyle(heading), LineStyle::Bold);
  RunOutcomes outcomes;
  outcomes.note(heading);
  EXPECT_EQ(outcomes.exitStatus(), kExitOk);
}

TEST(LineStyleAndOutcomes, ComeFromTheStatus) {
  struct Case {
    Status status;
    RecordKind kind;
    LineStyle style;
    int exit;
  };
  // The flag on a skipped status makes the difference: without it the line stays regular and the
  // run succeeds, with it the line is red and the run fails. A bad status also overrides the plain
  // bold of a heading, while a pending one counts as no failure.
  const Case cases[] = {
      {Status::ok(), RecordKind::TableTransfer, LineStyle::Regular, kExitOk},
      {Status::ok(), RecordKind::Heading, LineStyle::Bold, kExitOk},
      {Status::skipped("prázdny"), RecordKind::TableTransfer, LineStyle::Regular, kExitOk},
      {Status::skipped("kar_evi", true), RecordKind::TableTransfer, LineStyle::BoldRed,
       kExitFailed},
      {Status::failed("x", 7008), RecordKind::Heading, LineStyle::BoldRed, kExitFailed},
      {Status::refused("Ico"), RecordKind::Message, LineStyle::BoldRed, kExitFailed},
      {Status::pending(), RecordKind::Heading, LineStyle::Bold, kExitOk},
  };
  for (const Case& c : cases) {
    RunRecord r;
    r.kind = c.kind;
    r.status = c.status;
    EXPECT_EQ(lineStyle(r), c.style);
    // A fresh object for each case, so the exit status comes from this record alone.
    RunOutcomes outcomes;
    outcomes.note(r);
    EXPECT_EQ(outcomes.exitStatus(), c.exit);
  }
  RunOutcomes messageOnly;
  messageOnly.failure("triggers could not be switched on");
  EXPECT_EQ(messageOnly.exitStatus(), kExitFailed);
  // A line whose message is its own text is named once, without its indentation.
  RunOutcomes finding;
  finding.note(textRecord(RecordKind::Message, "  Adresár nie je prázdny !",
                          Status::refused("  Adresár nie je prázdny !")));
  EXPECT_EQ(finding.failures(), std::vector<std::string>{"Adresár nie je prázdny !"});
  RunOutcomes withReason;
  // Here text and message differ, so both are named, joined by a blank; the code 7008 is left out.
  withReason.note(textRecord(RecordKind::Heading, "  ROK 2018 :", Status::failed("I/O", 7008)));
  EXPECT_EQ(withReason.failures(), std::vector<std::string>{"ROK 2018 : I/O"});
  RunOutcomes refused;
  refused.failure("x");
  // A refusal outranks the failure noted before it.
  refused.refuse("another instance");
  EXPECT_EQ(refused.exitStatus(), kExitRefused);
}

TEST(ReindexLine, ColumnsOfTableAndDictionaryLines) {
  RunRecord table;
  table.kind = RecordKind::TableReindex;
  table.text = "  cis_poh";
  table.status = Status::pending();
  // A pending table gives only its name, without padding.
  EXPECT_EQ(protocolLine(table, ProtocolLayout::Reindex), "  cis_poh");
  table.detail = "Reindexovaná";
  table.status = Status::ok();
  // Name and detail fill 26 + 35 characters. "Ok" then gets three blanks in front, which makes it
  // as wide as "Chyba", so both end in column 66.
  EXPECT_EQ(protocolLine(table, ProtocolLayout::Reindex),
            alignLeft("  cis_poh", 26) + alignLeft("Reindexovaná", 35) + "   Ok");
  table.detail = "NEPREVEDENÁ";
  table.status = Status::failed("Tabuľka je otvorená", 7017);
  EXPECT_EQ(protocolLine(table, ProtocolLayout::Reindex),
            alignLeft("  cis_poh", 26) + alignLeft("NEPREVEDENÁ", 35) + "Chyba Tabuľka je otvorená");

  // A summary has a wider first column, 48 characters, and prints no status word even though it
  // failed.
  RunRecord summary = textRecord(RecordKind::Summary, "REINDEXÁCIA DOKONČENÁ - NEÚSPEŠNE");
  summary.detail = "Počet chýb: 12";
  summary.status = Status::failed("");
  EXPECT_EQ(protocolLine(summary, ProtocolLayout::Reindex),
            alignLeft("REINDEXÁCIA DOKONČENÁ - NEÚSPEŠNE", 48) + "Počet chýb: 12");
  EXPECT_EQ(LineStyle::BoldRed, lineStyle(summary));  // the status colours it
}

// A log keeps lines, not records: the status column read back gives the status written.
TEST(LoggedStatus, ReadsBackWhatTheFormatterWrote) {
  RunRecord reindexed;
  reindexed.kind = RecordKind::TableReindex;
  // "Chyba" in the text is bait: a reader that searched the whole line would take it for the
  // status.
  reindexed.text = "  cis_poh Chyba";
  reindexed.detail = "Reindexovaný";
  struct Layout {
    ProtocolLayout layout;
    RunRecord table;
  };
  const Layout layouts[] = {
      {ProtocolLayout::Import, transfer(8, ".../ROK-2018/cis_ale Chyba", Status::none(), 7)},
      {ProtocolLayout::Reindex, reindexed},
  };
  const Status statuses[] = {Status::ok(), Status::failed("Tabuľka je otvorená", 7017),
                             Status::skipped("Pôvodný súbor je prázdny !"), Status::pending()};
  for (const Layout& l : layouts) {
    RunRecord heading = textRecord(RecordKind::Heading, "ORGANIZÁCIA 12345678 Chyba ! Ok :");
    RunRecord table = l.table;
    for (const Status& status : statuses) {
      // A pending status leaves the status column empty, so it can only be read back as none.
      const StatusKind expected =
          status.kind == StatusKind::Pending ? StatusKind::None : status.kind;
      for (RunRecord* record : {&heading, &table}) {
        record->status = status;
        const std::string line = protocolLine(*record, l.layout);
        const Status read = loggedStatus(line, l.layout);
        EXPECT_EQ(read.kind, expected) << line;
        // An import heading's failure is the bare word, without its reason.
        const bool reasonShown = l.layout == ProtocolLayout::Reindex ||
                                 record->kind != RecordKind::Heading ||
                                 status.kind != StatusKind::Failed;
        if (reasonShown) {
          // The code is not compared, since the line does not carry it.
          EXPECT_EQ(read.message, expected == StatusKind::None ? "" : status.message) << line;
        }
      }
    }
  }
  // Words of a status anywhere but in the status column are no status.
  for (const std::string& line : {std::string("Chyba ! x"), alignLeft("  k118cale.dbf", 89),
                                  alignLeft("x", 89) + "Chybaa", alignLeft("x", 89) + "Oko"})
    EXPECT_EQ(loggedStatus(line, ProtocolLayout::Import).kind, StatusKind::None) << line;
}

TEST(ReportLine, StatusIsTheRecordsNotTheText) {
  RunRecord r = transfer(3, "x", Status::failed("Počty záznamov nesúhlasia !"), 2);
  // The paths come from the record's full path fields, not from the "x" shown in the protocol. A
  // failure given without a code is reported as 0, whereas a status that is no failure has null.
  EXPECT_EQ(reportLine(r),
            R"({"source":"/dos/k118cale.dbf","destination":"/win/12345678/ROK-2018/cis_ale",)"
            R"("source_count":3,"destination_count":2,"content_check":"not checked",)"
            R"("dropped_fields":[],)"
            R"("status":"failed","code":0,"message":"Počty záznamov nesúhlasia !","seconds":0.000})");
  // Counts that were never taken are null, so they cannot be mistaken for an empty table's 0.
  r = transfer(std::nullopt, "", Status::skipped("Pôvodný súbor neexistuje !", true));
  EXPECT_NE(reportLine(r).find(R"("source_count":null,"destination_count":null)"),
            std::string::npos);
  EXPECT_NE(reportLine(r).find(R"("status":"skipped","code":null)"), std::string::npos);

  RunRecord reindexed;
  reindexed.kind = RecordKind::TableReindex;
  reindexed.dictionary = "/win/12345678/ROK-2018/bvicorok.add";
  reindexed.table = "cis_poh";
  reindexed.action = "reindexed";
  reindexed.status = Status::ok();
  EXPECT_EQ(reportLine(reindexed),
            R"({"dictionary":"/win/12345678/ROK-2018/bvicorok.add","table":"cis_poh",)"
            R"("action":"reindexed","status":"ok","code":null,"message":"","seconds":0.000})");
  // An empty string means that the record has no report line.
  EXPECT_EQ(reportLine(textRecord(RecordKind::Heading, "x")), "");
}

TEST(ReportLine, DroppedFieldsRefusedRecordsAndFindings) {
  RunRecord r = transfer(3, "x", Status::failed("duplicate", 7057), 0);
  r.droppedFields = {"EXTRA", "Q\""};
  // The first record has no earlier duplicate, so its entry leaves out "earlier_record" and
  // "index" instead of writing null. The whole "record_failures" member is likewise absent when
  // there are none, while "dropped_fields" is then written as [].
  r.recordFailures.push_back({2, "kNaz", "dlhý", "too long", 7200, std::nullopt, ""});
  r.recordFailures.push_back({3, "a;b", "1;x", "again", 7057, 1, "A_B"});
  const std::string line = reportLine(r);
  EXPECT_NE(line.find(R"("dropped_fields":["EXTRA","Q\""],)"), std::string::npos) << line;
  EXPECT_NE(line.find(R"("record_failures":[{"record":2,"field":"kNaz","value":"dlhý",)"
                      R"("reason":"too long","code":7200},{"record":3,"field":"a;b",)"
                      R"("value":"1;x","reason":"again","code":7057,"earlier_record":1,)"
                      R"("index":"A_B"}],"status":"failed","code":7057)"),
            std::string::npos)
      << line;

  RunRecord finding = textRecord(RecordKind::Message, "  KAMENICKY", Status::refused("page"));
  EXPECT_EQ(reportLine(finding), "");  // a plain line is not reported
  // Naming a finding is what turns a plain message into a reported one.
  finding.finding = "code_page";
  EXPECT_EQ(reportLine(finding),
            R"({"finding":"code_page","text":"  KAMENICKY","status":"refused","code":null,)"
            R"("message":"page","seconds":0.000})");
}

}  // namespace
}  // namespace runmodel
