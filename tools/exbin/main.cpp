// exbin: writes a binary .ex file of settings, arrays and tables given on the command line.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/common/codepage.h"
#include "tools/common/toolcli.h"
#include "tools/common/toolfile.h"
#include "tools/exbin/exbin.h"
#include "tools/exbin/fromtext.h"

namespace {

constexpr char kUsage[] =
    "usage: exbin -o FILE.ex [ENTRY | --row VALUES]...\n"
    "       exbin -t SOURCE.txtex -o FILE.ex      (EX text written as a binary file)\n"
    "       exbin -c SOURCE -o FILE               (UTF-8 text written as cp932, byte for byte else)\n"
    "       exbin --help | --version\n"
    "entries (names and texts are written byte for byte: give cp932 bytes for Japanese):\n"
    "  -i NAME=INT             an int: -2147483648..2147483647, or 0x0..0xFFFFFFFF\n"
    "  -f NAME=FLOAT           a float (finite, within the float range)\n"
    "  -s NAME=TEXT            a string\n"
    "  -a NAME=TYPE:V1,V2,...  an array of int, float or string values (TYPE int|float|string)\n"
    "  --table NAME=COLUMNS    a table; COLUMNS is TYPE:COLUMN[*][=DEFAULT],... where * marks\n"
    "                          the key column (at most one, int or string)\n"
    "  --row V1,V2,...         one row of the last --table, a value per column\n"
    "  In lists \"\\,\" is a comma inside a value and \"\\\\\" a backslash.\n"
    "Every value is range-checked; a name given twice, a second key column, a row of the wrong\n"
    "length or a repeated key is refused, as the runner would refuse the file.\n"
    "Exit status: 0 written; 1 the source could not be read or has an error (-t: the line and the\n"
    "  reason, -c: text that cp932 cannot hold), or the file could not be written; 2 bad command\n"
    "  line (a value, entry or row on it refused included).\n";

const toolcli::CTool kTool("exbin", kUsage);

struct SCommandLine {
    std::string output;
    std::vector<exbin::SEntry> entries;
    // An index stays valid when a push_back moves the entries, which a pointer to the table would
    // not.
    int32_t lastTable = -1;  // index in entries of the table --row adds to
};

// NAME=REST split at the first '='.
bool SplitAssignment(const std::string& option, std::string_view text, std::string& name, std::string_view& rest,
                     std::string& error) {
    // Later equals signs belong to the value: a=b=c gives the name a and the rest b=c. An empty
    // rest is accepted, an empty name is not. The returned rest is a view into text, so text must
    // outlive it.
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0) {
        error = option + " takes NAME=VALUE, not '" + std::string(text) + "'";
        return false;
    }
    name = std::string(text.substr(0, eq));
    rest = text.substr(eq + 1);
    return true;
}

bool ParseArray(std::string_view spec, exbin::SValue& out, std::string& error) {
    const size_t colon = spec.find(':');
    // A missing colon and an unknown type word both give 0. The test below therefore also guards
    // the later substr, which would start at 0 if colon were npos.
    const int32_t type = colon == std::string_view::npos ? 0 : exbin::ScalarTypeCode(spec.substr(0, colon));
    if (!type) {
        error = "an array is TYPE:V1,V2,... with TYPE int, float or string";
        return false;
    }
    std::vector<exbin::SValue> elements;
    // "int:" gives an empty array, since SplitList finds no items in an empty text, while
    // "string:a,,b" gives three strings, the middle one empty.
    for (const std::string& item : exbin::SplitList(spec.substr(colon + 1))) {
        exbin::SValue v;
        if (!exbin::ParseScalar(type, item, v, error)) return false;
        elements.push_back(std::move(v));
    }
    out = exbin::Array(std::move(elements));
    return true;
}

// Builds a table with columns and no rows; ParseRow adds those later. SplitList runs first, so a
// comma inside a default has to be escaped. Names are not checked here: empty or repeated ones and
// a second key column are left to CheckEntries.
bool ParseColumns(std::string_view spec, exbin::SValue& out, std::string& error) {
    out = exbin::SValue();
    out.type = 4;
    for (const std::string& item : exbin::SplitList(spec)) {
        const size_t colon = item.find(':');
        exbin::SValue::SColumn column;
        column.type = colon == std::string::npos ? 0 : exbin::ScalarTypeCode(std::string_view(item).substr(0, colon));
        if (!column.type) {
            error = "a column is TYPE:NAME[*][=DEFAULT] with TYPE int, float or string, not '" + item + "'";
            return false;
        }
        std::string rest = item.substr(colon + 1);
        // The default is cut off before the star is looked for, because the star stands between
        // name and equals sign. From "int:id*=5" this takes the default 5, leaving "id*", which
        // then becomes the key column id. In "string:mark=*" the star is the default text and
        // marks no key.
        const size_t eq = rest.find('=');
        if (eq != std::string::npos) {
            exbin::SValue def;
            if (!exbin::ParseScalar(column.type, std::string_view(rest).substr(eq + 1), def, error)) return false;
            column.hasDefault = 1;
            column.defaultValue.push_back(std::move(def));
            rest.resize(eq);
        }
        if (!rest.empty() && rest.back() == '*') {
            column.key = 1;
            rest.pop_back();
        }
        column.name = rest;
        out.columns.push_back(std::move(column));
    }
    return true;
}

// Reads each item by the type of the column in the same position, so the counts must agree before
// the loop indexes the columns. The row is added only once all its cells have parsed, so a refused
// row leaves the table as it was.
bool ParseRow(std::string_view values, exbin::SValue& table, std::string& error) {
    const std::vector<std::string> items = exbin::SplitList(values);
    if (items.size() != table.columns.size()) {
        error = "a row needs " + std::to_string(table.columns.size()) + " values, not " + std::to_string(items.size());
        return false;
    }
    std::vector<exbin::SValue> row;
    for (size_t c = 0; c < items.size(); ++c) {
        exbin::SValue v;
        if (!exbin::ParseScalar(table.columns[c].type, items[c], v, error)) {
            // Puts the column in front of the parser's reason, as in "id: 'x' is not an integer".
            error = table.columns[c].name + ": " + error;
            return false;
        }
        row.push_back(std::move(v));
    }
    table.rows.push_back(std::move(row));
    return true;
}

// One option and its value into the command line. False with a reason.
bool TakeOption(const std::string& option, std::string_view value, SCommandLine& line, std::string& error) {
    // A repeated -o replaces the earlier path.
    if (option == "-o") {
        line.output = std::string(value);
        return true;
    }
    if (option == "--row") {
        // Guards the index below, as lastTable stays -1 until a --table has been accepted.
        if (line.lastTable < 0) {
            error = "--row before any --table";
            return false;
        }
        return ParseRow(value, line.entries[static_cast<size_t>(line.lastTable)].value, error);
    }
    const bool scalar = option == "-i" || option == "-f" || option == "-s";
    // Unknown options are refused before SplitAssignment, so the message names the option and does
    // not complain about its value.
    if (!scalar && option != "-a" && option != "--table") {
        error = "unknown option " + option;
        return false;
    }
    exbin::SEntry entry;
    std::string_view rest;
    if (!SplitAssignment(option, value, entry.name, rest, error)) return false;
    // 1, 2 and 3 are the codes for int, float and string that ParseScalar and ScalarTypeCode
    // share.
    const bool ok = scalar ? exbin::ParseScalar(option == "-i"   ? 1
                                                : option == "-f" ? 2
                                                                 : 3,
                                                rest, entry.value, error)
                    : option == "-a" ? ParseArray(rest, entry.value, error)
                                     : ParseColumns(rest, entry.value, error);
    if (!ok) {
        error = entry.name + ": " + error;
        return false;
    }
    // Taken before the push_back, when size() is still the index the new entry will get. Other
    // entries leave it alone, so --row can follow an -i and still reach the last table.
    if (option == "--table") line.lastTable = static_cast<int32_t>(line.entries.size());
    line.entries.push_back(std::move(entry));
    return true;
}

// "-c SOURCE -o FILE": fixtures kept in UTF-8 become the cp932 text the runner reads. A character
// cp932 lacks (or a NUL) is refused rather than written as a stand-in.
int ConvertText(const std::string& source, const std::string& output) {
    std::string text, why;
    if (!toolfile::ReadWhole(source, text, &why)) return kTool.Fail(why);
    std::string converted;
    // The output is written only after the whole text has converted, so a refused source leaves an
    // existing output file untouched.
    if (text.find('\0') != std::string::npos || !common::ConvertUtf8ToSjis(converted, text))
        return kTool.Fail(source + ": not UTF-8 text that cp932 can hold");
    if (!toolfile::WriteWhole(output, converted, &why)) return kTool.Fail(why);
    return 0;
}

}  // namespace

// Standard options are answered first, then the two file modes, which are recognised only as the
// first argument. Anywhere later -t and -c reach TakeOption and are refused as unknown options.
static int Run(int argc, char** argv) {
    int status = 0;
    if (kTool.AnswersStandardOptions(argc, argv, status)) return status;
    if (argc > 1 && std::string_view(argv[1]) == "-t") {
        if (argc != 5 || std::string_view(argv[3]) != "-o") return kTool.BadCommandLine("-t takes SOURCE -o FILE.ex");
        return exbin::RunTextMode(argc, argv);
    }
    if (argc > 1 && std::string_view(argv[1]) == "-c") {
        if (argc != 5 || std::string_view(argv[3]) != "-o") return kTool.BadCommandLine("-c takes SOURCE -o FILE");
        return ConvertText(argv[2], argv[4]);
    }
    SCommandLine line;
    std::string error;
    // Options are taken in order because each --row depends on the --table before it. Each one
    // uses up the next argument whatever it looks like, so a value may begin with a dash.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Tested before ++i, so a lone last option is reported instead of reading past the last
        // argument.
        if (i + 1 >= argc) return kTool.BadCommandLine(option + " needs a value");
        if (!TakeOption(option, argv[++i], line, error)) return kTool.BadCommandLine(error);
    }
    if (line.output.empty()) return kTool.BadCommandLine("no output file (-o)");
    // Repeated names and keys can only be judged once every option is in, so the check follows the
    // loop. It precedes WriteImage so that a refused command line writes no file.
    if (!exbin::CheckEntries(line.entries, error)) return kTool.BadCommandLine(error);
    if (!exbin::WriteImage(line.output, line.entries, {}, &error)) return kTool.Fail(error);
    return 0;
}

int main(int argc, char** argv) {
    return toolcli::RunGuarded("exbin", [&] { return Run(argc, argv); });
}
