// What the movie tests share: movies written by ovekpack (from descriptions, or encoded bars) into
// the test's folder, the build-time fixtures, and a decoder's walk over a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "movie/decoder.h"
#include "movie/picture.h"
#include "tests/support/buildpaths.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "tools/ovekpack/ovekpack.h"

namespace movietest {

// The movie a description gives (fails the test when it does not parse).
inline ovekpack::SMovieFile Describe(const std::string& text) {
    ovekpack::SMovieFile movie;
    std::string error;
    EXPECT_TRUE(ovekpack::ParseDescription(text, ".", movie, error)) << error;
    return movie;
}

// A 16 x 16 I picture of flat blocks: luma DC difference `luma` (from 128), chroma 0.
inline std::string FlatIPicture(uint32_t time, int32_t luma = 0) {
    return "picture I time=" + std::to_string(time) + "\nmb 1\nblock dc=" + std::to_string(luma) +
           "\nblock\nblock\nblock\nblock\nblock\n";
}

// The engine path of a build-time fixture.
inline std::string Fixture(const std::string& name) {
    std::string engine;
    EXPECT_TRUE(platform::files::ToEnginePath(std::string(TAMSEL_MOVIE_FIXTURES) + "/" + name, engine));
    return engine;
}

class MovieTest : public testsupport::TempDirTest {
protected:
    MovieTest() : TempDirTest("movie") {}

    // Writes the movie into the test's folder; its engine path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        Touch(name, std::string(bytes.begin(), bytes.end()));
        return E(N(name));
    }
    std::string Write(const std::string& name, const ovekpack::SMovieFile& movie) {
        return Write(name, ovekpack::WriteMovie(movie));
    }

    // Opens a decoder on the file and decodes every picture; the time stamps in order, or
    // nothing when the open fails. `pictures` keeps the buffers (sized to the movie).
    std::vector<int32_t> DecodeAll(const std::string& path, bool* opened = nullptr) {
        for (ovek::CPicture& p : m_pool) p.reference.store(false);
        ovek::COvekDecoder decoder;
        const bool ok = decoder.Open(path);
        if (opened) *opened = ok;
        std::vector<int32_t> stamps;
        if (!ok) return stamps;
        for (int32_t guard = 0; guard < 1000; ++guard) {
            ovek::CPicture* p = Free();
            p->Prepare(decoder.Header().width, decoder.Header().height);
            int32_t stamp = 0;
            if (!decoder.DecodeNextPicture(*p, stamp)) break;
            stamps.push_back(stamp);
        }
        return stamps;
    }

    ovek::CPicture* Free() {
        for (ovek::CPicture& p : m_pool)
            if (!p.reference.load()) return &p;
        return nullptr;
    }

    testing_shell::ShellStateGuard m_guard;
    ovek::CPicture m_pool[4];
};

}  // namespace movietest
