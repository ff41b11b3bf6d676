// The shader archive, read as the graph engine reads it: the file in the game folder, then a blob
// by its key.
#include <algorithm>
#include <fstream>
#include <string>

#include "foundation/shellapi/processwide.h"
#include "graphengine/graphengine/shaderarchive.h"
#include "tests/hostile/hostile.h"

namespace hostile {
namespace {

// One method-1 entry (key 7) whose stored bytes follow the table.
Bytes ArchiveOfOneBlob(uint32_t unpackedSize, const Bytes& stored) {
    Bytes out;
    out.insert(out.end(), {'S', 'L', 'K', 0});
    Put32(out, 2);
    Put32(out, 24);  // the table: a count and one entry
    Put32(out, 1);
    Put32(out, 1);        // method: zlib
    Put32(out, 12 + 24);  // offset
    Put32(out, static_cast<uint32_t>(stored.size()));
    Put32(out, unpackedSize);
    Put32(out, 7);  // key
    out.insert(out.end(), stored.begin(), stored.end());
    return out;
}

// The stream of a small blob, padded with zeros as far as the declared size needs to pass the
// inflate-ratio check.
Bytes PaddedStream(uint32_t unpackedSize) {
    Bytes stream = Deflate(Bytes(64, 1));
    stream.resize(std::max<size_t>(stream.size(), unpackedSize / 1032 + 1), 0);
    return stream;
}

// The fault read: a blob said to unpack to 2 GiB was zero-filled before its stream was tried.
Bytes BlobDeclaredAsGigabytes() { return ArchiveOfOneBlob(0x7FFFFFFFu, PaddedStream(0x7FFFFFFFu)); }

// Within the blob bound, far beyond what its stream yields.
Bytes BlobDeclaredPastItsStream() { return ArchiveOfOneBlob(16u << 20, PaddedStream(16u << 20)); }

Bytes TableOfTooManyEntries() {
    Bytes out;
    out.insert(out.end(), {'S', 'L', 'K', 0});
    Put32(out, 2);
    Put32(out, 0x7FFFFFFF);
    Put32(out, 0x7FFFFFFF);
    out.resize(out.size() + 4096, 0);
    return out;
}

Outcome FindBlob(const Bytes& file, const std::string& scratch) {
    mainsystem::SetGameFolder(scratch);
    std::ofstream(scratch + "/Shader.slk", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    graphengine::CShaderArchive archive;
    if (!archive.LoadFile("Shader.slk")) return Outcome::kRefused;
    std::vector<uint8_t> blob;
    return archive.Find(7, blob) ? Outcome::kLoaded : Outcome::kRefused;
}

HOSTILE_ROWS(Row{"slk/blob-declared-as-gigabytes", BlobDeclaredAsGigabytes, FindBlob, Row::Expect::kRefused},
             Row{"slk/blob-declared-past-its-stream", BlobDeclaredPastItsStream, FindBlob, Row::Expect::kRefused},
             Row{"slk/table-of-too-many-entries", TableOfTooManyEntries, FindBlob, Row::Expect::kRefused});

}  // namespace
}  // namespace hostile
