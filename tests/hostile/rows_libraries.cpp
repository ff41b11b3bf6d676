// The libraries' save files: CommonSystemData and PassRegister, unpacked and read as their
// loaders do.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "foundation/shellapi/processwide.h"
#include "libraries/commonsystemdata/commonsystemdata.h"
#include "libraries/fileoperation/fileoperation.h"
#include "libraries/hashmap/hashmap.h"
#include "libraries/httpdownloader/httpdownloader.h"
#include "libraries/packedsave/packedsave.h"
#include "libraries/passregister/passregister.h"
#include "libraries/savedata/savedata.h"
#include "libraries/string/stringlib.h"
#include "libraries/textfile/textfile.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/http.h"
#include "tests/hostile/hostile.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/libraries/support/loopbackhttp.h"
#include "vm/pages/arraypage.h"

namespace hostile {
namespace {

// The packed-save header and a stream of `records` records made by `record(i)`, after `head`.
template <typename Record>
Bytes PackedSave(const char* tag, const Bytes& head, uint32_t records, Record record) {
    DeflateStream z;
    z.Add(head);
    Bytes chunk;
    for (uint32_t i = 0; i < records; ++i) {
        record(i, chunk);
        if (chunk.size() >= (1u << 20)) z.Add(chunk), chunk.clear();
    }
    z.Add(chunk);
    const uint64_t plain = z.PlainSize();
    const Bytes packed = z.Finish();
    Bytes out;
    PutText(out, tag);
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(plain));
    Put32(out, static_cast<uint32_t>(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

// A distinct name of three non-zero bytes per number.
void PutName(Bytes& b, uint32_t i) {
    b.push_back(static_cast<uint8_t>(1 + i % 255));
    b.push_back(static_cast<uint8_t>(1 + i / 255 % 255));
    b.push_back(static_cast<uint8_t>(1 + i / 65025 % 255));
    b.push_back(0);
}

// A million and a half whole int entries (18 MB unpacked) under a count of 2^31 − 1: refused at
// the count, before the 200 MB the entries would take.
Bytes CsdManyEntries() {
    Bytes head;
    Put32(head, 0x7FFFFFFFu);
    return PackedSave("CSD", head, 1500000, [](uint32_t i, Bytes& b) {
        PutName(b, i);
        Put32(b, 1);
        Put32(b, i);
    });
}

Outcome LoadCsd(const Bytes& file, const std::string&) {
    std::vector<uint8_t> data;
    if (packedsave::Unpack(file, "CSD", data) != packedsave::EUnpack::kData) return Outcome::kRefused;
    std::map<std::string, commonsystemdata::CProperty> table;
    return commonsystemdata::ParseEntries(data, table) ? Outcome::kLoaded : Outcome::kRefused;
}

// Fifteen million distinct strings (60 MB unpacked) under a string count of 2^31 − 1: a gigabyte
// of set nodes.
Bytes PsrManyStrings() {
    Bytes head;
    Put32(head, 0);
    Put32(head, 0x7FFFFFFFu);
    return PackedSave("PSR", head, 15000000, [](uint32_t i, Bytes& b) { PutName(b, i); });
}

// An int count whose bytes wrap a 32-bit size (0x40000001 × 4 is 4 plus 2^32), one int present.
Bytes PsrIntCountWraps() {
    Bytes head;
    Put32(head, 0x40000001u);
    return PackedSave("PSR", head, 1, [](uint32_t, Bytes& b) { Put32(b, 7); });
}

Outcome LoadPsr(const Bytes& file, const std::string&) {
    std::vector<uint8_t> data;
    if (packedsave::Unpack(file, "PSR", data) != packedsave::EUnpack::kData) return Outcome::kRefused;
    std::set<int32_t> ints;
    std::set<std::string> strings;
    return passregister::ParseSets(data, ints, strings) ? Outcome::kLoaded : Outcome::kRefused;
}

// A header declaring 60 MiB from a stream of one kilobyte: refused without the 60 MiB.
Bytes PsrDeclaredBeyondTheStream() {
    Bytes out;
    PutText(out, "PSR");
    Put32(out, 0);
    Put32(out, 60u << 20);
    const Bytes packed = Deflate(Bytes(1024, 0));
    Bytes padded = packed;
    padded.resize(64 * 1024, 0);  // room enough for the expansion check to let it through
    Put32(out, static_cast<uint32_t>(padded.size()));
    out.insert(out.end(), padded.begin(), padded.end());
    return out;
}

// HashMap images as a script hands them to Load: int words, the first the unpacked size (0: the
// image follows as it stands), the rest the image's bytes four to a word.
Bytes HashMapWords(const Bytes& image, uint32_t unpacked) {
    Bytes out;
    Put32(out, unpacked);
    out.insert(out.end(), image.begin(), image.end());
    out.resize(4 + (image.size() + 3) / 4 * 4, 0);
    return out;
}

Outcome LoadHashMap(const Bytes& file, const std::string&) {
    std::vector<int32_t> words(file.size() / 4);
    std::memcpy(words.data(), file.data(), words.size() * 4);
    hashmap::CHashMapTable table;
    return table.LoadFromElements(words.data(), words.size()) ? Outcome::kLoaded : Outcome::kRefused;
}

// A slot count of 2^31 − 1 over two million empty slots (8 MB as it stands).
Bytes HashMapTwoMillionSlots() {
    Bytes image;
    Put32(image, hashmap::kImageVersion);
    Put32(image, 0x7FFFFFFFu);
    for (int i = 0; i < 2'000'000; ++i) Put32(image, 0xFFFFFFFFu);
    return HashMapWords(image, 0);
}

// One map whose entry count is 2^31 − 1, with a million and a half distinct keys
// packed (a map entry costs a hundred bytes or so, twenty times its stored five or more).
Bytes HashMapManyKeysPacked() {
    DeflateStream z;
    Bytes head;
    Put32(head, hashmap::kImageVersion);
    Put32(head, 1);
    Put32(head, 0x7FFFFFFFu);
    z.Add(head);
    Bytes chunk;
    for (uint32_t i = 0; i < 1'500'000; ++i) {
        PutName(chunk, i);
        Put32(chunk, i);
        if (chunk.size() >= (1u << 20)) z.Add(chunk), chunk.clear();
    }
    z.Add(chunk);
    const uint64_t plain = z.PlainSize();
    return HashMapWords(z.Finish(), static_cast<uint32_t>(plain));
}

// TextFile: sixteen million empty lines (16 MB), read line by line as a script's loop reads
// them until the end: each line costs its own bytes, and the loop stays linear in the file.
Bytes SixteenMillionEmptyLines() { return Bytes(16'000'000, '\n'); }

Outcome ReadTextLines(const Bytes& file, const std::string& scratch) {
    const std::string path = scratch + "/lines.txt";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    textfile::CTextFileManager files;
    const int32_t handle = files.OpenForRead(path);
    textfile::CTextFileReader* reader = files.GetReader(handle);
    if (!reader) return Outcome::kRefused;
    std::string line;
    uint32_t lines = 0;
    while (!reader->IsEnd()) {
        if (!reader->ReadLine(line) || !line.empty()) return Outcome::kRefused;
        ++lines;
    }
    return lines == 16'000'000 ? Outcome::kLoaded : Outcome::kRefused;
}

// TextFile: a few bytes of text, then zeros to 300 MB that take no disk, read whole and as a line:
// both were read into memory whole, for a string no page could hold.
Bytes SomeText() { return Bytes{'a', 'b', 'c'}; }

std::string SparseText(const Bytes& file, const std::string& scratch) {
    const std::string path = scratch + "/long.txt";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    std::filesystem::resize_file(path, uint64_t{300} << 20);
    return path;
}

Outcome ReadTextWhole(const Bytes& file, const std::string& scratch) {
    textfile::CTextFileManager files;
    std::string text;
    return files.ReadWhole(SparseText(file, scratch), text) ? Outcome::kLoaded : Outcome::kRefused;
}

Outcome ReadTextLine(const Bytes& file, const std::string& scratch) {
    textfile::CTextFileManager files;
    textfile::CTextFileReader* reader = files.GetReader(files.OpenForRead(SparseText(file, scratch)));
    std::string line;
    return reader && reader->ReadLine(line) ? Outcome::kLoaded : Outcome::kRefused;
}

HOSTILE_ROWS(Row{"textfile/read-whole-of-three-hundred-megabytes", SomeText, ReadTextWhole, Row::Expect::kRefused},
             Row{"textfile/a-line-of-three-hundred-megabytes", SomeText, ReadTextLine, Row::Expect::kRefused});

HOSTILE_ROWS(Row{"hashmap/two-billion-slots-two-million-present", HashMapTwoMillionSlots, LoadHashMap,
                 Row::Expect::kRefused},
             Row{"textfile/sixteen-million-empty-lines", SixteenMillionEmptyLines, ReadTextLines, Row::Expect::kLoaded},
             Row{"hashmap/two-billion-entries-a-million-and-a-half-packed", HashMapManyKeysPacked, LoadHashMap,
                 Row::Expect::kRefused});

// A whole small file of its kind in the scratch save folder, then zeros up to 300 MB that take no
// disk: no packed file this size can be one the runner wrote, and it was read whole.
void PutSparseInSaveFolder(const Bytes& file, const std::string& scratch, const std::string& name) {
    static std::string notices;
    platform::SetConsoleCapture(&notices);
    std::string folder;
    platform::files::ToEnginePath(scratch, folder);
    savedata::SetSaveFolder(folder + "\\");
    const std::string path = scratch + "/" + name;
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    std::filesystem::resize_file(path, 300u << 20);
}

Bytes CsdOfOneEntry() {
    Bytes head;
    Put32(head, 1);
    return PackedSave("CSD", head, 1, [](uint32_t i, Bytes& b) {
        PutName(b, i);
        Put32(b, 1);
        Put32(b, 7);
    });
}

Outcome LoadCsdFile(const Bytes& file, const std::string& scratch) {
    PutSparseInSaveFolder(file, scratch, commonsystemdata::kFileName);
    commonsystemdata::CCommonSystemData store;
    return store.Load() && !store.GetTable().empty() ? Outcome::kLoaded : Outcome::kRefused;
}

Bytes PsrOfOneInt() {
    Bytes head;
    Put32(head, 1);
    return PackedSave("PSR", head, 1, [](uint32_t, Bytes& b) {
        Put32(b, 7);
        Put32(b, 0);
    });
}

Outcome LoadPsrFile(const Bytes& file, const std::string& scratch) {
    PutSparseInSaveFolder(file, scratch, "marks.psr");
    passregister::CPassRegister store;
    passregister::CPassRegisterSlot& slot = *store.GetSlot(0);
    slot.SetFileName("marks.psr");
    return slot.EnsureLoaded() && slot.HasInt(7) ? Outcome::kLoaded : Outcome::kRefused;
}

HOSTILE_ROWS(Row{"csd/three-hundred-megabytes", CsdOfOneEntry, LoadCsdFile, Row::Expect::kRefused},
             Row{"psr/three-hundred-megabytes", PsrOfOneInt, LoadPsrFile, Row::Expect::kRefused});

HOSTILE_ROWS(Row{"csd/two-billion-entries-a-million-and-a-half-present", CsdManyEntries, LoadCsd,
                 Row::Expect::kRefused},
             Row{"psr/two-billion-strings-fifteen-million-present", PsrManyStrings, LoadPsr, Row::Expect::kRefused},
             Row{"psr/int-count-wraps-the-record-size", PsrIntCountWraps, LoadPsr, Row::Expect::kRefused},
             Row{"psr/declared-size-beyond-the-stream", PsrDeclaredBeyondTheStream, LoadPsr, Row::Expect::kRefused});

// ---- a download and a padded string: sizes a server or a script names

// The file is the Content-Length a loopback server states ("none": no such header) before it
// sends bytes without end; the download is the library's, polled as a script polls it.
Outcome DownloadEndlessReply(const Bytes& file, const std::string&) {
    loopbackhttp::CServer server;
    server.Flood("x", {std::string(file.begin(), file.end()), false});
    httpdownloader::CHTTPDownloader downloader;
    if (!downloader.StartGet(server.Url("x"))) return Outcome::kRefused;
    for (int i = 0; i < 6000 && downloader.IsDownloading(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool finished = !downloader.IsDownloading();
    downloader.Stop();
    return finished && downloader.GetResponseSize() == 0 ? Outcome::kRefused : Outcome::kLoaded;
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The file names how a loopback server stalls: "headers" (it states a body and sends none),
// "trickle" (a byte each half second), "silent" (it takes the connection and never answers) or
// "handshake" (the same, asked for https). The bounds in time are shortened to two seconds; the
// download must end (as a failure), where it went on for good.
Outcome DownloadFromAStallingServer(const Bytes& file, const std::string&) {
    platform::http::SetTimeLimitsForTests(std::chrono::seconds(2), std::chrono::seconds(2));
    struct SRealBounds {  // the rows after this one keep the real bounds
        ~SRealBounds() { platform::http::SetTimeLimitsForTests({}, {}); }
    } realBoundsAfter;
    const std::string how(file.begin(), file.end());
    loopbackhttp::CServer server;
    std::string url = server.Url("x");
    if (how == "headers") {
        server.Reply("x", {"200 OK", {"", "never sent"}, true});
    } else if (how == "trickle") {
        server.Reply("x", {"200 OK", std::vector<std::string>(1000, "x"), false, std::chrono::milliseconds(500)});
    } else {
        server.Silence();
        if (how == "handshake") url = "https://127.0.0.1:" + std::to_string(server.Port()) + "/x";
    }
    httpdownloader::CHTTPDownloader downloader;
    if (!downloader.StartGet(url)) return Outcome::kLoaded;  // no download to watch: the row fails
    for (int i = 0; i < 6000 && downloader.IsDownloading(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool finished = !downloader.IsDownloading();
    downloader.Stop();
    return finished ? Outcome::kRefused : Outcome::kLoaded;
}

// The file is the width a script passes to String.PadLeftSpaces (four bytes, little-endian).
Outcome PadToTheWidth(const Bytes& file, const std::string&) {
    std::string notices;
    mainsystem::SetConsoleMode(true);
    platform::SetConsoleCapture(&notices);
    dispatchrun::CInstalledMachine m;
    if (!m.Load(".main main\n.function void main\n EndOfFile\n")) return Outcome::kRefused;
    int32_t width = 0;
    std::memcpy(&width, file.data(), 4);
    std::vector<vormelvm::CHLLArg> args = dispatchrun::Args(m.String("ab"), m.Int(width));
    vormelvm::CHLLValue result;
    stringlib::Dispatch(&result, stringlib::kPadLeftSpaces, args);
    return m.Text(result).size() > 2 ? Outcome::kLoaded : Outcome::kRefused;
}

HOSTILE_ROWS(Row{"httpdownloader/stated-50-gigabytes-then-endless-bytes", [] { return TextBytes("50000000000"); },
                 DownloadEndlessReply, Row::Expect::kRefused},
             Row{"httpdownloader/endless-bytes-of-no-stated-length", [] { return TextBytes("none"); },
                 DownloadEndlessReply, Row::Expect::kRefused},
             Row{"httpdownloader/server-stalls-after-its-headers", [] { return TextBytes("headers"); },
                 DownloadFromAStallingServer, Row::Expect::kRefused},
             Row{"httpdownloader/server-trickles-a-byte-at-a-time", [] { return TextBytes("trickle"); },
                 DownloadFromAStallingServer, Row::Expect::kRefused},
             Row{"httpdownloader/server-accepts-and-never-answers", [] { return TextBytes("silent"); },
                 DownloadFromAStallingServer, Row::Expect::kRefused},
             Row{"httpdownloader/server-never-answers-the-tls-handshake", [] { return TextBytes("handshake"); },
                 DownloadFromAStallingServer, Row::Expect::kRefused},
             Row{"string/padded-to-int-max",
                 [] {
                     return Bytes{0xFF, 0xFF, 0xFF, 0x7F};
                 },
                 PadToTheWidth, Row::Expect::kRefused});

// ---- finds in the longest text: a text of "a" and a needle that almost matches everywhere

// The file names the call: "first" (FindFirst of "b" and 4095 "a"s, which is nowhere) or "last"
// (FindLast of 32 MiB of "a", which is everywhere in the first half). A skipping search compares
// the whole needle at every position (64 Mi × 4096, or 32 Mi × 32 Mi comparisons: hours); a pass
// of the text is well under a second.
Outcome FindInTheLongestText(const Bytes& file, const std::string&) {
    dispatchrun::CInstalledMachine m;
    if (!m.Load(".main main\n.function void main\n EndOfFile\n")) return Outcome::kRefused;
    const bool last = std::string(file.begin(), file.end()) == "last";
    const std::string needle = last ? std::string(32u << 20, 'a') : "b" + std::string(4095, 'a');
    std::vector<vormelvm::CHLLArg> args =
        dispatchrun::Args(m.String(std::string(vormelvm::kMaxStringBytes, 'a')), m.String(needle));
    vormelvm::CHLLValue result;
    stringlib::Dispatch(&result, last ? stringlib::kFindLast : stringlib::kFindFirst, args);
    const int32_t want = last ? static_cast<int32_t>(vormelvm::kMaxStringBytes - needle.size()) : -1;
    return result.value == want ? Outcome::kLoaded : Outcome::kRefused;
}

// ---- a listing of a large folder tree

// The file is the number of files (four bytes, little-endian), made in the row's scratch folder in
// a hundred folders; FileOperation's recursive listing must give every one of them.
Outcome ListAFolderTree(const Bytes& file, const std::string& scratch) {
    uint32_t files = 0;
    std::memcpy(&files, file.data(), 4);
    for (uint32_t i = 0; i < files; ++i) {
        const std::filesystem::path folder = std::filesystem::path(scratch) / ("f" + std::to_string(i % 100));
        if (i < 100) std::filesystem::create_directories(folder);
        std::ofstream(folder / std::to_string(i));
    }
    dispatchrun::CInstalledMachine m;
    if (!m.Load(".main main\n.function void main\n EndOfFile\n")) return Outcome::kRefused;
    std::string engine;
    if (!platform::files::ToEnginePath(scratch, engine)) return Outcome::kRefused;
    std::vector<vormelvm::CHLLArg> args = dispatchrun::Args(m.String(engine));
    vormelvm::CHLLValue result;
    fileoperation::Dispatch(&result, fileoperation::kListFilesRecursive, args);
    vormelvm::CArrayPage* listed = m.Vm().GetPageHeap().GetArrayPage(result.page);
    return listed && listed->GetCount() == static_cast<int32_t>(files) ? Outcome::kLoaded : Outcome::kRefused;
}

// A tree of 10,000 files copied by FileOperation, then the copy removed.
Outcome CopyAndRemoveAFolderTree(const Bytes& file, const std::string& scratch) {
    uint32_t files = 0;
    std::memcpy(&files, file.data(), 4);
    const std::filesystem::path tree = std::filesystem::path(scratch) / "tree";
    for (uint32_t i = 0; i < files; ++i) {
        const std::filesystem::path folder = tree / ("f" + std::to_string(i % 100));
        if (i < 100) std::filesystem::create_directories(folder);
        std::ofstream(folder / std::to_string(i)) << i;
    }
    dispatchrun::CInstalledMachine m;
    if (!m.Load(".main main\n.function void main\n EndOfFile\n")) return Outcome::kRefused;
    std::string source, copy;
    if (!platform::files::ToEnginePath(tree.string(), source) ||
        !platform::files::ToEnginePath((std::filesystem::path(scratch) / "copy").string(), copy))
        return Outcome::kRefused;
    vormelvm::CHLLValue copied, removed;
    std::vector<vormelvm::CHLLArg> copyArgs = dispatchrun::Args(m.String(copy), m.String(source));
    fileoperation::Dispatch(&copied, fileoperation::kCopyFolder, copyArgs);
    size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(scratch) / "copy"))
        count += entry.is_regular_file() ? 1 : 0;
    std::vector<vormelvm::CHLLArg> removeArgs = dispatchrun::Args(m.String(copy));
    fileoperation::Dispatch(&removed, fileoperation::kDeleteFolder, removeArgs);
    return copied.value == 1 && count == files && removed.value == 1 &&
                   !std::filesystem::exists(std::filesystem::path(scratch) / "copy")
               ? Outcome::kLoaded
               : Outcome::kRefused;
}

Bytes Count32(uint32_t n) {
    Bytes b;
    Put32(b, n);
    return b;
}

HOSTILE_ROWS(Row{"fileoperation/listing-of-a-hundred-thousand-files", [] { return Count32(100000); }, ListAFolderTree,
                 Row::Expect::kLoaded},
             Row{"fileoperation/copy-and-removal-of-ten-thousand-files", [] { return Count32(10000); },
                 CopyAndRemoveAFolderTree, Row::Expect::kLoaded});

HOSTILE_ROWS(Row{"string/find-first-of-an-almost-match-in-64-mib", [] { return TextBytes("first"); },
                 FindInTheLongestText, Row::Expect::kLoaded},
             Row{"string/find-last-of-32-mib-in-64-mib", [] { return TextBytes("last"); }, FindInTheLongestText,
                 Row::Expect::kLoaded});

}  // namespace
}  // namespace hostile
