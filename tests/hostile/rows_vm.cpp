// The script machine's readers: the compiled script, heap images, the save container, script-global
// saves and resume images, each as the machine calls it.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "libraries/savedata/savedata.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/hostile/hostile.h"
#include "tests/vm/okbbuilder.h"
#include "tests/vm/support/vmrun.h"
#include "vm/codemodel.h"
#include "vm/pages/imagestream.h"
#include "vm/pages/pageheap.h"
#include "vm/resume/globalsave.h"
#include "vm/resume/resumeimage.h"
#include "vm/resume/resumestore.h"
#include "vm/resume/savefilecontainer.h"
#include "vm/vm.h"

namespace hostile {
namespace {

Bytes Le(uint32_t v) {
    Bytes b;
    Put32(b, v);
    return b;
}

Bytes Text(const std::string& text) {
    Bytes b;
    PutText(b, text);
    return b;
}

void Append(Bytes& to, std::initializer_list<Bytes> parts) {
    for (const Bytes& p : parts) to.insert(to.end(), p.begin(), p.end());
}

void AppendRepeated(Bytes& to, const Bytes& unit, size_t times) {
    const size_t at = to.size();
    to.resize(at + unit.size() * times);
    for (size_t i = 0; i < times; ++i) std::memcpy(to.data() + at + i * unit.size(), unit.data(), unit.size());
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    Append(out, parts);
    return out;
}

// A type record of the compiled script: code, number, no sub-types.
Bytes CodeType(int32_t code, int32_t number = -1) {
    return Cat({Le(static_cast<uint32_t>(code)), Le(static_cast<uint32_t>(number)), Le(0)});
}

// "OK2" and its header around a body streamed through `z`.
Bytes OkbFile(DeflateStream& z) {
    const uint64_t plain = z.PlainSize();
    const Bytes packed = z.Finish();
    Bytes out{'O', 'K', '2', 0};
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(plain));
    Put32(out, static_cast<uint32_t>(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

// A chunk of `count` records, all `record`.
Bytes OkbOfRecords(const char* tag, uint32_t count, const Bytes& record, const Bytes& between = {}) {
    DeflateStream z;
    z.Add(Cat({Bytes(tag, tag + 4), Le(count), between}));
    z.AddRepeated(record, count);
    return OkbFile(z);
}

// Notices a refusal shows go to a string, not to the row's output, which must begin with its
// verdict.
void KeepNoticesOffTheOutput() {
    static std::string notices;
    platform::SetConsoleCapture(&notices);
}

// The code model's loader as the machine calls it (libraries bound through the installed hook).
Outcome LoadOkb(const Bytes& file, const std::string&) {
    KeepNoticesOffTheOutput();
    vormelvm::CCodeModel model;
    return model.LoadFromMemory(file.data(), file.size(), "code.okb") ? Outcome::kLoaded : Outcome::kRefused;
}

// ---- compiled script

// 800,000,000 one-byte names: 800 MB of body from a file of under a megabyte.
Bytes EightHundredMillionEnumNames() { return OkbOfRecords("ENUM", 800'000'000, Bytes{0}); }
// Within the body's bound, but each name would be a whole string record.
Bytes FiftyMillionEnumNames() { return OkbOfRecords("ENUM", 50'000'000, Bytes{0}); }
Bytes HundredMillionObjectGroups() { return OkbOfRecords("OBJG", 100'000'000, Bytes{0}); }
// address, name, return type, parameter words, variable count, flag, CRC: 33 bytes.
Bytes ManyFunctions() {
    return OkbOfRecords("FUNC", 3'500'000, Cat({Le(0), Text(""), CodeType(0), Le(0), Le(0), Le(0), Le(0)}));
}
// One library of 17-byte functions: name, return type, argument count.
Bytes ManyLibraryFunctions() {
    DeflateStream z;
    z.Add(Cat({Bytes{'H', 'L', 'L', '0'}, Le(1), Text("L"), Le(7'000'000)}));
    z.AddRepeated(Cat({Text(""), CodeType(0), Le(0)}), 7'000'000);
    return OkbFile(z);
}
// name, pair count, constructor, destructor, member count: 17 bytes.
Bytes ManyStructs() {
    return OkbOfRecords("STRT", 7'000'000, Cat({Text(""), Le(0), Le(0xFFFFFFFFu), Le(0xFFFFFFFFu), Le(0)}));
}
// One struct with an 8 MB name, and a function whose million parameters are all of that struct:
// its signature would spell the name a million times.
Bytes SignatureRepeatsALongName() {
    constexpr uint32_t kParameters = 1'000'000;
    DeflateStream z;
    z.Add(Cat({Bytes{'S', 'T', 'R', 'T'}, Le(1)}));
    z.AddRepeated(Bytes{'S'}, 8u << 20);
    z.Add(Cat({Bytes{0}, Le(0), Le(0xFFFFFFFFu), Le(0xFFFFFFFFu), Le(0)}));
    z.Add(Cat({Bytes{'F', 'U', 'N', 'C'}, Le(1), Le(0), Text("f"), CodeType(0), Le(kParameters), Le(kParameters), Le(0),
               Le(0)}));
    z.AddRepeated(Cat({Text(""), Text(""), CodeType(13, 0), Le(0)}), kParameters);
    return OkbFile(z);
}
// One 8 MB string constant named by a million cases of one string switch.
Bytes SwitchCasesCopyOneLongText() {
    DeflateStream z;
    z.Add(Cat({Bytes{'S', 'T', 'R', '0'}, Le(1)}));
    z.AddRepeated(Bytes{'x'}, 8u << 20);
    z.Add(Cat({Bytes{0}, Bytes{'S', 'W', 'I', '0'}, Le(1), Le(4), Le(0xFFFFFFFFu), Le(1'000'000)}));
    z.AddRepeated(Cat({Le(0), Le(0)}), 1'000'000);
    return OkbFile(z);
}

HOSTILE_ROWS(Row{"okb/800-million-enum-names", EightHundredMillionEnumNames, LoadOkb, Row::Expect::kRefused},
             Row{"okb/50-million-enum-names", FiftyMillionEnumNames, LoadOkb, Row::Expect::kRefused},
             Row{"okb/object-groups-beyond-the-tables", HundredMillionObjectGroups, LoadOkb, Row::Expect::kRefused},
             Row{"okb/functions-beyond-the-tables", ManyFunctions, LoadOkb, Row::Expect::kRefused},
             Row{"okb/library-functions-beyond-the-tables", ManyLibraryFunctions, LoadOkb, Row::Expect::kRefused},
             Row{"okb/structs-beyond-the-tables", ManyStructs, LoadOkb, Row::Expect::kRefused},
             Row{"okb/signature-repeats-a-long-struct-name", SignatureRepeatsALongName, LoadOkb, Row::Expect::kRefused},
             Row{"okb/switch-cases-copy-one-long-text", SwitchCasesCopyOneLongText, LoadOkb, Row::Expect::kRefused});

// ---- heap images, as a resume image's heap is trial-loaded

// Names of one length that share a long start, so that telling two apart takes a real comparison.
std::string FixedWidthName(const char* prefix, uint32_t i) {
    std::string digits = std::to_string(i);
    return prefix + std::string(7 - digits.size(), '0') + digits;
}

// A script of many enum names, the heap image's file and the heap loaded as a resume load tries it.
struct SHeapImageFile {
    Bytes script;
    Bytes image;
};

Bytes Pack(const SHeapImageFile& f) { return Cat({Le(static_cast<uint32_t>(f.script.size())), f.script, f.image}); }

Outcome LoadHeapImage(const Bytes& file, const std::string&) {
    KeepNoticesOffTheOutput();
    uint32_t scriptSize = 0;
    std::memcpy(&scriptSize, file.data(), 4);
    vormelvm::CCodeModel model;
    model.SetLibraryBinding(false);
    if (!model.LoadFromMemory(file.data() + 4, scriptSize, "code.okb")) return Outcome::kRefused;
    const size_t at = 4 + static_cast<size_t>(scriptSize);
    vormelvm::CImageStream stream(file.data() + at, static_cast<int32_t>(file.size() - at));
    vormelvm::CPageHeap trial;
    trial.SetCodeModel(&model);
    const bool loaded = trial.LoadImage(stream);
    trial.ClearAll();
    return loaded ? Outcome::kLoaded : Outcome::kRefused;
}

Bytes MinimalScript() {
    okbtest::COkbBody body;
    body.Vers();
    return okbtest::PackOkb(body);
}

// Six million string pages of twelve bytes each.
Bytes ManyPages() {
    constexpr uint32_t kPages = 6'000'000;
    SHeapImageFile f;
    f.script = MinimalScript();
    f.image = Cat({Le(0xFFFFFFFFu), Le(kPages)});
    const Bytes page = Cat({Le(vormelvm::kPageString), Le(1), Le(0)});
    AppendRepeated(f.image, page, kPages);
    return Pack(f);
}

// 300,000 enum names, and as many array pages whose element type names the last of them.
Bytes EnumTypesFoundByName() {
    constexpr uint32_t kNames = 300'000;
    SHeapImageFile f;
    okbtest::COkbBody body;
    body.Vers();
    std::vector<std::string> names;
    for (uint32_t i = 0; i < kNames; ++i) names.push_back(FixedWidthName("an_enum_named_", i));
    body.Enum(names);
    f.script = okbtest::PackOkb(body);
    f.image = Cat({Le(0xFFFFFFFFu), Le(kNames)});
    const Bytes page =
        Cat({Le(vormelvm::kPageArray), Le(1), Le(vormelvm::kTypeEnum), Text(names.back()), Le(0), Le(0), Le(0)});
    AppendRepeated(f.image, page, kNames);
    return Pack(f);
}

HOSTILE_ROWS(Row{"heapimage/pages-beyond-the-bound", ManyPages, LoadHeapImage, Row::Expect::kRefused},
             Row{"heapimage/enum-types-found-by-name", EnumTypesFoundByName, LoadHeapImage, Row::Expect::kLoaded});

// ---- the save container, script-global saves and resume images, read from the save folder

// "GD" 1 1, the stated unpacked size, the packed bytes.
Bytes Container(uint32_t unpacked, const Bytes& packed) { return Cat({Bytes{'G', 'D', 1, 1}, Le(unpacked), packed}); }

Bytes Container(DeflateStream& z) {
    const uint64_t plain = z.PlainSize();
    return Container(static_cast<uint32_t>(plain), z.Finish());
}

// The file as "slot.sav" of a save folder in the scratch folder.
bool PutInSaveFolder(const Bytes& file, const std::string& scratch) {
    KeepNoticesOffTheOutput();
    std::string folder;
    if (!platform::files::ToEnginePath(scratch, folder)) return false;
    savedata::SetSaveFolder(folder + "\\");
    auto saveData = savedata::CreateSaveData();
    return !saveData.IsNull() && saveData->Save("slot.sav", file);
}

// A gigabyte stated, a megabyte of packed bytes: the ratio passes, the size is unpacked first.
Bytes StatedGigabyte() { return Container(1'000'000'000u, Bytes(1u << 20, 0x55)); }

// A container of a few bytes followed by 300 MB of nothing: more than Pack ever writes.
Outcome LoadSparseContainer(const Bytes& file, const std::string& scratch) {
    if (!PutInSaveFolder(file, scratch)) return Outcome::kRefused;
    std::filesystem::resize_file(scratch + "/slot.sav", uint64_t{300} << 20);
    vormelvm::CSaveFileContainer container(savedata::CreateSaveData());
    std::vector<uint8_t> data;
    return container.Init() && container.Load("slot.sav", data) ? Outcome::kLoaded : Outcome::kRefused;
}

Outcome LoadContainer(const Bytes& file, const std::string& scratch) {
    if (!PutInSaveFolder(file, scratch)) return Outcome::kRefused;
    vormelvm::CSaveFileContainer container(savedata::CreateSaveData());
    std::vector<uint8_t> data;
    return container.Init() && container.Load("slot.sav", data) ? Outcome::kLoaded : Outcome::kRefused;
}

// A script-global save of `strings` empty texts in its string pool (key "", group "").
Bytes GlobalSaveWithStrings(uint32_t strings) {
    DeflateStream z;
    Bytes head = Text("");
    const uint32_t pool = static_cast<uint32_t>(head.size()) + 64 + 1;
    Bytes header =
        Cat({Le(vormelvm::CGlobalSaveTables::kMagic), Le(vormelvm::CGlobalSaveTables::kVersion), Le(64), Le(0), Le(0),
             Le(0), Le(0), Le(0), Le(pool), Le(strings), Le(0), Le(0), Le(0), Le(0), Le(0), Le(0)});
    z.Add(Cat({head, header, Text("")}));
    z.AddRepeated(Bytes{0}, strings);
    z.Add(Le(0));  // no struct types
    return Container(z);
}

// The slot.sav: 800,000,000 texts, beyond any container.
Bytes EightHundredMillionSavedStrings() { return GlobalSaveWithStrings(800'000'000); }
// Within the container's bound, but each text would be a whole string record.
Bytes HundredMillionSavedStrings() { return GlobalSaveWithStrings(100'000'000); }

// The globals loaded by the machine (system library function 9) for group "", key "", the script
// given as its compiled file.
Outcome LoadGlobals(const Bytes& file, const std::string& scratch, const std::vector<uint8_t>& script) {
    if (!PutInSaveFolder(file, scratch)) return Outcome::kRefused;
    vmtest::SMachine m;
    if (!m.vm->LoadForTest(script.data(), script.size(), false, -1)) return Outcome::kRefused;
    vormelvm::CGlobalLoader loader(m.vm->GetSaveFileContainer());
    int32_t count = 0;
    return loader.Load("", "", "slot.sav", count, m.vm->GetCodeModelRef(), m.vm->GetPageHeap()) ? Outcome::kLoaded
                                                                                                : Outcome::kRefused;
}

constexpr char kPlainScript[] =
    ".main main\n.function void main at=body\n    FunctionStart main\nbody:\n    FunctionEnd main\n";

// The plain script with the given declarations and globals added before its main function.
std::vector<uint8_t> ScriptWith(const std::vector<okbtest::TStruct>& structs,
                                const std::vector<okbtest::TGlobal>& globals) {
    const std::vector<uint8_t> plain = vmtest::Assemble(kPlainScript);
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
        .Strt(structs)
        .Glob(globals)
        .Main(0);
    return okbtest::PackOkb(body);
}

Outcome LoadGlobalsOfPlainScript(const Bytes& file, const std::string& scratch) {
    return LoadGlobals(file, scratch, ScriptWith({}, {}));
}

// A script-global save of one global "g" of type `type` with `value`, its sections given.
struct SGlobalSave {
    int32_t type = 0;
    int32_t value = 0;
    std::vector<Bytes> lists;    // A after entry 0
    std::vector<Bytes> strings;  // C
    std::vector<Bytes> arrays;   // D
    Bytes values;                // E
    uint32_t valueCount = 0;
    Bytes structTypes = Le(0);  // F
};

Bytes GlobalSave(const SGlobalSave& s) {
    Bytes body = Cat({Text(""), Bytes(64, 0), Text("")});
    const auto here = [&body] { return static_cast<uint32_t>(body.size()); };
    uint32_t sections[5][2] = {};
    sections[0][0] = here();
    sections[0][1] = 1 + static_cast<uint32_t>(s.lists.size());
    body = Cat({body, Le(0xFFFFFFFFu), Le(1), Le(0)});
    for (const Bytes& l : s.lists) body = Cat({body, l});
    sections[1][0] = here();
    sections[1][1] = 2;
    body = Cat({body, Le(static_cast<uint32_t>(s.type)), Le(static_cast<uint32_t>(s.value)), Text("g"), Le(0), Le(0),
                Text("")});
    sections[2][0] = here();
    sections[2][1] = static_cast<uint32_t>(s.strings.size());
    for (const Bytes& t : s.strings) body = Cat({body, t});
    sections[3][0] = here();
    sections[3][1] = static_cast<uint32_t>(s.arrays.size());
    for (const Bytes& a : s.arrays) body = Cat({body, a});
    sections[4][0] = here();
    sections[4][1] = s.valueCount;
    body = Cat({body, s.values, s.structTypes});
    const size_t header = 1;  // after the empty key
    const auto put = [&body](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) body[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(header, vormelvm::CGlobalSaveTables::kMagic);
    put(header + 4, vormelvm::CGlobalSaveTables::kVersion);
    put(header + 8, 64);
    for (size_t k = 0; k < 5; ++k) {
        put(header + 16 + 8 * k, sections[k][0]);
        put(header + 20 + 8 * k, sections[k][1]);
    }
    put(header + 56, here());
    DeflateStream z;
    z.Add(body);
    return Container(z);
}

// A struct of 200,000 members, saved with its members in the opposite order: each saved member
// used to be looked for among all the declared ones.
constexpr int32_t kStructMembers = 200'000;

std::vector<uint8_t> StructScript() {
    okbtest::TStruct s;
    s.name = "S";
    for (int32_t i = 0; i < kStructMembers; ++i) {
        const std::string name = FixedWidthName("a_member_named_", static_cast<uint32_t>(i));
        s.members.push_back(okbtest::TVar{name, okbtest::T(vormelvm::kTypeInt), false, 0, 0.0f, {}, name});
    }
    return ScriptWith({s}, {{"g", "g", okbtest::TN(vormelvm::kTypeStruct, 0), -1}});
}

Bytes StructMembersInReverse() {
    SGlobalSave s;
    s.type = vormelvm::kTypeStruct;
    s.value = 1;
    Bytes list = Cat({Le(0), Le(static_cast<uint32_t>(kStructMembers))});
    Bytes type = Cat({Le(1), Text("S"), Le(static_cast<uint32_t>(kStructMembers))});
    for (int32_t k = 0; k < kStructMembers; ++k) {
        Append(list, {Le(static_cast<uint32_t>(k))});
        Append(s.values, {Le(static_cast<uint32_t>(k))});
        Append(type, {Le(vormelvm::kTypeInt),
                      Text(FixedWidthName("a_member_named_", static_cast<uint32_t>(kStructMembers - 1 - k)))});
    }
    s.lists.push_back(list);
    s.valueCount = kStructMembers;
    s.structTypes = type;
    return GlobalSave(s);
}

Outcome LoadStructGlobal(const Bytes& file, const std::string& scratch) {
    return LoadGlobals(file, scratch, StructScript());
}

// One 8 MB text named by every element of a 100,000-element string array.
Bytes OneTextForEveryElement() {
    constexpr uint32_t kElements = 100'000;
    SGlobalSave s;
    s.type = vormelvm::kTypeArray;
    s.value = 0;
    s.strings.push_back(Cat({Bytes(8u << 20, 'x'), Bytes{0}}));
    Bytes record = Cat({Le(1), Le(kElements), Le(1), Le(kElements), Le(vormelvm::kTypeString)});
    record.resize(record.size() + 4 * static_cast<size_t>(kElements), 0);
    s.arrays.push_back(record);
    return GlobalSave(s);
}

Outcome LoadStringArrayGlobal(const Bytes& file, const std::string& scratch) {
    return LoadGlobals(
        file, scratch,
        ScriptWith({}, {{"g", "g", okbtest::T(vormelvm::kTypeArray, {okbtest::T(vormelvm::kTypeString)}), -1}}));
}

// A resume image whose comment count is a hundred million (all empty).
Bytes HundredMillionComments() {
    DeflateStream z;
    z.Add(Cat({Bytes{'R', 'S', 'M', 0}, Le(vormelvm::CResumeImage::kVersion), Text(""), Le(100'000'000)}));
    z.AddRepeated(Bytes{0}, 100'000'000);
    return Container(z);
}

Outcome ReadComments(const Bytes& file, const std::string& scratch) {
    if (!PutInSaveFolder(file, scratch)) return Outcome::kRefused;
    vmtest::SMachine m;
    const std::vector<uint8_t> script = ScriptWith({}, {});
    if (!m.vm->LoadForTest(script.data(), script.size(), false, -1)) return Outcome::kRefused;
    vormelvm::CResumeStore store(m.vm->GetSaveFileContainer());
    vormelvm::CResumeImage image(store, m.vm->GetCodeModelRef());
    std::vector<std::string> comments;
    return image.ReadComments("slot.sav", "", comments) ? Outcome::kLoaded : Outcome::kRefused;
}

HOSTILE_ROWS(
    Row{"savecontainer/stated-gigabyte", StatedGigabyte, LoadContainer, Row::Expect::kRefused},
    Row{"savecontainer/three-hundred-megabytes",
        [] {
            return Container(1, Bytes{0x78, 0x01});
        },
        LoadSparseContainer, Row::Expect::kRefused},
    Row{"globalsave/800-million-strings", EightHundredMillionSavedStrings, LoadGlobalsOfPlainScript,
        Row::Expect::kRefused},
    Row{"globalsave/100-million-strings", HundredMillionSavedStrings, LoadGlobalsOfPlainScript, Row::Expect::kRefused},
    Row{"globalsave/struct-members-matched-by-name", StructMembersInReverse, LoadStructGlobal, Row::Expect::kLoaded},
    Row{"globalsave/one-text-for-every-element", OneTextForEveryElement, LoadStringArrayGlobal, Row::Expect::kRefused},
    Row{"resume/100-million-comments", HundredMillionComments, ReadComments, Row::Expect::kRefused});

// ---- running a script

// The file is a script's source; it runs until the machine stops, reporting to a dialog that
// keeps nothing.
Outcome RunScript(const Bytes& file, const std::string&) {
    KeepNoticesOffTheOutput();
    vmtest::SMachine m;
    if (!m.Load(std::string(file.begin(), file.end()), vormelvm::EDispatch::kComputedGoto)) return Outcome::kRefused;
    m.vm->RunWhileRunning();
    return m.dialog.messages.empty() ? Outcome::kLoaded : Outcome::kRefused;
}

Bytes Source(const std::string& text) { return Bytes(text.begin(), text.end()); }

HOSTILE_ROWS(Row{"script/pushes-without-end",
                 [] { return Source(".main main\n.function void main\nloop:\n    Push 1\n    Jump loop\n"); },
                 RunScript, Row::Expect::kRefused});

}  // namespace
}  // namespace hostile
