// Every form the runner writes has one row here and one in docs/formats.md's table of forms, with
// its writer's source files: a writer found in the sources without a row fails the table test, so
// a new form cannot slip in without its reader and bounds named. The round-trip cases save random
// states of every size up to and past the shared bounds: a save that answers true loads into a
// fresh reader with the same state and saves again to the same bytes; past a bound the save
// answers false and writes nothing.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "adv/grenlow/advloglist.h"
#include "adv/msgskip/msgskip.h"
#include "adv/tessick/loglist.h"
#include "debug/dpanalysis/breakpoints.h"
#include "exfile/exdata.h"
#include "exfile/extext.h"
#include "exfile/exwriter.h"
#include "foundation/fileimage/fileimage.h"
#include "libraries/commonsystemdata/commonsystemdata.h"
#include "libraries/hashmap/hashmap.h"
#include "libraries/packedsave/packedsave.h"
#include "libraries/passregister/passregister.h"
#include "libraries/savedata/savedata.h"
#include "libraries/vsfile/vsfile.h"
#include "partsengine/gui/partsimage.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shell/input/mousecursor.h"
#include "shell/mainwindow/debugpluginlist.h"
#include "shell/mainwindow/screenshot.h"
#include "shell/mainwindow/windowsetting.h"
#include "sound/volume/volume.h"
#include "tests/exfile/exdump.h"
#include "tests/support/buildpaths.h"
#include "tests/support/tempdir.h"
#include "tests/vm/support/vmrun.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"
#include "vm/pages/structpage.h"
#include "vm/resume/resumeimage.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct SForm {
    const char* name;                  // the first column of the docs table
    std::vector<const char*> writers;  // source files holding its writer
};

const std::vector<SForm>& Forms() {
    static const std::vector<SForm> forms = {
        {"parts image", {"partsengine/gui/partsimage.cpp"}},
        {"resume image", {"vm/resume/resumestore.cpp", "vm/resume/savefilecontainer.cpp"}},
        {"script-global save", {"vm/resume/globalsave.cpp"}},
        {"common data", {"libraries/commonsystemdata/commonsystemdata.cpp"}},
        {"PassRegister", {"libraries/passregister/passregister.cpp"}},
        {"read marks", {"adv/msgskip/msgskip.cpp"}},
        {"VSFile", {"libraries/vsfile/vsfile.cpp"}},
        {"EX text", {"exfile/exwriter.cpp"}},
        {"EX state image", {"exfile/mainexfile.cpp"}},
        {"window setting", {"shell/mainwindow/windowsetting.cpp"}},
        {"cursor setting", {"shell/input/mousecursor.cpp"}},
        {"volume setting", {"sound/volume/volume.cpp"}},
        {"screenshot settings", {"shell/mainwindow/screenshot.cpp"}},
        {"screenshot picture", {"shell/mainwindow/screenshot.cpp", "graphengine/quabbit/spriteengine.cpp"}},
        {"debug settings", {"shell/mainwindow/debugpluginlist.cpp"}},
        {"debug breakpoints", {"debug/dpanalysis/breakpoints.cpp"}},
        {"debug log text", {"debug/plugins/dplogviewer.cpp"}},
        {"ADV log image", {"adv/grenlow/advloglist.cpp"}},
        {"log window", {"adv/tessick/loglist.cpp"}},
        {"HashMap image", {"libraries/hashmap/hashmap.cpp"}},
        {"TextFile", {"libraries/textfile/textfile.cpp"}},
        {"activity text", {"partsengine/gui/activitytable.cpp"}},
        {"3-D bone file", {"plovengine/model/bonesimulation.cpp"}},
        {"3-D light file", {"plovengine/script/lifecyclefunctions.cpp"}},
    };
    return forms;
}

fs::path Source() { return fs::u8path(testsupport::BuildPath("TAMSEL_SOURCE_DIR")); }

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A call of a file writer, a save through the save-data service, or a Save function that fills a
// script array.
const std::regex& WriterPattern() {
    static const std::regex pattern(
        R"(\b(WriteWholeFileSafely|WriteWholeFile|WriteSaveFile)\s*\(|[Ss]aveData->Save\s*\(|)"
        R"(\bbool\s+[A-Za-z:]*Save[A-Za-z]*\s*\([^)]*IVMArray\s*\*)");
    return pattern;
}

// Source files of the runner that write a form: every folder but the tests, fuzz targets,
// benchmarks, authoring tools and the writers' own implementations.
std::set<std::string> WriterFiles() {
    const std::set<std::string> skipped = {"tests", "fuzz", "bench", "tools", "platform", "cmake", "docs", "scripts"};
    const std::set<std::string> implementations = {"foundation/filesystem/filesystem.cpp",
                                                   "libraries/savedata/savedata.cpp"};
    std::set<std::string> found;
    const fs::path root = Source();
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string top = fs::relative(it->path(), root).begin()->string();
        if (it->is_directory() && (skipped.count(top) || top.rfind("build", 0) == 0 || top.front() == '.')) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || it->path().extension() != ".cpp") continue;
        const std::string rel = fs::relative(it->path(), root).generic_string();
        if (implementations.count(rel)) continue;
        if (std::regex_search(ReadText(it->path()), WriterPattern())) found.insert(rel);
    }
    return found;
}

TEST(FormsTable, EveryWriterHasARow) {
    std::set<std::string> listed;
    for (const SForm& form : Forms())
        for (const char* file : form.writers) {
            listed.insert(file);
            EXPECT_TRUE(fs::is_regular_file(Source() / file)) << form.name << ": " << file << " is gone";
        }
    const std::set<std::string> found = WriterFiles();
    ASSERT_FALSE(found.empty());
    for (const std::string& file : found)
        EXPECT_TRUE(listed.count(file)) << file << " writes a form that has no row in the forms table";
}

TEST(FormsTable, TheDocsTableHasEveryRow) {
    const std::string doc = ReadText(Source() / "docs" / "formats.md");
    const size_t start = doc.find("\n## Forms the runner writes\n");
    ASSERT_NE(start, std::string::npos);
    const size_t end = doc.find("\n## ", start + 1);
    const std::string section = doc.substr(start, end - start);
    std::set<std::string> rows;
    const std::regex row(R"(\n\| ([^|]+?) \|)");
    for (auto it = std::sregex_iterator(section.begin(), section.end(), row); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        if (name != "Form" && name != "---") rows.insert(name);
    }
    std::set<std::string> names;
    for (const SForm& form : Forms()) names.insert(form.name);
    EXPECT_EQ(rows, names);
}

// ---- Round trips

Bytes RandomBytes(std::mt19937& random, size_t size) {
    Bytes bytes(size);
    // Runs of one byte among random ones, so that packing has something to find.
    std::uniform_int_distribution<int> byte(0, 255), run(0, 3);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(run(random) == 0 ? 0 : byte(random));
    return bytes;
}

// The container of the parts image: every size up to the bound, packed and raw, reads back the
// same and packs again to the same words; one byte past it is not packed at all, so no script
// array holds an image the load always refuses.
TEST(FormsRoundTrip, PartsImageContainer) {
    std::mt19937 random(133);
    using partsengine::kMaxPartsImageBytes;
    std::vector<size_t> sizes = {1, 2, 3, 4, 5, 7, 8, 100, 4093, 65536};
    for (int i = 0; i < 20; ++i) sizes.push_back(std::uniform_int_distribution<size_t>(1, 1 << 20)(random));
    sizes.push_back(static_cast<size_t>(kMaxPartsImageBytes));
    for (const size_t size : sizes) {
        const Bytes image = RandomBytes(random, size);
        for (const bool packed : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (packed ? " packed" : " raw"));
            std::vector<int32_t> words;
            ASSERT_TRUE(partsengine::PackImageWords(image, packed, words));
            Bytes back;
            ASSERT_TRUE(partsengine::UnpackImageWords(words.data(), words.size(), back));
            // A raw image reads back with the last word's padding.
            ASSERT_GE(back.size(), image.size());
            EXPECT_TRUE(std::equal(image.begin(), image.end(), back.begin()));
            EXPECT_TRUE(std::all_of(back.begin() + static_cast<std::ptrdiff_t>(image.size()), back.end(),
                                    [](uint8_t b) { return b == 0; }));
            std::vector<int32_t> again;
            ASSERT_TRUE(partsengine::PackImageWords(
                Bytes(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(image.size())), packed, again));
            EXPECT_EQ(again, words);
        }
    }
    const Bytes past = RandomBytes(random, static_cast<size_t>(kMaxPartsImageBytes) + 1);
    for (const bool packed : {true, false}) {
        SCOPED_TRACE(packed ? "past the bound, packed" : "past the bound, raw");
        std::vector<int32_t> words = {7};
        EXPECT_FALSE(partsengine::PackImageWords(past, packed, words));
        EXPECT_TRUE(words.empty());
    }
}

// The EX text writer: floats of every magnitude (written in the source with every digit of their
// value) read back as the same value, or the document is refused.
TEST(FormsRoundTrip, EXWriterFloatsReadBackTheSame) {
    const auto parse = [](const std::string& text, exfile::CDefineDataFactory& factory) {
        std::string log;
        exfile::CEXTextAnalyser parser(&log);
        return parser.AnalyseMemory(text.data(), text.size(), factory, nullptr);
    };
    std::mt19937 random(74);
    std::string source;
    for (int i = 0; i < 300; ++i) {
        const float mantissa = 1.0f + static_cast<float>(random() % 8388608) / 8388608.0f;
        const float f = std::ldexp(mantissa, static_cast<int>(random() % 100) - 60) * (random() % 2 ? -1.0f : 1.0f);
        char digits[160];
        std::snprintf(digits, sizeof digits, "%.70f", static_cast<double>(f));
        source += "V" + std::to_string(i) + " = " + digits + "\n";
    }
    exfile::CDefineDataFactory first, second;
    ASSERT_TRUE(parse(source, first));
    std::string written;
    if (!exfile::WriteEXText(first, written)) return;
    ASSERT_TRUE(parse(written, second));
    EXPECT_EQ(exdump::Set(&first), exdump::Set(&second));
}

std::string RandomText(std::mt19937& random, size_t longest) {
    std::string text(random() % (longest + 1), 'x');
    for (char& c : text) c = static_cast<char>(1 + random() % 255);  // any byte but the NUL that ends it
    return text;
}

// Sizes from empty up to `most`, with its ends.
std::vector<size_t> Sizes(std::mt19937& random, size_t most, int count) {
    std::vector<size_t> sizes = {0, 1, 2, most};
    for (int i = 0; i < count; ++i) sizes.push_back(std::uniform_int_distribution<size_t>(0, most)(random));
    return sizes;
}

// PassRegister: random marks of every count up to the bound read back the same and build again to
// the same bytes; one past it is refused before anything is read.
TEST(FormsRoundTrip, PassRegisterMarks) {
    std::mt19937 random(1331);
    using passregister::kMaxMarks;
    std::vector<size_t> counts = Sizes(random, 3000, 30);
    counts.push_back(static_cast<size_t>(kMaxMarks));
    counts.push_back(static_cast<size_t>(kMaxMarks) + 1);
    for (const size_t count : counts) {
        SCOPED_TRACE(count);
        std::set<int32_t> ints;
        std::set<std::string> strings;
        const size_t wanted = random() % (count + 1);
        while (ints.size() < wanted) ints.insert(static_cast<int32_t>(random()));
        while (ints.size() + strings.size() < count)
            strings.insert(count > 10000 ? std::to_string(strings.size()) : RandomText(random, 40));
        const Bytes image = passregister::BuildSets(ints, strings);
        std::set<int32_t> backInts = {1};
        std::set<std::string> backStrings = {"old"};
        if (count > static_cast<size_t>(kMaxMarks)) {
            EXPECT_FALSE(passregister::ParseSets(image, backInts, backStrings));
            continue;
        }
        ASSERT_TRUE(passregister::ParseSets(image, backInts, backStrings));
        EXPECT_TRUE(backInts == ints);
        EXPECT_TRUE(backStrings == strings);
        EXPECT_TRUE(passregister::BuildSets(backInts, backStrings) == image);
    }
}

// The HashMap image: random tables (empty slots among maps, keys of any byte) read back map for map
// and save again to the same elements; a table past the objects a load takes is not saved.
TEST(FormsRoundTrip, HashMapTables) {
    std::mt19937 random(1332);
    for (const size_t maps : Sizes(random, 40, 26)) {
        SCOPED_TRACE(maps);
        hashmap::CHashMapTable table;
        std::vector<int32_t> handles;
        for (size_t m = 0; m < maps; ++m) {
            handles.push_back(table.Create());
            hashmap::CMap* map = table.Find(handles.back());
            ASSERT_NE(map, nullptr);
            for (size_t n = random() % (m % 7 == 0 ? 2000 : 30); n > 0; --n)
                map->Insert(RandomText(random, 24), static_cast<int32_t>(random()));
        }
        for (const int32_t handle : handles)
            if (random() % 5 == 0) table.Release(handle);
        std::vector<int32_t> elements;
        ASSERT_TRUE(table.SaveToElements(elements));
        hashmap::CHashMapTable back;
        back.Create();
        ASSERT_TRUE(back.LoadFromElements(elements.data(), elements.size()));
        ASSERT_EQ(back.GetSlotCount(), table.GetSlotCount());
        for (int32_t slot = 0; slot < table.GetSlotCount(); ++slot) {
            const hashmap::CMap* a = table.Find(slot);
            const hashmap::CMap* b = back.Find(slot);
            ASSERT_EQ(a == nullptr, b == nullptr) << slot;
            if (a) EXPECT_TRUE(*a == *b) << slot;
        }
        std::vector<int32_t> again;
        ASSERT_TRUE(back.SaveToElements(again));
        EXPECT_EQ(again, elements);
    }
    hashmap::CHashMapTable full;
    hashmap::CMap* map = full.Find(full.Create());
    ASSERT_NE(map, nullptr);
    for (int64_t i = 0; full.CountObjects() <= hashmap::kMaxTableObjects; ++i) map->Insert(std::to_string(i), 0);
    std::vector<int32_t> elements = {7};
    EXPECT_FALSE(full.SaveToElements(elements));
}

// The small settings files: every state the program holds reads back the same from what it wrote,
// and writes again to the same bytes.
TEST(FormsRoundTrip, WindowAndCursorSettings) {
    std::mt19937 random(1333);
    const auto flag = [&] { return random() % 2 == 0; };
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        mainwindow::CWindowSetting window;
        window.keepDisplayMode = flag(), window.minimizeOnDeactivate = flag(), window.confirmReturnToTitle = flag();
        window.confirmQuit = flag(), window.savedFullScreen = flag(), window.resizable = flag();
        window.filterMode = static_cast<int32_t>(random() % 3);
        window.x = static_cast<int32_t>(random()), window.y = static_cast<int32_t>(random());
        window.width = static_cast<int32_t>(random() % 10000), window.height = static_cast<int32_t>(random() % 10000);
        window.scale =
            mainwindow::CWindowSetting::ClampScale(std::uniform_real_distribution<float>(0.0f, 1.2f)(random));
        const Bytes bytes = window.Serialize();
        mainwindow::CWindowSetting back;
        ASSERT_TRUE(back.Parse(bytes));
        EXPECT_EQ(back.Serialize(), bytes);
        EXPECT_EQ(back.x, window.x);
        EXPECT_EQ(back.width, window.width);
        EXPECT_EQ(std::bit_cast<uint32_t>(back.scale), std::bit_cast<uint32_t>(window.scale));
        EXPECT_EQ(back.confirmQuit, window.confirmQuit);

        const suvo::SMouseCursorOptions cursor{flag(), flag(), flag()};
        const Bytes cursorBytes = suvo::SerializeMouseCursorSetting(cursor);
        suvo::SMouseCursorOptions cursorBack{!cursor.hideWhenIdle, !cursor.hideOnInput, !cursor.hideOnScriptInput};
        ASSERT_TRUE(suvo::ParseMouseCursorSetting(cursorBytes, cursorBack));
        EXPECT_EQ(cursorBack.hideWhenIdle, cursor.hideWhenIdle);
        EXPECT_EQ(cursorBack.hideOnInput, cursor.hideOnInput);
        EXPECT_EQ(cursorBack.hideOnScriptInput, cursor.hideOnScriptInput);
        EXPECT_EQ(suvo::SerializeMouseCursorSetting(cursorBack), cursorBytes);
    }
}

// The volume file: random volumes and mutes of every group count up to the most groups read back
// the same and write again to the same bytes.
TEST(FormsRoundTrip, VolumeSettings) {
    std::mt19937 random(1334);
    for (const size_t groups : Sizes(random, fenno::kMaxGroups, 20)) {
        SCOPED_TRACE(groups);
        fenno::CSoundVolumeManager volumes, back;
        volumes.SetGroupCount(static_cast<int32_t>(groups));
        back.SetGroupCount(static_cast<int32_t>(groups));
        for (int32_t g = 0; g < static_cast<int32_t>(groups); ++g) {
            volumes.SetVolume(g, static_cast<int32_t>(random() % 101));
            volumes.SetMute(g, random() % 2 == 0);
        }
        const Bytes image = volumes.MakeImage();
        ASSERT_TRUE(back.ParseImage(image.data(), image.size()));
        for (int32_t g = 0; g < static_cast<int32_t>(groups); ++g) {
            EXPECT_EQ(back.GetVolume(g), volumes.GetVolume(g)) << g;
            EXPECT_EQ(back.GetMute(g), volumes.GetMute(g)) << g;
        }
        EXPECT_EQ(back.MakeImage(), image);
    }
}

// The ADV log image: random runs of the script's operations, up to and past the entries a list
// keeps, give an image a fresh list loads whole and makes again byte for byte.
TEST(FormsRoundTrip, ADVLogImages) {
    std::mt19937 random(1335);
    for (const size_t steps : Sizes(random, 6000, 30)) {
        SCOPED_TRACE(steps);
        grenlow::CADVLogList log;
        for (size_t i = 0; i < steps; ++i) {
            switch (random() % 6) {
            case 0: log.AddText(RandomText(random, 30), RandomText(random, 4)); break;
            case 1: log.NewLine(); break;
            case 2:
            case 3: log.NextEntry(); break;
            case 4: log.AddPair(RandomText(random, 10), RandomText(random, 10)); break;
            default: log.AddText(RandomText(random, 3), ""); break;
            }
        }
        const Bytes image = log.MakeImage();
        grenlow::CADVLogList back;
        back.AddText("before", "k");
        ASSERT_TRUE(back.LoadFromImage(image.data(), image.size()));
        EXPECT_EQ(back.MakeImage(), image);
        ASSERT_EQ(back.GetEntryCount(), log.GetEntryCount());
        for (int32_t e = 1; e <= log.GetEntryCount(); ++e) {
            ASSERT_EQ(back.GetLineCount(e), log.GetLineCount(e)) << e;
            for (int32_t l = 0; l < log.GetLineCount(e); ++l) EXPECT_EQ(back.GetLine(e, l), log.GetLine(e, l));
            ASSERT_EQ(back.GetPairCount(e), log.GetPairCount(e)) << e;
        }
    }
}

// Debug breakpoints, one line a field: every point the file takes reads back the same; a name that
// holds a line end, or a point past the most a file holds, is not taken, so it cannot shift the
// fields of the points after it or be dropped by the next load.
class FormsBreakpoints : public testsupport::TempDirTest {
protected:
    FormsBreakpoints() : TempDirTest("forms") {}
};

TEST_F(FormsBreakpoints, EveryPointTakenReadsBack) {
    std::mt19937 random(7);
    const std::string path = E(N("BreakPointFile.txt"));
    dpanalysis::CBreakPointFile file(path);
    const std::string letters = "abc\\.\r x\xE3\x81";
    std::uniform_int_distribution<size_t> letter(0, letters.size() - 1), length(0, 12);
    std::uniform_int_distribution<int32_t> line(-3, 1 << 30);
    for (int i = 0; i < 300; ++i) {
        std::string name;
        for (size_t n = length(random); n > 0; --n) name.push_back(letters[letter(random)]);
        file.Add(name, line(random));
    }
    EXPECT_FALSE(file.Add("two\nlines", 1));
    EXPECT_FALSE(file.Add("cr lf\r\n", 1));
    dpanalysis::CBreakPointFile back(path);
    back.Load();
    ASSERT_EQ(back.Points().size(), file.Points().size());
    for (size_t i = 0; i < back.Points().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.Points()[i].fileName, file.Points()[i].fileName);
        EXPECT_EQ(back.Points()[i].line, file.Points()[i].line);
        EXPECT_EQ(back.Points()[i].enabled, file.Points()[i].enabled);
    }
}

TEST_F(FormsBreakpoints, AFullFileTakesNoMorePoints) {
    const std::string path = E(N("BreakPointFile.txt"));
    dpanalysis::CBreakPointFile file(path);
    // Filled through the parser: one save at the end, not one per point.
    std::string text;
    for (size_t i = 0; i < dpanalysis::CBreakPointFile::kMaxPoints; ++i)
        text += "f\r\n" + std::to_string(i + 1) + "\r\n1\r\n\r\n0\r\n";
    file.Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    ASSERT_EQ(file.Points().size(), dpanalysis::CBreakPointFile::kMaxPoints);
    file.Save();
    EXPECT_FALSE(file.Add("one more", 1));
    dpanalysis::CBreakPointFile back(path);
    back.Load();
    EXPECT_EQ(back.Points().size(), dpanalysis::CBreakPointFile::kMaxPoints);
}

// ---- Refused store files

// A common data file the load refuses changes nothing the store held, is told once (a second load
// of it says nothing more), and the first save keeps it as its ".bak" before writing what the
// store holds, which loads again.
class FormsRefusedStore : public testsupport::TempDirTest {
protected:
    FormsRefusedStore() : TempDirTest("forms") {}
    void SetUp() override {
        std::string folder;
        ASSERT_TRUE(platform::files::ToEnginePath(root_.string(), folder));
        savedata::SetSaveFolder(folder + "\\");
        platform::SetConsoleCapture(&notices);
    }
    void TearDown() override {
        platform::SetConsoleCapture(nullptr);
        commonsystemdata::ReleaseCommonSystemData();
        savedata::SetSaveFolder("");
    }
    static size_t Count(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
    std::string notices;
};

// VSFile: random values of every kind, files from empty up to the 64 MiB bound; what a close wrote
// reads back value for value and writes again to the same bytes, and a value past the bound is
// refused and adds nothing.
TEST_F(FormsRefusedStore, VSFileValuesReadBackUpToTheBound) {
    using Value = std::variant<bool, int32_t, float, std::string>;
    std::mt19937 random(1330);
    const auto write = [](vsfile::CVSFile& file, const Value& v) {
        if (const bool* b = std::get_if<bool>(&v)) return file.WriteBool(*b ? 1 : 0);
        if (const int32_t* i = std::get_if<int32_t>(&v)) return file.WriteInt(*i);
        if (const float* f = std::get_if<float>(&v)) return file.WriteFloat(*f);
        return file.WriteString(std::get<std::string>(v));
    };
    const auto readBack = [](vsfile::CVSFile& file, const Value& v) {
        if (const bool* b = std::get_if<bool>(&v)) {
            int32_t got = -1;
            return file.ReadBool(got) && got == (*b ? 1 : 0);
        }
        if (const int32_t* i = std::get_if<int32_t>(&v)) {
            int32_t got = 0;
            return file.ReadInt(got) && got == *i;
        }
        if (const float* f = std::get_if<float>(&v)) {
            float got = 0;
            return file.ReadFloat(got) && std::bit_cast<uint32_t>(got) == std::bit_cast<uint32_t>(*f);
        }
        std::string got;
        return file.ReadString(got) && got == std::get<std::string>(v);
    };
    const auto randomValue = [&](size_t longest) -> Value {
        switch (random() % 4) {
        case 0: return random() % 2 == 0;
        case 1: return static_cast<int32_t>(random());
        case 2: return std::bit_cast<float>(static_cast<uint32_t>(random()));
        default: {
            std::string text(random() % (longest + 1), 'x');
            for (char& c : text) c = static_cast<char>(1 + random() % 255);
            return text;
        }
        }
    };
    std::vector<std::vector<Value>> files;
    for (size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{17}, size_t{500}}) {
        std::vector<Value> values;
        for (size_t i = 0; i < count; ++i) values.push_back(randomValue(count < 100 ? 70000 : 300));
        files.push_back(std::move(values));
    }
    // Up to the bound: texts of 4 MiB until one does not fit.
    files.emplace_back();
    for (int i = 0; i < 20; ++i) files.back().push_back(std::string(4u << 20, static_cast<char>('a' + i)));
    for (size_t n = 0; n < files.size(); ++n) {
        SCOPED_TRACE(n);
        vsfile::CVSFile file;
        ASSERT_TRUE(file.OpenForWrite("values.vs"));
        std::vector<Value> written;
        bool refused = false;
        for (const Value& v : files[n]) {
            if (write(file, v)) {
                ASSERT_FALSE(refused) << "a value was taken after one was refused";
                written.push_back(v);
            } else {
                refused = true;
            }
        }
        EXPECT_EQ(refused, n + 1 == files.size()) << "only the last file passes the bound";
        ASSERT_TRUE(file.Close());
        const std::string bytes = ReadText(N("values.vs"));
        EXPECT_LE(bytes.size(), vsfile::kMaxFileBytes);
        ASSERT_TRUE(file.OpenForRead("values.vs"));
        for (size_t i = 0; i < written.size(); ++i) ASSERT_TRUE(readBack(file, written[i])) << i;
        int32_t more = 0;
        EXPECT_FALSE(file.ReadInt(more));
        ASSERT_TRUE(file.Close());
        ASSERT_TRUE(file.OpenForWrite("again.vs"));
        for (const Value& v : written) ASSERT_TRUE(write(file, v));
        ASSERT_TRUE(file.Close());
        EXPECT_TRUE(ReadText(N("again.vs")) == bytes);
    }
}

// The log window's placement: every rectangle the file is written with reads back the same; one
// whose right or bottom edge lies past the int32 range, which every load refused, is not written.
TEST_F(FormsRefusedStore, LogWindowPlacementsReadBackOrAreNotWritten) {
    constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
    const std::string folder = savedata::GetSaveFolder();
    const std::string file = tessick::kLogWindowPlacementFile;
    std::mt19937 random(24);
    std::vector<std::pair<tessick::SLogWindowPlacement, bool>> cases = {
        {{kMax - 100, 0, 100, 10}, true},  {{0, kMax - 10, 5, 10}, true}, {{kMin, kMin, -5, kMax}, true},
        {{kMax - 100, 0, 101, 10}, false}, {{0, kMax, 1, 1}, false},      {{kMax, kMax, kMax, kMax}, false},
        {{1, 1, kMax, 0}, false},
    };
    for (int i = 0; i < 40; ++i) {
        const tessick::SLogWindowPlacement p{static_cast<int32_t>(random()), static_cast<int32_t>(random()),
                                             static_cast<int32_t>(random()), static_cast<int32_t>(random())};
        cases.push_back({p, int64_t{p.x} + p.width <= kMax && int64_t{p.y} + p.height <= kMax});
    }
    for (const auto& [placement, fits] : cases) {
        SCOPED_TRACE(std::to_string(placement.x) + " " + std::to_string(placement.y) + " " +
                     std::to_string(placement.width) + " " + std::to_string(placement.height));
        std::filesystem::remove(N(file));
        std::string trace;
        platform::SetDebuggerCapture(&trace);
        EXPECT_EQ(tessick::SaveLogWindowPlacement(folder, placement), fits);
        platform::SetDebuggerCapture(nullptr);
        if (!fits) {
            EXPECT_FALSE(std::filesystem::exists(N(file)));
            EXPECT_NE(trace.find("past the int32 range"), std::string::npos) << trace;
            continue;
        }
        const std::string bytes = ReadText(N(file));
        tessick::SLogWindowPlacement back{1, 2, 3, 4};
        ASSERT_TRUE(tessick::LoadLogWindowPlacement(folder, back));
        EXPECT_EQ(back.x, placement.x);
        EXPECT_EQ(back.y, placement.y);
        EXPECT_EQ(back.width, placement.width);
        EXPECT_EQ(back.height, placement.height);
        ASSERT_TRUE(tessick::SaveLogWindowPlacement(folder, back));
        EXPECT_TRUE(ReadText(N(file)) == bytes);
    }
}

TEST_F(FormsRefusedStore, CommonDataKeepsWhatItRefuses) {
    using namespace commonsystemdata;
    const auto packed = [](const fileimage::CFileImageMaker& data) {
        Bytes image;
        EXPECT_TRUE(packedsave::Pack("CSD", data.GetData(), image));
        return image;
    };
    fileimage::CFileImageMaker good;
    good.WriteInt32(2), good.WriteString("a"), good.WriteInt32(kTypeInt), good.WriteInt32(1);
    good.WriteString("b"), good.WriteInt32(kTypeString), good.WriteString("text");
    Bytes later = packed(good);
    later[4] = 1;  // the version after the tag
    fileimage::CFileImageMaker unknown;
    unknown.WriteInt32(2), unknown.WriteString("a"), unknown.WriteInt32(kTypeInt), unknown.WriteInt32(1);
    unknown.WriteString("new kind"), unknown.WriteInt32(5), unknown.WriteInt32(0);
    fileimage::CFileImageMaker many;
    many.WriteInt32(kMaxEntries + 1), many.WriteString("a"), many.WriteInt32(kTypeInt), many.WriteInt32(1);
    const Bytes whole = packed(good);
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"a later build's version", later},
        {"an entry of a type this build does not know", packed(unknown)},
        {"more entries than a store holds", packed(many)},
        {"a cut file", Bytes(whole.begin(), whole.end() - 5)},
    };
    // The capture holds the notice as shown, in UTF-8.
    const std::string told =
        "セーブファイル【 CommonSystemData.sav 】\nの読み込みに失敗しました\nこのファイルは次の保存の前に【 "
        "CommonSystemData.sav.bak 】として残します";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        savedata::SetSaveFolder(savedata::GetSaveFolder());  // forgets the last case's refusal
        std::filesystem::remove(N(std::string(kFileName) + ".bak"));
        {
            std::ofstream out(N(kFileName), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
        }
        ASSERT_TRUE(CreateCommonSystemData());
        CCommonSystemData& store = *GetCommonSystemData();
        ASSERT_TRUE(store.SetInt("earlier", 5));
        notices.clear();
        EXPECT_FALSE(store.Load());
        EXPECT_FALSE(store.Load());
        EXPECT_EQ(Count(notices, told), 1u) << notices;
        int32_t value = 0;
        EXPECT_TRUE(store.GetInt("earlier", value) && value == 5);
        EXPECT_EQ(store.GetTable().size(), 1u);
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(ReadText(N(std::string(kFileName) + ".bak")), std::string(c.file.begin(), c.file.end()));
        ASSERT_TRUE(CreateCommonSystemData());
        ASSERT_TRUE(GetCommonSystemData()->Load());
        EXPECT_TRUE(GetCommonSystemData()->GetInt("earlier", value) && value == 5);
    }
}

// Read marks: random flags, marks and carried text of every size read back the same into a fresh
// store of the same messages and make the same image; a name past the text bound is not taken,
// so the store still saves an image that loads.
TEST_F(FormsRefusedStore, ReadMarksReadBack) {
    std::mt19937 random(1336);
    for (const size_t marks : Sizes(random, 5000, 20)) {
        SCOPED_TRACE(marks);
        const int32_t messages = static_cast<int32_t>(random() % 3000);
        msgskip::CMsgSkip store;
        ASSERT_TRUE(store.Init(messages, "a_"));
        for (int32_t n = 0; n < messages; ++n)
            if (random() % 3 == 0) store.SetRead(n);
        for (size_t m = 0; m < marks; ++m)
            store.RecordMark(RandomText(random, 30), static_cast<int32_t>(random()), static_cast<int32_t>(random()));
        if (marks == 2) {
            store.RecordMark(std::string(msgskip::kMaxTextBytes, 'x'), 1, 1);
            EXPECT_FALSE(store.HasMark(std::string(msgskip::kMaxTextBytes, 'x'), 1, 1));
        }
        const Bytes image = store.MakeImage();
        msgskip::CMsgSkip back;
        ASSERT_TRUE(back.Init(messages, "b_"));
        ASSERT_TRUE(back.ReadImage(image.data(), image.size()));
        EXPECT_TRUE(back.GetReadFlags() == store.GetReadFlags());
        EXPECT_TRUE(back.GetMarks().size() == store.GetMarks().size());
        for (const auto& [name, mark] : store.GetMarks()) EXPECT_TRUE(back.HasMark(name, mark.stamp, mark.mark));
        EXPECT_EQ(back.GetCarriedText(), store.GetCarriedText());
        EXPECT_TRUE(back.MakeImage() == image);
    }
}

// The screenshot and debug settings: random folders, types and shown tools of every size read
// back the same from the save folder; past what a load reads (a settings file's bytes, a type
// that is neither BMP nor JPEG) the save answers false, writes nothing and says why.
TEST_F(FormsRefusedStore, ScreenshotAndDebugSettings) {
    std::mt19937 random(1337);
    const auto traced = [](const std::function<bool()>& save, std::string& trace) {
        platform::SetDebuggerCapture(&trace);
        const bool saved = save();
        platform::SetDebuggerCapture(nullptr);
        return saved;
    };
    const size_t most = savedata::kMaxSettingFileBytes;
    std::vector<size_t> lengths = Sizes(random, most - 9, 12);  // the tag, version and NUL take 9
    lengths.push_back(most - 8);
    for (const size_t length : lengths) {
        SCOPED_TRACE(length);
        std::filesystem::remove(N(mainwindow::CScreenshotFolderPath::kFileName));
        mainwindow::CScreenshotFolderPath path;
        path.folder = RandomText(random, 0) + std::string(length, 'f');
        for (char& c : path.folder) c = static_cast<char>(1 + random() % 255);
        std::string trace;
        const bool fits = length + 9 <= most;
        EXPECT_EQ(traced([&] { return path.Save(); }, trace), fits);
        if (!fits) {
            EXPECT_FALSE(std::filesystem::exists(N(mainwindow::CScreenshotFolderPath::kFileName)));
            EXPECT_NE(trace.find("more than a settings file holds"), std::string::npos) << trace;
            continue;
        }
        mainwindow::CScreenshotFolderPath back;
        ASSERT_TRUE(back.Load());
        EXPECT_EQ(back.folder, path.folder);
    }
    for (const int32_t type : {0, 1, 2, -1, static_cast<int32_t>(random())}) {
        SCOPED_TRACE(type);
        std::filesystem::remove(N(mainwindow::screenshot::kSaveTypeFileName));
        std::string trace;
        const bool known = type == 0 || type == 1;
        EXPECT_EQ(traced([&] { return mainwindow::screenshot::SaveSaveType(type); }, trace), known);
        EXPECT_EQ(std::filesystem::exists(N(mainwindow::screenshot::kSaveTypeFileName)), known);
        if (known)
            EXPECT_EQ(mainwindow::screenshot::LoadSaveType(), type);
        else
            EXPECT_NE(trace.find("neither BMP nor JPEG"), std::string::npos) << trace;
    }
    std::vector<size_t> counts = Sizes(random, (most - 12) / 4, 12);
    counts.push_back((most - 12) / 4 + 1);
    for (const size_t count : counts) {
        SCOPED_TRACE(count);
        std::filesystem::remove(N(mainwindow::CShowDPSetting::kFileName));
        std::vector<int32_t> shown(count);
        for (int32_t& index : shown) index = static_cast<int32_t>(random() % 64);
        mainwindow::CShowDPSetting setting;
        setting.SetShownPlugins(shown);
        std::string trace;
        const bool fits = 12 + 4 * count <= most;
        EXPECT_EQ(traced([&] { return setting.Save(); }, trace), fits);
        if (!fits) {
            EXPECT_FALSE(std::filesystem::exists(N(mainwindow::CShowDPSetting::kFileName)));
            EXPECT_NE(trace.find("more than a settings file holds"), std::string::npos) << trace;
            continue;
        }
        mainwindow::CShowDPSetting back;
        ASSERT_TRUE(back.Load());
        EXPECT_EQ(back.GetShownPlugins(), shown);
    }
}

// The common data: random tables of every kind and size read back into a fresh store entry for
// entry and build again to the same bytes; a table past what the file packs is not written over
// the last file, and the player is told.
TEST_F(FormsRefusedStore, CommonDataTablesReadBack) {
    using namespace commonsystemdata;
    std::mt19937 random(1338);
    for (const size_t entries : Sizes(random, 4000, 20)) {
        SCOPED_TRACE(entries);
        ASSERT_TRUE(CreateCommonSystemData());
        CCommonSystemData& store = *GetCommonSystemData();
        for (size_t e = 0; e < entries; ++e) {
            const std::string name = RandomText(random, 12);
            switch (random() % 4) {
            case 0: store.SetInt(name, static_cast<int32_t>(random())); break;
            case 1: store.SetFloat(name, std::bit_cast<float>(static_cast<uint32_t>(random()))); break;
            case 2: store.SetString(name, RandomText(random, e % 500 == 0 ? 70000 : 20)); break;
            default: store.SetBool(name, random() % 2 == 0); break;
            }
        }
        ASSERT_TRUE(store.Save());
        const std::string bytes = ReadText(N(kFileName));
        const Bytes saved = BuildEntries(store.GetTable());
        const size_t size = store.GetTable().size();
        ASSERT_TRUE(CreateCommonSystemData());  // a fresh store in place of the one written
        ASSERT_TRUE(GetCommonSystemData()->Load());
        const auto& back = GetCommonSystemData()->GetTable();
        ASSERT_EQ(back.size(), size);
        EXPECT_TRUE(BuildEntries(back) == saved);
        ASSERT_TRUE(GetCommonSystemData()->Save());
        EXPECT_TRUE(ReadText(N(kFileName)) == bytes);
    }
    const std::string before = ReadText(N(kFileName));
    ASSERT_TRUE(CreateCommonSystemData());
    ASSERT_TRUE(GetCommonSystemData()->SetString("long", std::string(packedsave::kMaxUnpackedBytes, 't')));
    notices.clear();
    EXPECT_FALSE(GetCommonSystemData()->Save());
    EXPECT_FALSE(notices.empty());
    EXPECT_TRUE(ReadText(N(kFileName)) == before);
}

// ---- Resume images

// Globals of every page-holding kind, for random heaps.
constexpr const char* kResumeScript =
    ".main main\n.struct P\n    .member int x\n    .member string t\n"
    ".global string s\n.global array<string> texts\n.global array<int> numbers\n.global P p\n"
    ".global array<P> ps\n.global array<array<int>> grid\n"
    ".function void main at=body\n    FunctionStart main\nbody:\n    FunctionEnd main\n";

// A value of the type spelt out, pages followed: a fresh machine must show the same.
std::string DescribeValue(vormelvm::CPageHeap& heap, int32_t word, const vormelvm::CObjType& type, int depth = 0) {
    using namespace vormelvm;
    if (depth > 8) return "...";
    switch (type.GetCode()) {
    case kTypeString: {
        CStringPage* text = heap.GetStringPage(word);
        return text ? "\"" + std::string(text->GetText()) + "\"" : "<" + std::to_string(word) + ">";
    }
    case kTypeStruct: {
        CStructPage* page = heap.GetStructPage(word);
        if (!page || !page->GetDeclaration()) return "<" + std::to_string(word) + ">";
        std::string out = "{";
        for (size_t m = 0; m < page->GetDeclaration()->members.size(); ++m) {
            int32_t member = -1;
            page->GetWord(static_cast<int32_t>(m), member);
            out += DescribeValue(heap, member, page->GetDeclaration()->members[m].type, depth + 1) + ",";
        }
        return out + "}";
    }
    case kTypeArray: {
        CArrayPage* array = heap.GetArrayPage(word);
        if (!array) return "<" + std::to_string(word) + ">";
        std::string out = "[";
        for (int32_t i = 0; i < array->GetCount(); ++i)
            out += DescribeValue(heap, array->ElementWords(i)[0], type.FirstSubType(), depth + 1) + ",";
        return out + "]";
    }
    default: return std::to_string(word);
    }
}

std::string DescribeGlobals(vormelvm::CPellamVM& vm) {
    vormelvm::CPageHeap& heap = vm.GetPageHeap();
    std::string out;
    const auto& globals = vm.GetCodeModelRef().GetGlobals();
    for (size_t g = 0; g < globals.size(); ++g) {
        int32_t word = -1;
        heap.ReadPageWord(heap.GetGlobalPageNumber(), static_cast<int32_t>(g), word);
        out += globals[g].name + "=" + DescribeValue(heap, word, globals[g].type) + " ";
    }
    return out;
}

// Random heaps with pages released among them: numbers left empty by values dropped and arrays
// shrunk, and now and then a slot still naming a page a call released (gone, or its number taken
// by a page of another kind). A save that answers true loads into a fresh machine with the same
// globals and saves again to the same bytes; a heap its own load would refuse is not saved, and
// the file keeps the image saved before.
TEST_F(FormsRefusedStore, ResumeImagesOfHeapsWithReleasedPages) {
    using namespace vormelvm;
    std::mt19937 random(1339);
    int refused = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        const std::string before = ReadText(N("slot.sav"));
        std::string described;
        bool dangling = false;
        {
            vmtest::SMachine writer;
            ASSERT_TRUE(writer.Load(kResumeScript, EDispatch::kSwitch));
            CPageHeap& heap = writer.vm->GetPageHeap();
            const int32_t g = heap.GetGlobalPageNumber();
            const auto set = [&](int32_t index, int32_t page) { ASSERT_TRUE(heap.WritePageWord(g, index, page)); };
            const auto global = [&](int32_t index) {
                int32_t word = -1;
                heap.ReadPageWord(g, index, word);
                return word;
            };
            const auto array = [&](int32_t index, const CObjType& element) {
                const int32_t page = heap.NewArrayPage(element);
                set(index, page);
                return heap.GetArrayPage(page);
            };
            // Pages made and dropped before the values: numbers left empty below the live ones.
            std::vector<int32_t> scratch;
            for (int i = random() % 40; i > 0; --i)
                scratch.push_back(heap.NewStringPage(RandomText(random, 20).c_str()));
            set(0, heap.NewStringPage(RandomText(random, 200).c_str()));
            CArrayPage* texts = array(1, CObjType(kTypeString));
            ASSERT_TRUE(texts->Alloc(static_cast<int32_t>(random() % 60)));
            for (int32_t i = 0; i < texts->GetCount(); ++i) texts->SetString(i, RandomText(random, 30).c_str());
            CArrayPage* numbers = array(2, CObjType(kTypeInt));
            ASSERT_TRUE(numbers->Alloc(static_cast<int32_t>(random() % 100)));
            for (int32_t i = 0; i < numbers->GetCount(); ++i)
                numbers->ElementWords(i)[0] = static_cast<int32_t>(random());
            set(3, heap.NewStructPage(0, false));
            heap.GetStructPage(global(3))->SetWord(0, static_cast<int32_t>(random()));
            heap.GetStructPage(global(3))->SetString(1, RandomText(random, 40).c_str());
            CArrayPage* ps = array(4, CObjType(kTypeStruct, 0));
            ASSERT_TRUE(ps->Alloc(static_cast<int32_t>(random() % 8)));
            CArrayPage* grid = array(5, CObjType(kTypeArray, -1, {CObjType(kTypeInt)}));
            ASSERT_TRUE(grid->Alloc(static_cast<int32_t>(random() % 6)));
            for (int32_t i = 0; i < grid->GetCount(); ++i)
                ASSERT_TRUE(heap.GetArrayPage(grid->ElementWords(i)[0])->Alloc(static_cast<int32_t>(random() % 20)));
            for (const int32_t page : scratch)
                if (random() % 3 != 0) ASSERT_TRUE(heap.ReleasePage(page));
            // Values dropped the ordinary way: shrunk arrays release their elements' pages.
            if (texts->GetCount() > 2 && random() % 2) ASSERT_TRUE(texts->Alloc(texts->GetCount() / 2));
            if (random() % 3 == 0) ASSERT_TRUE(ps->Free());
            // A page released under a slot that still names it.
            if (round % 3 == 2) {
                dangling = true;
                const bool element = texts->GetCount() > 0 && random() % 2;
                const int32_t page = element ? texts->ElementWords(0)[0] : global(0);
                ASSERT_TRUE(heap.ReleasePage(page));
                if (random() % 2) heap.NewArrayPage(CObjType(kTypeFloat));  // takes the number
            }
            described = DescribeGlobals(*writer.vm);
            const bool saved = CResumeImage(writer.vm->GetResumeStore(), writer.vm->GetCodeModelRef())
                                   .Write("slot.sav", *writer.vm, "key");
            EXPECT_EQ(saved, !dangling);
        }
        if (dangling) {
            ++refused;
            EXPECT_TRUE(ReadText(N("slot.sav")) == before) << "a refused save changed the file";
            continue;
        }
        const std::string written = ReadText(N("slot.sav"));
        vmtest::SMachine reader;
        ASSERT_TRUE(reader.Load(kResumeScript, EDispatch::kSwitch));
        SResumeReadResult result;
        CResumeImage image(reader.vm->GetResumeStore(), reader.vm->GetCodeModelRef());
        ASSERT_TRUE(image.Read("slot.sav", *reader.vm, "key", result)) << result.message;
        EXPECT_EQ(DescribeGlobals(*reader.vm), described);
        ASSERT_TRUE(image.Write("again.sav", *reader.vm, "key"));
        EXPECT_TRUE(ReadText(N("again.sav")) == written) << "the reloaded machine saved other bytes";
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
