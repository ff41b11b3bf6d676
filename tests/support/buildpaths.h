// Paths of the build tree a test program reads at run time: fixtures, tools, scratch folders.
// Each program's values live in one generated source (tamsel_build_paths in cmake/tamsel.cmake),
// so no other object depends on where the tree lies and all of them are shared through the
// compiler cache between build trees. Each name reads as a const char*.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testsupport {

struct BuildPathEntry {
    const char* name;
    const char* value;
};

// The program's table, ended by a null name.
extern const BuildPathEntry kBuildPaths[];

// A name the program's build did not set is a fault of the build files: say which and stop.
inline const char* BuildPath(const char* name) {
    for (const BuildPathEntry* entry = kBuildPaths; entry->name != nullptr; ++entry) {
        if (std::strcmp(entry->name, name) == 0) {
            return entry->value;
        }
    }
    std::fprintf(stderr, "build path %s is not set for this program (tamsel_build_paths)\n", name);
    std::abort();
}

}  // namespace testsupport

#define TAMSEL_EX_FIXTURE_DIR (::testsupport::BuildPath("TAMSEL_EX_FIXTURE_DIR"))
#define TAMSEL_FAKE_TOOL (::testsupport::BuildPath("TAMSEL_FAKE_TOOL"))
#define TAMSEL_FIXTURE_DIR (::testsupport::BuildPath("TAMSEL_FIXTURE_DIR"))
#define TAMSEL_GUIINPUT_GOLDEN (::testsupport::BuildPath("TAMSEL_GUIINPUT_GOLDEN"))
#define TAMSEL_MOVIE_FIXTURES (::testsupport::BuildPath("TAMSEL_MOVIE_FIXTURES"))
#define TAMSEL_OKBASM_INCLUDE_DIR (::testsupport::BuildPath("TAMSEL_OKBASM_INCLUDE_DIR"))
#define TAMSEL_OKBASM_README (::testsupport::BuildPath("TAMSEL_OKBASM_README"))
#define TAMSEL_PARTS_FIXTURES (::testsupport::BuildPath("TAMSEL_PARTS_FIXTURES"))
#define TAMSEL_PLOV_FIXTURES (::testsupport::BuildPath("TAMSEL_PLOV_FIXTURES"))
#define TAMSEL_PLOV_SOURCES (::testsupport::BuildPath("TAMSEL_PLOV_SOURCES"))
#define TAMSEL_RASTER_GOLDEN (::testsupport::BuildPath("TAMSEL_RASTER_GOLDEN"))
#define TAMSEL_SHADER_SLK (::testsupport::BuildPath("TAMSEL_SHADER_SLK"))
#define TAMSEL_SOUND_FIXTURES (::testsupport::BuildPath("TAMSEL_SOUND_FIXTURES"))
#define TAMSEL_SOURCE_DIR (::testsupport::BuildPath("TAMSEL_SOURCE_DIR"))
#define TAMSEL_TEST_EXTMODULE (::testsupport::BuildPath("TAMSEL_TEST_EXTMODULE"))
#define TAMSEL_TEST_NORUNPATCH (::testsupport::BuildPath("TAMSEL_TEST_NORUNPATCH"))
#define TAMSEL_TEST_RUNPATCH (::testsupport::BuildPath("TAMSEL_TEST_RUNPATCH"))
#define TAMSEL_TEST_SHADERCOMPILER (::testsupport::BuildPath("TAMSEL_TEST_SHADERCOMPILER"))
#define TAMSEL_TEST_TLS_DIR (::testsupport::BuildPath("TAMSEL_TEST_TLS_DIR"))
#define TAMSEL_TEST_TMP (::testsupport::BuildPath("TAMSEL_TEST_TMP"))
