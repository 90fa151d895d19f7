// The meta-commands of brvsql as --help and .help list them.
#pragma once

namespace brvsql {

// Lists the meta-commands by hand in one text, which helpText inserts as it stands between its own
// paragraphs. The last line must keep its newline, since the text after it adds just one more to
// make the blank line.
inline constexpr const char* kMetaCommandHelp =
    "  .tables              the table names, sorted (of a directory: its .dbf files)\n"
    "  .objects             every object of the dictionary: kind and name\n"
    "  .schema [NAME]       the statements that make the object again (all of them without\n"
    "                       NAME); brvsql runs them on a new dictionary\n"
    "  .dump [TABLE]        the rows of the table (of every table) as INSERT statements\n"
    "  .open NAME [EXCLUSIVE]  opens the table and prints its record count\n"
    "  .reindex NAME        rebuilds the table's indexes, also those built under another\n"
    "                       collator version (error 5175)\n"
    "  .help                this list\n"
    "  .quit                leaves brvsql\n";

}  // namespace brvsql
