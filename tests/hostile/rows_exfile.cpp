// EX definitions, binary and text, loaded as the runner loads them: the main file through the
// binary file reader, texts through the text reader, a resumed state through the main EX file.
#include <bit>
#include <cstring>
#include <fstream>
#include <string>

#include "exfile/exloader.h"
#include "exfile/mainexfile.h"
#include "foundation/shellapi/processwide.h"
#include "platform/console.h"
#include "tests/hostile/hostile.h"
#include "tools/exbin/exbin.h"

namespace hostile {
namespace {

// Notices go to the console, which is the row's report: they are kept aside.
struct SQuietConsole {
    std::string text;
    SQuietConsole() { platform::SetConsoleCapture(&text); }
    ~SQuietConsole() { platform::SetConsoleCapture(nullptr); }
};

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A binary image around a packed body given as a zlib stream (scrambled here); `packedLength`
// pads the packed block with zeros after the stream, as many as a declared length needs to
// pass the inflate-ratio check.
void PutTag(Bytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

Bytes ImageAround(Bytes stream, uint32_t unpackedLength, int32_t entryCount, size_t packedLength = 0) {
    exbin::ScrambleBytes(stream);
    if (stream.size() < packedLength) stream.resize(packedLength, 0);
    Bytes out;
    PutTag(out, "HEAD");
    Put32(out, 12);
    PutTag(out, "EXTF");
    Put32(out, 1);
    Put32(out, static_cast<uint32_t>(entryCount));
    PutTag(out, "DATA");
    Put32(out, static_cast<uint32_t>(stream.size()));
    Put32(out, unpackedLength);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// The entry's type, size, name field, then whatever follows as its value.
Bytes EntryHead(int32_t type, const std::string& name, uint32_t valueSize) {
    Bytes out;
    Put32(out, static_cast<uint32_t>(type));
    Put32(out, static_cast<uint32_t>(4 + name.size()) + valueSize);
    Put32(out, static_cast<uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    return out;
}

Outcome LoadBinaryFile(const Bytes& file, const std::string& scratch) {
    SQuietConsole quiet;
    const std::string path = scratch + "/gameEX.ex";
    WriteFile(path, file);
    return exfile::CreateEXReaderFromBinaryFile(path.c_str()).IsValid() ? Outcome::kLoaded : Outcome::kRefused;
}

Outcome LoadTextFile(const Bytes& file, const std::string& scratch) {
    SQuietConsole quiet;
    const std::string path = scratch + "/defs.txtex";
    WriteFile(path, file);
    return exfile::CreateEXReaderFromTextFile(path.c_str()).IsValid() ? Outcome::kLoaded : Outcome::kRefused;
}

// The fault seen: a body declared as 2 GiB was zero-filled before its stream was tried. The
// packed block is long enough for that length to pass the inflate-ratio check.
Bytes BodyDeclaredAsGigabytes() {
    const Bytes body = exbin::BuildBody({{"a", exbin::Int(1)}});
    return ImageAround(Deflate(body), 0x7FFFFFFFu, 1, 0x7FFFFFFFu / 1032 + 1);
}

// A body within its bound whose stream stops long before the declared length.
Bytes BodyDeclaredPastItsStream() {
    Bytes body = EntryHead(3, "s", 4);
    Put32(body, 0x03FFFF00u);  // a string running into the unwritten rest: zeros, an empty text
    return ImageAround(Deflate(body), 64u << 20, 1, 1 << 16);
}

// The fault seen: an array of elements of the smallest stored size (an empty array each, 12 bytes)
// made one definition and one array per element.
Bytes ArrayOfEmptyArrays() {
    const uint32_t count = 5'000'000;
    DeflateStream z;
    z.Add(EntryHead(5, "arr", 4 + count * 12));
    Bytes n;
    Put32(n, count);
    z.Add(n);
    Bytes element;
    Put32(element, 5);  // type: array
    Put32(element, 4);  // size
    Put32(element, 0);  // no elements
    z.AddRepeated(element, count);
    const uint64_t plain = z.PlainSize();
    return ImageAround(z.Finish(), static_cast<uint32_t>(plain), 1);
}

// The fault seen: 200,000 columns, each looked up among all before it.
Bytes TableOfManyColumns() {
    const uint32_t columns = 200'000;
    Bytes value;
    Put32(value, columns);
    for (uint32_t c = 0; c < columns; ++c) {
        const std::string name = "c" + std::to_string(c);
        Put32(value, 1);  // int
        Put32(value, static_cast<uint32_t>(name.size()));
        value.insert(value.end(), name.begin(), name.end());
        Put32(value, 0);  // no default
        Put32(value, 0);  // not the key
    }
    Put32(value, 0);  // rows
    Put32(value, 0);  // cells
    Bytes body = EntryHead(4, "t", static_cast<uint32_t>(value.size()));
    body.insert(body.end(), value.begin(), value.end());
    return ImageAround(Deflate(body), static_cast<uint32_t>(body.size()), 1);
}

// Tree nodes with many children each: one node per 12 stored bytes.
Bytes TreeOfManyChildren() {
    const uint32_t children = 4'000'000;
    DeflateStream z;
    z.Add(EntryHead(6, "tr", 12));
    Bytes root;
    Put32(root, 0);  // the tree's name field
    Put32(root, 0);  // no value
    Put32(root, children);
    z.Add(root);
    Bytes child;
    Put32(child, 0);  // empty name
    Put32(child, 0);  // no value
    Put32(child, 0);  // no children
    z.AddRepeated(child, children);
    const uint64_t plain = z.PlainSize();
    return ImageAround(z.Finish(), static_cast<uint32_t>(plain), 1);
}

Bytes TextOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Millions of one-byte tokens: every token is a record of its own before any value is made.
Bytes TextOfCommas() {
    std::string text = "a = [1";
    for (int i = 0; i < 1'200'000; ++i) text += ",1";
    text += "]\n";
    return TextOf(text);
}

// Cells made from column defaults: one short row line fills a wide row.
Bytes TextOfDefaultFilledRows() {
    std::string text = "t(int k";
    for (int c = 0; c < 20'000; ++c) text += ", int d" + std::to_string(c) + " = 0";
    text += ")\n{\n";
    for (int r = 0; r < 100'000; ++r) text += "1\n";
    text += "}\n";
    return TextOf(text);
}

// The fault seen: the column list of a text table, each column looked up among all before it.
Bytes TextOfManyColumns() {
    std::string text = "t(int c0";
    for (int c = 1; c < 200'000; ++c) text += ", int c" + std::to_string(c);
    text += ");\n";
    return TextOf(text);
}

// Many short constants that each copy one long one.
Bytes TextOfCopiedConstants() {
    std::string text = "#define A = (1";
    for (int i = 0; i < 2000; ++i) text += "+1";
    text += ")\n";
    for (int i = 0; i < 20'000; ++i) text += "#define B" + std::to_string(i) + " = A\n";
    text += "x = 1\n";
    return TextOf(text);
}

// A resumed state naming one large file under a hundred thousand handles.
Bytes StateNamingOneFileManyTimes() {
    Bytes out;
    Put32(out, 0);  // binary front files
    Put32(out, 0);  // text front files
    const uint32_t handles = 20'000;
    Put32(out, handles);
    for (uint32_t h = 0; h < handles; ++h) {
        Put32(out, h + 2);
        PutText(out, "big.ex");
    }
    return out;
}

Outcome LoadState(const Bytes& file, const std::string& scratch) {
    SQuietConsole quiet;
    mainsystem::SetGameFolder(scratch);
    // The file the state names: a quarter of a million values.
    Bytes body = EntryHead(5, "arr", 0);
    const uint32_t count = 250'000;
    Put32(body, count);
    for (uint32_t i = 0; i < count; ++i) {
        Put32(body, 1);
        Put32(body, 4);
        Put32(body, i);
    }
    WriteFile(scratch + "/big.ex", ImageAround(Deflate(body), static_cast<uint32_t>(body.size()), 1));
    if (!mainexfile::CreateMainEXFile()) return Outcome::kRefused;
    return mainexfile::LoadStateBytes(file.data(), file.size()) ? Outcome::kLoaded : Outcome::kRefused;
}

HOSTILE_ROWS(Row{"ex/body-declared-as-gigabytes", BodyDeclaredAsGigabytes, LoadBinaryFile, Row::Expect::kRefused},
             Row{"ex/body-declared-past-its-stream", BodyDeclaredPastItsStream, LoadBinaryFile, Row::Expect::kLoaded},
             Row{"ex/array-of-empty-arrays", ArrayOfEmptyArrays, LoadBinaryFile, Row::Expect::kRefused},
             Row{"ex/table-of-many-columns", TableOfManyColumns, LoadBinaryFile, Row::Expect::kLoaded},
             Row{"ex/tree-of-many-children", TreeOfManyChildren, LoadBinaryFile, Row::Expect::kRefused},
             Row{"ex-text/commas-by-the-million", TextOfCommas, LoadTextFile, Row::Expect::kRefused},
             Row{"ex-text/rows-filled-from-defaults", TextOfDefaultFilledRows, LoadTextFile, Row::Expect::kRefused},
             Row{"ex-text/table-of-many-columns", TextOfManyColumns, LoadTextFile, Row::Expect::kLoaded},
             Row{"ex-text/constants-copying-a-long-one", TextOfCopiedConstants, LoadTextFile, Row::Expect::kRefused},
             Row{"main-ex/state-naming-one-file-many-times", StateNamingOneFileManyTimes, LoadState,
                 Row::Expect::kLoaded});

}  // namespace
}  // namespace hostile
