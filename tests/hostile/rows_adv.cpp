// The ADV engine's readers: a compiled scenario function, read as the archive's entries are; scenario
// text files; the message-skip file; the log list's "ADL" image; the log window's placement file;
// and a VSFile, which the script reads value by value.
#include <filesystem>
#include <fstream>
#include <string>

#include "adv/advengine/functionsyntax.h"
#include "adv/grenlow/advloglist.h"
#include "adv/msgskip/msgskip.h"
#include "adv/tessick/loglist.h"
#include "foundation/fileimage/fileimage.h"
#include "libraries/savedata/savedata.h"
#include "libraries/vsfile/vsfile.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/hostile/hostile.h"
#include "tests/vm/okbbuilder.h"
#include "tests/vm/support/vmrun.h"
#include "tools/sfpack/sfpack.h"
#include "vm/codemodel.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/globalpage.h"
#include "vm/pages/pageheap.h"
#include "vm/resume/globalsave.h"
#include "vm/resume/savefilecontainer.h"
#include "vm/vm.h"

namespace hostile {
namespace {

// A function entry declaring an unpacked body of 2 GiB − 16 over 2.1 MB of packed bytes (enough
// for the declared size to be plausible), whose stream holds a kilobyte: the body was once
// zero-filled to the declared size before the stream was tried.
Bytes SfBodyDeclaredHuge() {
    Bytes packed = Deflate(Bytes(1024, 0));
    packed.resize(2100000, 0x5A);
    Bytes out;
    out.insert(out.end(), {'S', 'F', ' ', ' '});
    Put32(out, 1);
    Put32(out, static_cast<uint32_t>(packed.size()));
    Put32(out, 0x7FFFFFF0u);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

Outcome ReadSf(const Bytes& file, const std::string&) {
    advengine::CFunctionSyntax function;
    fileimage::CFileImageBitAnalyser reader(file.data(), file.size());
    return function.ReadCompiled(reader) ? Outcome::kLoaded : Outcome::kRefused;
}

// Writes the bytes to the scratch folder under the name; the engine path of the file.
std::string WriteScratch(const Bytes& file, const std::string& scratch, const std::string& name) {
    const std::string native = scratch + "/" + name;
    std::ofstream(native, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    std::string engine;
    return platform::files::ToEnginePath(native, engine) ? engine : std::string();
}

std::string EngineFolder(const std::string& scratch) {
    std::string engine;
    return platform::files::ToEnginePath(scratch, engine) ? engine : std::string();
}

// Grows the file to three gigabytes without writing them: what lies past the bytes is a hole.
void GrowToGigabytes(const std::string& scratch, const std::string& name) {
    std::filesystem::resize_file(scratch + "/" + name, 3000000000ull);
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A body of six million one-byte tokens: each was a token object of some fifty bytes and each
// brace a line of its own, gigabytes for a 6 MB file.
Bytes SfTextTinyTokens() {
    std::string text = "void F {";
    for (int i = 0; i < 3000000; ++i) text += "{}";
    return Text(text + "}");
}

// Two million attributes with keys of their own before an empty body.
Bytes SfTextManyAttributes() {
    std::string text = "void F ";
    for (int i = 0; i < 2000000; ++i) text += "[\"" + std::to_string(i) + "\",\"\"]";
    return Text(text + " {}");
}

Outcome LoadSfText(const Bytes& file, const std::string& scratch) {
    advengine::CFunctionSyntax function;
    if (!function.LoadFromFile(WriteScratch(file, scratch, "scene.txt"), "F")) return Outcome::kRefused;
    advengine::CToken token;
    std::string message;
    return function.BuildLines(token, message) ? Outcome::kLoaded : Outcome::kRefused;
}

// A scenario text of three gigabytes, nearly all of it a hole: it was read whole before a byte was
// looked at.
Outcome LoadSfTextGigabytes(const Bytes& file, const std::string& scratch) {
    const std::string path = WriteScratch(file, scratch, "scene.txt");
    GrowToGigabytes(scratch, "scene.txt");
    advengine::CFunctionSyntax function;
    const bool listed = !advengine::ListFunctionNames(path).empty();
    return function.LoadFromFile(path, "F") || listed ? Outcome::kLoaded : Outcome::kRefused;
}

// Twenty thousand small functions, 400 KB: each function was found and parsed by reading the text
// from its start again.
Bytes SfTextManyFunctions() {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "void F" + std::to_string(i) + " [\"k\", \"v\"] {\n\t'x'\n}\n";
    return Text(text);
}

// As the packer compiles a text: every function, its lines built and written.
Outcome PackSfText(const Bytes& file, const std::string&) {
    std::vector<zpkpack::SEntry> entries;
    std::string error;
    const bool packed = sfpack::CompileText(std::string(file.begin(), file.end()), "scene.txt", entries, error);
    return packed && entries.size() == 20000 ? Outcome::kLoaded : Outcome::kRefused;
}

// As the runner reads a text in debug mode: the names listed, then the last function (the furthest
// search) loaded from the file and built.
Outcome ListAndLoadSfText(const Bytes& file, const std::string& scratch) {
    const std::string path = WriteScratch(file, scratch, "scene.txt");
    const std::vector<std::string> names = advengine::ListFunctionNames(path);
    advengine::CFunctionSyntax function;
    if (names.empty() || !function.LoadFromFile(path, names.back())) return Outcome::kRefused;
    advengine::CToken token;
    std::string message;
    return function.BuildLines(token, message) && function.GetLineNumber(0) == 3 * 20000 - 1 ? Outcome::kLoaded
                                                                                             : Outcome::kRefused;
}

// Six million marks of names of their own, seventy megabytes: each became a map node of some ninety
// bytes.
Bytes MskManyMarks() {
    Bytes out;
    PutText(out, "MSK");
    Put32(out, 0);     // version
    PutText(out, "");  // carried text
    Put32(out, 8);     // messages
    Put32(out, 1);     // flag bytes
    out.push_back(0x80);
    const int32_t marks = 6000000;
    Put32(out, static_cast<uint32_t>(marks));
    for (int32_t i = 0; i < marks; ++i) {
        PutText(out, std::to_string(i));
        Put32(out, 1);
        Put32(out, 1);
    }
    return out;
}

Outcome LoadMsk(const Bytes& file, const std::string& scratch) {
    WriteScratch(file, scratch, msgskip::kFileName);
    savedata::SetSaveFolder(EngineFolder(scratch) + "\\");
    msgskip::CMsgSkip store;
    store.Init(8, "");
    savedata::SetSaveFolder("");
    return store.IsRead(0) && !store.GetMarks().empty() ? Outcome::kLoaded : Outcome::kRefused;
}

// One entry of sixteen million empty lines: a NUL each in the image, a string object each once
// loaded.
Bytes AdlManyEmptyLines() {
    Bytes out;
    PutText(out, "ADL");
    Put32(out, 1);  // version
    Put32(out, 1);  // entries
    const uint32_t lines = 16u << 20;
    Put32(out, lines);
    out.resize(out.size() + lines, 0);
    Put32(out, 0);  // pairs
    out.push_back(1);
    PutText(out, "");
    return out;
}

// A count of entries no list keeps, each present as its two empty counts.
Bytes AdlManyEmptyEntries() {
    Bytes out;
    PutText(out, "ADL");
    Put32(out, 1);
    Put32(out, 0x7FFFFFFFu);
    for (int i = 0; i < 5000000; ++i) {
        Put32(out, 0);
        Put32(out, 0);
    }
    return out;
}

Outcome LoadAdl(const Bytes& file, const std::string&) {
    grenlow::CADVLogList list;
    return list.LoadFromImage(file.data(), file.size()) ? Outcome::kLoaded : Outcome::kRefused;
}

// The "ADL" image as a script keeps it in its own save: the words of a global int array in a
// script-global save of the save folder (a thousand entries of one line of 65 kB, half of what the
// save container holds), loaded by the machine and handed to the list. The list adds the image's
// bytes and its lines to what the machine's restore takes.
constexpr uint32_t kSavedEntries = 1000, kSavedLineBytes = 65000;

Bytes Word(uint32_t v) {
    Bytes b;
    Put32(b, v);
    return b;
}

Bytes AdlInAGlobalSave() {
    uint32_t image = 12 + kSavedEntries * (4 + kSavedLineBytes + 1 + 4) + 1 + 1;
    image = (image + 3) / 4 * 4;
    const uint32_t words = image / 4;
    // Key "", the 64-byte header, group "", then the sections: A (the globals' list), B (the
    // global "g" and the closing record), C (no texts), D (one array), E (no values), no structs.
    Bytes head;
    PutText(head, "");
    head.resize(head.size() + 64, 0);
    PutText(head, "");
    uint32_t sections[5][2] = {};
    auto here = [&head] { return static_cast<uint32_t>(head.size()); };
    sections[0][0] = here();
    sections[0][1] = 1;
    for (uint32_t v : {0xFFFFFFFFu, 1u, 0u}) Put32(head, v);
    sections[1][0] = here();
    sections[1][1] = 2;
    Put32(head, vormelvm::kTypeArray);
    Put32(head, 0);
    PutText(head, "g");
    Put32(head, 0);
    Put32(head, 0);
    PutText(head, "");
    sections[2][0] = here();
    sections[3][0] = here();
    sections[3][1] = 1;
    for (uint32_t v : {1u, words, 1u, words, static_cast<uint32_t>(vormelvm::kTypeInt)}) Put32(head, v);
    const uint32_t end = here() + image + 4;
    sections[4][0] = here() + image;
    auto put = [&head](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) head[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(1, vormelvm::CGlobalSaveTables::kMagic);
    put(5, vormelvm::CGlobalSaveTables::kVersion);
    put(9, 64);
    for (size_t k = 0; k < 5; ++k) {
        put(17 + 8 * k, sections[k][0]);
        put(21 + 8 * k, sections[k][1]);
    }
    put(57, end);

    DeflateStream z;
    z.Add(head);
    Bytes adl;
    PutText(adl, "ADL");
    Put32(adl, 1);
    Put32(adl, kSavedEntries);
    z.Add(adl);
    Bytes entry = Word(1);
    entry.resize(entry.size() + kSavedLineBytes, 'x');
    entry.push_back(0);
    Put32(entry, 0);
    z.AddRepeated(entry, kSavedEntries);
    Bytes tail{1, 0};
    tail.resize(image - 12 - kSavedEntries * static_cast<uint32_t>(entry.size()), 0);
    tail.insert(tail.end(), 4, 0);  // no struct types
    z.Add(tail);
    const uint32_t plain = static_cast<uint32_t>(z.PlainSize());
    Bytes file{'G', 'D', 1, 1};
    Put32(file, plain);
    const Bytes packed = z.Finish();
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}

// The plain script with one global int array "g".
std::vector<uint8_t> ScriptOfOneIntArray() {
    const std::vector<uint8_t> plain = vmtest::Assemble(
        ".main main\n.function void main at=body\n    FunctionStart main\nbody:\n    FunctionEnd main\n");
    vormelvm::CCodeModel model;
    model.SetLibraryBinding(false);
    if (!model.LoadFromMemory(plain.data(), plain.size(), "plain.okb") || !model.GetFunction(0)) return {};
    okbtest::TFunc main;
    main.name = "main";
    main.address = static_cast<uint32_t>(model.GetFunction(0)->address);
    okbtest::COkbBody body;
    body.Vers()
        .Code(std::vector<uint8_t>(model.GetCodeBase(), model.GetCodeBase() + model.GetCodeSize()))
        .Func({main})
        .Glob({{"g", "g", okbtest::T(vormelvm::kTypeArray, {okbtest::T(vormelvm::kTypeInt)}), -1}})
        .Main(0);
    return okbtest::PackOkb(body);
}

Outcome LoadAdlFromAGlobalSave(const Bytes& file, const std::string& scratch) {
    static std::string notices;
    platform::SetConsoleCapture(&notices);
    WriteScratch(file, scratch, "slot.sav");
    savedata::SetSaveFolder(EngineFolder(scratch) + "\\");
    const std::vector<uint8_t> script = ScriptOfOneIntArray();
    vmtest::SMachine m;
    if (!m.vm->LoadForTest(script.data(), script.size(), false, -1)) return Outcome::kRefused;
    int32_t count = 0;
    {
        vormelvm::CGlobalLoader loader(m.vm->GetSaveFileContainer());
        if (!loader.Load("", "", "slot.sav", count, m.vm->GetCodeModelRef(), m.vm->GetPageHeap()))
            return Outcome::kRefused;
    }
    vormelvm::CPageHeap& heap = m.vm->GetPageHeap();
    const vormelvm::CGlobalPage* globals = heap.GetGlobalPage(heap.GetGlobalPageNumber());
    int32_t page = -1;
    if (!globals || !globals->GetWord(0, page)) return Outcome::kRefused;
    grenlow::CADVLogList list;
    const bool loaded = list.LoadFromArray(heap.GetArrayPage(page));
    return loaded && list.GetLine(999, 0).size() == kSavedLineBytes ? Outcome::kLoaded : Outcome::kRefused;
}

// A whole placement followed by three gigabytes of hole: only its 24 bytes are read.
Bytes PlacementThenHole() { return tessick::MakeLogWindowPlacementImage({10, 20, 300, 200}); }

Outcome LoadPlacement(const Bytes& file, const std::string& scratch) {
    WriteScratch(file, scratch, tessick::kLogWindowPlacementFile);
    GrowToGigabytes(scratch, tessick::kLogWindowPlacementFile);
    tessick::SLogWindowPlacement p;
    return tessick::LoadLogWindowPlacement(EngineFolder(scratch), p) && p.width == 300 ? Outcome::kLoaded
                                                                                       : Outcome::kRefused;
}

// Two million bools, read one by one as a script loop would, and a string with no end.
Bytes VsfManyTinyValues() {
    Bytes out;
    PutText(out, "VSF");
    Put32(out, 0);
    for (int i = 0; i < 2000000; ++i) out.insert(out.end(), {0, 1});
    out.push_back(3);
    out.resize(out.size() + (8u << 20), 'x');
    return out;
}

Outcome ReadVsf(const Bytes& file, const std::string&) {
    vsfile::CVSFile reader;
    if (!reader.StartReading(file, "hostile.vsf")) return Outcome::kRefused;
    int32_t value = 0;
    while (reader.ReadBool(value)) {
    }
    std::string text;
    return reader.ReadString(text) ? Outcome::kLoaded : Outcome::kRefused;
}

HOSTILE_ROWS(Row{"sf/body-declared-beyond-the-stream", SfBodyDeclaredHuge, ReadSf, Row::Expect::kRefused},
             Row{"sf-text/six-million-one-byte-tokens", SfTextTinyTokens, LoadSfText, Row::Expect::kRefused},
             Row{"sf-text/two-million-attributes", SfTextManyAttributes, LoadSfText, Row::Expect::kRefused},
             Row{"sf-text/three-gigabytes-of-hole", [] { return Text("void F { 'x' }"); }, LoadSfTextGigabytes,
                 Row::Expect::kRefused},
             Row{"sf-text/twenty-thousand-functions-packed", SfTextManyFunctions, PackSfText, Row::Expect::kLoaded},
             Row{"sf-text/twenty-thousand-functions-listed-and-the-last-loaded", SfTextManyFunctions, ListAndLoadSfText,
                 Row::Expect::kLoaded},
             Row{"msk/six-million-marks", MskManyMarks, LoadMsk, Row::Expect::kRefused},
             Row{"adl/sixteen-million-empty-lines", AdlManyEmptyLines, LoadAdl, Row::Expect::kRefused},
             Row{"adl/two-billion-entries-five-million-present", AdlManyEmptyEntries, LoadAdl, Row::Expect::kRefused},
             Row{"adl/sixty-five-megabytes-in-a-global-save", AdlInAGlobalSave, LoadAdlFromAGlobalSave,
                 Row::Expect::kLoaded},
             Row{"log-window-placement/three-gigabytes-after-the-placement", PlacementThenHole, LoadPlacement,
                 Row::Expect::kLoaded},
             Row{"vsf/two-million-bools-then-a-string-without-end", VsfManyTinyValues, ReadVsf, Row::Expect::kRefused});

}  // namespace
}  // namespace hostile
