// layercheck: checks includes, links and OS calls against the layer table of docs/architecture.md.
//   layercheck --root DIR [--table FILE] [--links FILE] [--only layers|os]
// Exit 0 when everything follows the table, 1 on violations, 2 on a bad command line or table.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/toolcli.h"
#include "tools/common/toolfile.h"
#include "tools/layercheck/layercheck.h"

namespace {

constexpr char kUsage[] =
    "usage: layercheck --root DIR [--table FILE] [--links FILE] [--only layers|os]\n"
    "       layercheck --help | --version\n"
    "  --table  the Markdown file holding the layer table (default DIR/docs/architecture.md)\n"
    "  --links  what CMake linked, one line per target (tamsel_x dep;dep...)\n"
    "  --only   layers: includes and links only; os: OS calls only\n"
    "Exit status: 0 everything follows the table; 1 violations; 2 bad command line, or a table or\n"
    "  links file that cannot be read or has an error.\n";

// Constructed at start-up; kUsage is constexpr and so is ready before it, with no question of
// initialisation order.
const toolcli::CTool kTool("layercheck", kUsage);

int Usage(const char* why) { return kTool.BadCommandLine(why); }

// The whole file; false after saying why.
bool Read(const std::string& path, std::string& out) {
    std::string why;
    if (toolfile::ReadWhole(path, out, &why)) return true;
    std::fprintf(stderr, "layercheck: %s\n", why.c_str());
    return false;
}

}  // namespace

// ParseTable() must succeed before any check runs, since the checks look up owners and links in
// the table. A bad command line, table or links file ends with 2; violations are collected from
// all the checks chosen and end with 1.
static int Run(int argc, char** argv) {
    int status = 0;
    if (kTool.AnswersStandardOptions(argc, argv, status)) return status;
    std::string root, tablePath, linksPath, only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Each option takes a value, so an option in last place cannot be complete. The test
        // stands before the name is looked at: an unknown option in last place is reported as
        // missing its value.
        if (i + 1 >= argc) return Usage(("missing value after " + a).c_str());
        if (a == "--root")
            root = argv[++i];
        else if (a == "--table")
            tablePath = argv[++i];
        else if (a == "--links")
            linksPath = argv[++i];
        else if (a == "--only")
            only = argv[++i];
        else
            return Usage(("unknown option " + a).c_str());
    }
    if (root.empty()) return Usage("--root is required");
    if (!only.empty() && only != "layers" && only != "os") return Usage("--only takes layers or os");
    if (tablePath.empty()) tablePath = root + "/docs/architecture.md";
    std::string markdown;
    if (!Read(tablePath, markdown)) return 2;
    layercheck::STable table;
    std::vector<std::string> errors;
    if (!layercheck::ParseTable(markdown, table, errors)) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s: %s\n", tablePath.c_str(), e.c_str());
        return 2;
    }
    std::vector<std::string> problems;
    // only is empty when both kinds are wanted, so each test excludes the other mode instead of
    // asking for its own.
    if (only != "os") problems = layercheck::CheckIncludes(root, table);
    if (only != "layers")
        for (const std::string& p : layercheck::CheckOsCalls(root, table)) problems.push_back(p);
    // Without --links the link check is skipped. The file is read after the other checks have run,
    // so an unreadable one ends with 2 and their violations are not printed.
    if (!linksPath.empty() && only != "os") {
        std::string links;
        if (!Read(linksPath, links)) return 2;
        for (const std::string& p : layercheck::CheckLinks(links, table)) problems.push_back(p);
    }
    // Violations go to standard output, errors about the input to standard error.
    for (const std::string& p : problems) std::printf("%s\n", p.c_str());
    if (!problems.empty()) {
        std::printf("layercheck: %zu violation(s) of the layer table in %s\n", problems.size(), tablePath.c_str());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    return toolcli::RunGuarded("layercheck", [&] { return Run(argc, argv); });
}
