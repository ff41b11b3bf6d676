// The debug-information file ("PDBG"), read as the runner reads it at start.
#include <string>

#include "debug/debugfile/debugfile.h"
#include "tests/hostile/hostile.h"

namespace hostile {
namespace {

Bytes Le(uint32_t v) {
    Bytes b;
    Put32(b, v);
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// "PDBG", the version, the packed and unpacked sizes and the packed bytes.
Bytes DebugFile(uint32_t version, uint32_t unpacked, const Bytes& packed) {
    return Cat(
        {Bytes{'P', 'D', 'B', 'G'}, Le(version), Le(static_cast<uint32_t>(packed.size())), Le(unpacked), packed});
}

Bytes DebugFile(uint32_t version, DeflateStream& z) {
    const uint64_t plain = z.PlainSize();
    return DebugFile(version, static_cast<uint32_t>(plain), z.Finish());
}

Outcome Parse(const Bytes& file, const std::string&) {
    debugfile::CDebugFile debug;
    return debug.Parse(file) ? Outcome::kLoaded : Outcome::kRefused;
}

// 300 MB stated for 300 KB of packed bytes: allocated whole before the stream was tried.
Bytes StatedBody() { return DebugFile(7, 300'000'000u, Bytes(300'000, 0x55)); }

// Ten million files of nine bytes each (no lines, an empty name, no text, no variables).
Bytes ManyFiles() {
    constexpr uint32_t kFiles = 10'000'000;
    DeflateStream z;
    z.Add(Le(kFiles));
    z.AddRepeated(Le(0), kFiles);
    z.AddRepeated(Bytes{0, 0, 0, 0, 0}, kFiles);
    z.Add(Cat({Le(0), Le(0), Le(0), Le(0), Le(0), Le(0)}));  // functions, structs, named values
    z.AddRepeated(Le(0), kFiles);
    return DebugFile(7, z);
}

// Version 5 variable sources whose array types nest 63 levels: a record of 47 bytes becomes 64
// type records.
Bytes DeepOldArrays() {
    constexpr uint32_t kSources = 2'000'000;
    DeflateStream z;
    z.Add(Cat({Le(1), Le(0), Bytes{0}, Le(0), Le(0), Le(0), Le(kSources)}));
    const Bytes source = Cat(
        {Le(0), Bytes{0}, Le(0), Le(0), Le(0), Le(0), Le(0), Le(78), Le(63), Bytes{0}, Le(0), Le(0), Le(0), Bytes{0}});
    z.AddRepeated(source, kSources);
    return DebugFile(5, z);
}

HOSTILE_ROWS(Row{"debugfile/stated-body", StatedBody, Parse, Row::Expect::kRefused},
             Row{"debugfile/files-beyond-the-bound", ManyFiles, Parse, Row::Expect::kRefused},
             Row{"debugfile/old-array-types-nest-deep", DeepOldArrays, Parse, Row::Expect::kRefused});

}  // namespace
}  // namespace hostile
