/*
 * Finds sounds by name in the sound archives and, in debug mode, in two folder trees, and supplies
 * their bytes, group, loop points and length. SetUp opens the archives, reads the "timemap_"
 * tables into m_info and indexes the debug folders; Clear must run before an opened set can be set
 * up again. Lookups go through the first debug folder, then the archive or its tables, then the
 * last debug folder. Loop points of debug files come from the files themselves: a RIFF "smpl"
 * chunk if there is one, otherwise the whole length in frames.
 */
#include "sound/data/soundfiles.h"

#include <cstring>
#include <functional>
#include <new>

#include "archive/zpkfactory.h"
#include "exfile/exloader.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/common/values.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/usernotice.h"
#include "platform/files.h"
#include "sound/data/sounddata.h"
#include "sound/data/sounddataogg.h"
#include "sound/data/waveformat.h"

namespace fenno {
namespace {

// Reads `n` bytes at an absolute position; false when they are not all there.
using ReadAtFn = std::function<bool(uint64_t position, void* out, uint32_t n)>;

// Built from single bytes, so the byte order of the machine does not matter. A failed read leaves
// the value as it was.
bool ReadU32(const ReadAtFn& read, uint64_t at, uint32_t& value) {
    uint8_t b[4];
    if (!read(at, b, 4)) return false;
    value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
            static_cast<uint32_t>(b[3]) << 24;
    return true;
}

bool ReadU16(const ReadAtFn& read, uint64_t at, uint32_t& value) {
    uint8_t b[2];
    if (!read(at, b, 2)) return false;
    value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8;
    return true;
}

// Chunk ids have no terminating zero, so exactly four bytes are compared.
bool IdIs(const char* id, const char* want) { return std::memcmp(id, want, 4) == 0; }

// The sampler chunk's first loop: start and end lie 44 and 48 bytes into its body.
constexpr uint32_t kSmplLoopStart = 44;
// Reaches to the end of the loop's second value: 44 + 4 + 4.
constexpr uint32_t kSmplMinSize = 52;

// A "smpl" chunk with room for a loop decides the result and ends the walk. Without one, the loop
// spans the whole sound, counted from "fmt " and "data". If neither works out, the outputs keep
// what the caller put there, which is 0 and 0.
void WalkRiff(const ReadAtFn& read, int32_t& loopStart, int32_t& loopEnd) {
    char id[4];
    uint32_t riffSize = 0;
    // The RIFF size only has to be nonzero. It does not limit the walk, which ends when a read
    // fails.
    if (!read(0, id, 4) || !IdIs(id, "RIFF") || !ReadU32(read, 4, riffSize) || riffSize == 0) return;
    if (!read(8, id, 4) || !IdIs(id, "WAVE")) return;
    uint64_t at = 12;
    if (!read(at, id, 4)) return;
    at += 4;
    uint32_t channels = 0, bits = 0, dataSize = 0;
    bool haveFmt = false, haveData = false;
    // At the top of each round the id has already been read and the offset stands on the size
    // field behind it.
    for (;;) {
        uint32_t size = 0;
        // Ending here still lets the frame count below use the chunks seen so far.
        if (!ReadU32(read, at, size) || size == 0) break;
        at += 4;
        if (IdIs(id, "smpl")) {
            // A chunk too short to hold one loop is no loop: its "points" would be the bytes
            // of whatever follows it.
            if (size >= kSmplMinSize) {
                uint32_t start = 0, end = 0;
                // Both values are read before either is stored, so a cut-off chunk cannot leave
                // half a loop.
                if (ReadU32(read, at + kSmplLoopStart, start) && ReadU32(read, at + kSmplLoopStart + 4, end)) {
                    loopStart = static_cast<int32_t>(start);
                    loopEnd = static_cast<int32_t>(end);
                }
                return;
            }
        } else if (IdIs(id, "fmt ")) {
            // The channel count lies 2 bytes and the bits per sample 14 bytes into the body. The
            // chunk may be longer than 16 bytes, as the walk moves on by its stated size.
            haveFmt = ReadU16(read, at + 2, channels) && ReadU16(read, at + 14, bits);
        } else if (IdIs(id, "data")) {
            haveData = true;
            dataSize = size;
        }
        // The size is not 0 here, so each round moves forward, and the 64-bit offset cannot wrap
        // back.
        at += size;
        if (!read(at, id, 4)) break;
        at += 4;
    }
    // Frames are counted once both chunks are known, whichever came first; a format without
    // whole bytes per sample or without channels has no frame count.
    if (haveData && haveFmt && channels > 0 && bits >= 8) {
        loopStart = 0;
        // For example, 176400 bytes of 16-bit stereo are 176400 / 2 / 2 = 44100 frames.
        loopEnd = static_cast<int32_t>(dataSize / (bits / 8) / channels);
    }
}

// Takes the whole sound as the loop; no loop marks are looked for in the stream. For a sound that
// did not load, the outputs stay as they are.
void OggLoop(ISoundData* ogg, bool loaded, int32_t& loopStart, int32_t& loopEnd) {
    common::CInterfacePtr<IWaveFormat> format(new CWaveFormat);
    if (!loaded || !ogg->GetFormat(format.Get())) return;
    loopStart = 0;
    loopEnd = static_cast<int32_t>(ogg->GetSize() / GetFrameSize(format.Get()));
}

// %d of a folder name: optional blanks and sign, then at least one digit.
bool ParseGroupNumber(const std::string& text, int32_t& group) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    // Steps over either sign but remembers only the minus.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Once the value reaches 2^31, further digits are passed over without being added, so 64 bits
    // are enough for a name of any length.
    int64_t v = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        if (v < 0x80000000LL) v = v * 10 + (text[i] - '0');
    // Without a digit the group is left alone. "12 Voices" gives 12, while "Voices" gives nothing.
    if (digits == 0) return false;
    group = static_cast<int32_t>(static_cast<uint32_t>(negative ? -v : v));
    return true;
}

bool OpenSoundArchive(IZPKFactory* factory, const std::string& path, std::vector<std::string>* missing) {
    if (!filesystem::FileExists(path)) {
        // Games without voices (or any sound) ship no such file: a player is told only when a
        // sound is not found; the game's maker sees it at once.
        const std::string shown = filesystem::ShownPath(filesystem::MakeFullPath(path));
        if (IsDebugMode()) common::TraceOutputLine("sound: " + shown + ": not found (no such sound archive)");
        if (missing) missing->push_back(shown);
        return true;
    }
    // Only an archive that exists but cannot be opened counts as a failure, and that one is shown
    // to the user.
    if (factory->Open(zpkfactory::kArchiveSound, path.c_str())) return true;
    usernotice::Error(common::FormatString(common::Cp932("ZPKファイル【 %s 】の読み込みに失敗しました"), path.c_str()));
    return false;
}

}  // namespace

bool IsDebugMode() {
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    // Without a main system, or with one that does not offer IDebugMode, the answer is no.
    auto* debug = mainSystem ? static_cast<IDebugMode*>(mainSystem->QueryInterface(&iid::IDebugMode)) : nullptr;
    return debug && debug->IsDebugMode();
}

void ReadLoopPointsFromMemory(const uint8_t* bytes, size_t size, int32_t& loopStart, int32_t& loopEnd) {
    // Cleared before anything can fail, so each early return reports 0 and 0.
    loopStart = loopEnd = 0;
    if (!bytes) return;
    if (size >= 3 && std::memcmp(bytes, "Ogg", 3) == 0) {
        common::CInterfacePtr<ISoundData> ogg(new CSoundDataOgg);
        bool loaded = false;
        try {
            // The size is checked before it is narrowed; a cut-off size would load only part of
            // the sound.
            loaded = size <= 0xFFFFFFFFu && ogg->LoadMemory(bytes, static_cast<uint32_t>(size));
        } catch (const std::bad_alloc&) {
            loaded = false;  // too large for memory: no loop points, as for a sound that does not load
        }
        OggLoop(ogg.Get(), loaded, loopStart, loopEnd);
        return;
    }
    WalkRiff(
        [&](uint64_t at, void* out, uint32_t n) {
            // The offset is compared first, so the subtraction after it cannot wrap.
            if (at > size || size - at < n) return false;
            std::memcpy(out, bytes + at, n);
            return true;
        },
        loopStart, loopEnd);
}

void ReadLoopPoints(const std::string& path, int32_t& loopStart, int32_t& loopEnd) {
    loopStart = loopEnd = 0;
    filesystem::CFile file;
    if (!file.Open(path)) return;
    char magic[3];
    // A file shorter than three bytes falls through to WalkRiff, whose first read then fails.
    if (file.Read(magic, 3) && std::memcmp(magic, "Ogg", 3) == 0) {
        // Closed first, because LoadFile opens the same path again.
        file.Close();
        common::CInterfacePtr<ISoundData> ogg(new CSoundDataOgg);
        bool loaded = false;
        try {
            loaded = ogg->LoadFile(path.c_str(), 0, 0xFFFFFFFFu);
        } catch (const std::bad_alloc&) {
            loaded = false;
        }
        OggLoop(ogg.Get(), loaded, loopStart, loopEnd);
        return;
    }
    WalkRiff(
        [&](uint64_t at, void* out, uint32_t n) {
            // Each read seeks for itself, so the magic bytes read above do not disturb the walk.
            // The check against the file size comes before the offset is narrowed to 32 bits.
            return at < file.GetSize() && file.Seek(static_cast<uint32_t>(at)) && file.Read(out, n);
        },
        loopStart, loopEnd);
}

// ---- debug folders

void CDebugSoundIndex::ScanFolder(const std::string& folder, int32_t group) {
    int32_t number = 0;
    // A folder whose name starts with a number sets the group for its files and for the folders
    // below it; others pass on the group they were given. Under "3 Effects\Loud" a file gets group
    // 3. The group is passed by value, so neighbouring folders do not affect each other.
    if (ParseGroupNumber(common::GetFileName(common::RemoveBackslash(folder)), number)) group = number;
    // Files are added before subfolders are entered. AddFile keeps the first of two equal names,
    // so the one nearer the top wins.
    for (const std::string& name : filesystem::ListFiles(folder)) AddFile(folder + "\\" + name, group);
    // Only real folders are entered: a link back up the tree would make the scan endless.
    std::vector<platform::files::Entry> entries;
    if (!platform::files::ListFolder(folder, entries)) return;
    for (const auto& e : entries)
        if (e.kind == platform::files::EntryKind::Folder) ScanFolder(folder + "\\" + e.name, group);
}

void CDebugSoundIndex::AddFile(const std::string& path, int32_t group) {
    // Sounds are asked for without folder or extension, so "a\door.wav" and "b\door.ogg" share one
    // key.
    const std::string key = common::RemoveExtension(common::GetFileName(path));
    if (m_paths.count(key)) {
        common::TraceOutput(common::FormatString(
            common::Cp932("デバッグサウンドフォルダ内で重複が発生しています【%s】\n"), key.c_str()));
        return;
    }
    m_paths.emplace(key, path);
    SSoundInfo info;
    info.group = group;
    // A file whose loop points cannot be read is still indexed, with 0 and 0. Both maps get the
    // same key, so a name with a path also has an info.
    ReadLoopPoints(path, info.loopStart, info.loopEnd);
    m_infos.emplace(key, info);
}

void CDebugSoundIndex::Clear() {
    m_paths.clear();
    m_infos.clear();
}

const std::string* CDebugSoundIndex::FindPath(const std::string& name) const {
    auto it = m_paths.find(name);
    // Points into the map, so it must not be used after Clear.
    return it == m_paths.end() ? nullptr : &it->second;
}

const SSoundInfo* CDebugSoundIndex::FindInfo(const std::string& name) const {
    auto it = m_infos.find(name);
    return it == m_infos.end() ? nullptr : &it->second;
}

// ---- archives

bool OpenSoundArchives(const std::string& stem, common::CInterfacePtr<IZPKFile>& archive,
                       std::vector<std::string>* missing) {
    // Both archives are opened under the same id, and the file object is fetched for that id once
    // both are done. If the first fails, the second is not tried.
    IZPKFactory* factory = zpkfactory::GetZPKFactory();
    if (!factory) return false;
    if (!OpenSoundArchive(factory, stem + "Sound.zpk", missing) ||
        !OpenSoundArchive(factory, stem + "Voice.zpk", missing))
        return false;
    archive = common::CInterfacePtr<IZPKFile>(factory->GetFile(zpkfactory::kArchiveSound), true);
    return true;
}

bool CSoundFiles::SetUp() {
    std::string stem;
    if (!zpkfactory::GetCodeStem(stem)) return false;
    // A held archive means that SetUp has already run this far. This also applies after a failure
    // in ReadTimeMaps, so Clear has to come before another attempt.
    if (m_archive.IsValid()) return false;
    m_missingArchives.clear();
    // Allows the notice in LoadSoundData to be written once more for the new set of archives.
    m_missingTold = false;
    if (!OpenSoundArchives(stem, m_archive, &m_missingArchives)) return false;
    if (!ReadTimeMaps()) return false;
    // Outside debug mode both indexes stay empty, and lookups pass straight through to the
    // archive.
    if (IsDebugMode()) {
        filesystem::CFilePath first;
        first.SetDebugFirstFolder();
        // Files outside any numbered folder get group -1, the value Lookup also returns for an
        // unknown name.
        m_first.ScanFolder(first.GetPath() + "\\Sound", -1);
        filesystem::CFilePath last;
        last.SetDebugLastFolder();
        m_last.ScanFolder(last.GetPath() + "\\Sound", -1);
    }
    return true;
}

void CSoundFiles::Clear() {
    m_first.Clear();
    m_last.Clear();
    m_info.clear();
    m_archive.Reset();
    m_missingArchives.clear();
}

bool CSoundFiles::ReadTimeMaps() {
    IZPKFile* archive = m_archive.Get();
    // Having no archive, or no tables in it, is no failure; sounds then simply have no table info.
    if (!archive) return true;
    const int32_t found = archive->FindPrefix("timemap_");
    if (found <= 0) return true;
    // The found list is replaced by the next search, so the names are taken first.
    std::vector<std::string> names;
    for (int32_t i = 0; i < found; ++i) {
        common::CStringWrapper name;
        archive->GetFoundName(&name, i);
        names.emplace_back(name.GetString());
    }
    int32_t read = 0;
    for (const std::string& name : names) {
        common::CInterfacePtr<IMemory> bytes(archive->Load(name.c_str()));
        // An entry that does not load is skipped, but one that loads and cannot be parsed fails
        // the whole setup.
        if (!bytes.IsValid()) continue;
        common::CInterfacePtr<IEXReader> reader =
            exfile::CreateEXReaderFromBinary(reinterpret_cast<const char*>(bytes->GetData()), bytes->GetSize());
        if (!reader.IsValid()) return false;
        if (ReadSoundInfo(GetEXTreeFace(reader.Get()))) ++read;
    }
    // If tables were found, at least one must have been read. One good table out of three is
    // enough.
    return read > 0;
}

// The columns are name, group, loop start and loop end, in that order.
bool CSoundFiles::ReadSoundInfo(IEXTreeReader* reader) {
    IEXTableReader* table = reader ? reader->GetTable("SoundInfo") : nullptr;
    if (!table) return false;
    for (int32_t row = 0; row < table->GetRowCount(); ++row) {
        common::CStringWrapper name;
        table->GetString(&name, row, 0, "");
        // Names are lowered here and again in LookupSoundInfo, so letter case does not matter. A
        // later row with the same name, even from another table, replaces all three values of the
        // earlier one.
        SSoundInfo& info = m_info[common::ToLowerSJIS(name.GetString())];
        info.group = table->GetInt(row, 1, 0);
        // A row without loop cells plays the sound whole (and loops it from the start): loop
        // points of 0 and 0 would leave a stream nothing to play.
        if (table->Exists(row, 2) && table->Exists(row, 3)) {
            info.loopStart = table->GetInt(row, 2, 0);
            info.loopEnd = table->GetInt(row, 3, 0);
        } else {
            info.loopStart = info.loopEnd = -1;
        }
    }
    return true;
}

const SSoundInfo* CSoundFiles::LookupSoundInfo(const std::string& name) const {
    auto it = m_info.find(common::ToLowerSJIS(name));
    return it == m_info.end() ? nullptr : &it->second;
}

// Asks the sources in the same order as LoadSoundData, so a file in the first debug folder brings
// its own info along. The first source that knows the name decides, even when its value is -1.
template <class F>
int32_t CSoundFiles::Lookup(const std::string& name, F field) const {
    if (const SSoundInfo* info = m_first.FindInfo(name)) return field(*info);
    if (const SSoundInfo* info = LookupSoundInfo(name)) return field(*info);
    if (const SSoundInfo* info = m_last.FindInfo(name)) return field(*info);
    return -1;
}

int32_t CSoundFiles::GetSoundGroup(const std::string& name) const {
    return Lookup(name, [](const SSoundInfo& i) { return i.group; });
}
// A result of -1 means either an unknown name or a table row without loop cells.
int32_t CSoundFiles::GetSoundLoopStart(const std::string& name) const {
    return Lookup(name, [](const SSoundInfo& i) { return i.loopStart; });
}
int32_t CSoundFiles::GetSoundLoopEnd(const std::string& name) const {
    return Lookup(name, [](const SSoundInfo& i) { return i.loopEnd; });
}

common::CInterfacePtr<IMemory> CSoundFiles::LoadSoundData(const std::string& name) const {
    // A file indexed here settles the request: if it cannot be read, the archive is not tried in
    // its place.
    if (const std::string* path = m_first.FindPath(name)) return filesystem::ReadWholeFileToMemory(*path);
    if (m_archive.IsValid()) {
        common::CInterfacePtr<IMemory> bytes(m_archive->Load(name.c_str()));
        // An entry that is absent or does not load leads on to the last debug folder.
        if (bytes.IsValid()) return bytes;
    }
    if (const std::string* path = m_last.FindPath(name)) return filesystem::ReadWholeFileToMemory(*path);
    // The exchange sets the flag and returns its old value in one step, so only the first failed
    // request writes the line. With no archive missing, the flag is not touched.
    if (!m_missingArchives.empty() && !m_missingTold.exchange(true)) {
        std::string files;
        for (const std::string& path : m_missingArchives) files += (files.empty() ? "" : ", ") + path;
        common::TraceOutputLine("sound: the game asked for \"" + name + "\", which no file holds (not found: " + files +
                                ")");
    }
    return {};
}

bool CSoundFiles::SoundExists(const std::string& name) const {
    if (m_archive.IsValid() && m_archive->Exists(name.c_str())) return true;
    // Answers from the index made by SetUp, so files added to the folders later are not seen.
    return m_first.FindPath(name) || m_last.FindPath(name);
}

// Loads and opens the whole sound on each call, which is costly for a mere length. The result is
// in milliseconds, and 0 stands for a sound that is not found or does not load.
int32_t CSoundFiles::GetSoundLength(const std::string& name) const {
    common::CInterfacePtr<IMemory> bytes = LoadSoundData(name);
    // A negative size would become a huge one in the cast below.
    if (!bytes.IsValid() || bytes->GetSize() < 0) return 0;
    common::CInterfacePtr<IWaveFormat> format(new CWaveFormat);
    common::CInterfacePtr<ISoundData> sound =
        CreateSoundDataFromMemory(bytes->GetData(), static_cast<uint32_t>(bytes->GetSize()), format.Get());
    if (!sound.IsValid()) return 0;
    const uint32_t size = sound->GetSize();
    const uint32_t rate = static_cast<uint32_t>(format->GetAvgBytesPerSec());
    // Multiplied in 64 bits, because sounds above about 4.29 million bytes would overflow 32. With
    // 352800 bytes at 176400 bytes per second the result is 2000.
    if (rate != 0) return static_cast<int32_t>(static_cast<uint64_t>(size) * 1000 / rate);
    return static_cast<int32_t>(MsFromBytes(format.Get(), size));
}

}  // namespace fenno
