// Debug-information files for the tests, written by okbasm's own writer from script text (UTF-8,
// files by name in a map, the first the main one).
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/okbasm/okbasm.h"

namespace debugtest {

using Files = std::map<std::string, std::string>;

struct SAssembled {
    okbasm::SProgram program;
    okbasm::SExpandedSource source;
    okbasm::SDebugInfo debug;
    std::vector<uint8_t> body;
};

inline SAssembled Assemble(const Files& files, const std::string& main, int32_t version) {
    SAssembled out;
    std::string error;
    const okbasm::FileReader read = [&](const std::string& path, std::string& text) {
        const auto it = files.find(path);
        if (it == files.end()) return false;
        text = it->second;
        return true;
    };
    EXPECT_TRUE(okbasm::ExpandIncludes(main, read, out.source, error)) << error;
    std::vector<okbasm::SDiagnostic> errors;
    EXPECT_TRUE(okbasm::ParseProgram(out.source.text, out.program, errors, &out.debug))
        << okbasm::FormatDiagnostics(errors, out.source);
    EXPECT_TRUE(okbasm::BuildDebugBody(out.program, out.source, out.debug, version, out.body, error)) << error;
    return out;
}

inline std::vector<uint8_t> FileOf(const Files& files, const std::string& main, int32_t version, uint32_t key = 0) {
    return okbasm::PackDebugFile(version, Assemble(files, main, version).body, key);
}

}  // namespace debugtest
