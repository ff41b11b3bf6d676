// The declarations scripts include (tools/okbasm/include) list the functions of the ADV
// subsystem's libraries in the dispatchers' order, with the same names and types.
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adv/script/advenginelib.h"
#include "adv/script/advloglistlib.h"
#include "adv/script/msgskiplib.h"
#include "adv/script/outputloglib.h"
#include "adv/script/tessicklogviewerlib.h"
#include "tests/support/buildpaths.h"

namespace {

// The library name and the ".hllfunc" lines of a declaration file, without the keyword.
std::vector<std::string> Declared(const std::string& file, std::string& library) {
    // The path starts at the source tree, so the test reads the include files themselves and does
    // not depend on the working directory.
    std::ifstream in(std::string(TAMSEL_SOURCE_DIR) + "/tools/okbasm/include/" + file);
    // Not fatal: a file that can't be opened gives an empty list, and the caller's comparison runs
    // all the same.
    EXPECT_TRUE(in) << file;
    std::vector<std::string> functions;
    for (std::string line; std::getline(in, line);) {
        // Only spaces count as indentation; a line indented with a tab matches neither keyword
        // below.
        const size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos) continue;
        const std::string text = line.substr(at);
        // Both keywords are 9 characters long with the dot and the space, so ".library MsgSkip"
        // leaves "MsgSkip". If no such line exists, `library` keeps what the caller put in.
        if (text.rfind(".library ", 0) == 0) library = text.substr(9);
        if (text.rfind(".hllfunc ", 0) == 0) functions.push_back(text.substr(9));
    }
    return functions;
}

// The declaration texts of a dispatcher's table, in table order, in the same form as Declared
// returns.
std::vector<std::string> Table(std::span<const advscript::SFunction> functions) {
    std::vector<std::string> out;
    for (const advscript::SFunction& f : functions) out.emplace_back(f.declaration);
    return out;
}

TEST(ADVDeclarations, IncludeFilesListTheDispatchersFunctionsInOrder) {
    struct SLibrary {
        const char* file;
        const char* name;
        std::span<const advscript::SFunction> functions;
    };
    for (const SLibrary& l : {SLibrary{"msgskip.s", "MsgSkip", msgskip::MsgSkipFunctions()},
                              SLibrary{"grenlowadvloglist.s", "GrenlowADVLogList", grenlow::ADVLogListFunctions()},
                              SLibrary{"outputlog.s", "OutputLog", outputlog::OutputLogFunctions()},
                              SLibrary{"advengine.s", "ADVEngine", advengine::ADVEngineFunctions()},
                              SLibrary{"tessicklogviewer.s", "TessickLogViewer", tessick::LogViewerFunctions()}}) {
        SCOPED_TRACE(l.file);
        // Fresh for each file, so that a file without a ".library" line can't pass with the name
        // of the one before.
        std::string library;
        // Comparing vectors checks order and count as well as text. This call also fills
        // `library`, so it has to come before the name check.
        EXPECT_EQ(Declared(l.file, library), Table(l.functions));
        EXPECT_EQ(library, l.name);
    }
}

}  // namespace
