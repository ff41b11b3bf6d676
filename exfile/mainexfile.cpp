#include "exfile/mainexfile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "exfile/exloader.h"
#include "foundation/common/idmanager.h"
#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "foundation/thread/slimlock.h"
#include "platform/files.h"
#include "vm/api/vmarray.h"

namespace mainexfile {

namespace {

// A file put in front of the main list, and when: the later one wins where both hold a name.
struct SFront {
    common::CInterfacePtr<IEXReader> reader;
    uint64_t order = 0;
};

struct SState {
    common::CIDManager ids{kFirstFileHandle, 0x7FFFFFFE};
    // Handles restored from a state image; never handed out by LoadEXFile.
    std::set<int32_t> reserved;
    std::unordered_map<int32_t, common::CInterfacePtr<IEXReader>> readers;
    std::unordered_multimap<int32_t, std::string> files;
    std::map<std::string, SFront> frontBinary;
    std::map<std::string, SFront> frontText;
    // Counts the fronts put in, so that a state image lists them in that order and a restore
    // puts the same one in front.
    uint64_t frontsPut = 0;
};

thread::CSlimRWLock g_listLock;
common::CInterfacePtr<IEXReaderList> g_mainList;
std::unique_ptr<SState> g_state;

bool IsPlainMainFile(const std::string& path) {
    const platform::files::Kind kind = platform::files::GetKind(path);
    return kind != platform::files::Kind::Missing && kind != platform::files::Kind::Folder;
}

common::CInterfacePtr<IEXReader> ReaderFromFile(const std::string& file) {
    std::vector<uint8_t> bytes;
    try {
        if (!filesystem::ReadWholeFile(filesystem::MakeFullPath(file), bytes)) return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
    // IMemory-sized: the readers take an int32 length.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return {};
    return exfile::CreateEXReader(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()));
}

int32_t NewHandle(SState& state) {
    for (;;) {
        const int32_t handle = state.ids.Allocate();
        if (handle < 0 || !state.reserved.count(handle)) return handle;
    }
}

bool AddFront(std::map<std::string, SFront>& map, const std::string& name, common::CInterfacePtr<IEXReader> reader) {
    common::CInterfacePtr<IEXReaderList> list = GetEXReaderList();
    auto it = map.find(name);
    if (it != map.end()) {
        if (list.IsValid() && it->second.reader.IsValid()) list->Remove(it->second.reader.Get());
        map.erase(it);
    }
    map.emplace(name, SFront{reader, ++g_state->frontsPut});
    return list.IsValid() && list->AddFront(reader.Get());
}

}  // namespace

bool CreateMainEXFile() {
    DestroyMainEXFile();
    {
        std::unique_lock lock(g_listLock);
        g_mainList = exfile::CreateEXReaderList();
    }
    g_state = std::make_unique<SState>();
    return true;
}

void DestroyMainEXFile() {
    if (g_state) {
        g_state->frontText.clear();
        g_state->frontBinary.clear();
        g_state->files.clear();
        g_state->readers.clear();
        g_state.reset();
    }
    std::unique_lock lock(g_listLock);
    g_mainList.Reset();
}

common::CInterfacePtr<IEXReaderList> GetEXReaderList() {
    std::shared_lock lock(g_listLock);
    return g_mainList;
}

std::string MainEXFilePath(const std::string& gameFolder, const std::string& codeName) {
    filesystem::CFilePath path(gameFolder);
    path.RemoveBackslash();
    path.AddBackslash();
    path += common::RemoveExtension(codeName) + "EX.ex";
    return path;
}

bool LoadMainEXFile(IMainSystem* mainSystem, std::string* failedSource) {
    if (!mainSystem || !g_state) return false;
    auto* ini = static_cast<IVormidIni*>(mainSystem->QueryInterface(&iid::IVormidIni2));
    if (!ini) return false;
    auto* debugMode = static_cast<IDebugMode*>(mainSystem->QueryInterface(&iid::IDebugMode));
    const bool debug = debugMode && debugMode->IsDebugMode();
    common::CInterfacePtr<IEXReaderList> list = GetEXReaderList();
    if (list.IsNull()) return false;

    const std::string path = MainEXFilePath(mainsystem::GameFolder(), ini->GetCodeName() ? ini->GetCodeName() : "");
    // A source that fails is named: the start's notice alone does not say which file to fix.
    const auto failed = [failedSource](const std::string& source) {
        if (failedSource) *failedSource = filesystem::ShownPath(source);
        return false;
    };
    common::CInterfacePtr<IEXReader> main = exfile::CreateEXReaderFromBinaryFile(path.c_str());
    if (!list->AddBack(main.Get())) return failed(path);

    if (debug) {
        filesystem::CFilePath first;
        first.SetDebugFirstFolder();
        first += "\\EX";
        common::CInterfacePtr<IEXReader> front = exfile::CreateEXReaderFromFolder(first.c_str());
        if (!list->AddFront(front.Get())) return failed(first);
        filesystem::CFilePath last;
        last.SetDebugLastFolder();
        last += "\\EX";
        common::CInterfacePtr<IEXReader> back = exfile::CreateEXReaderFromFolder(last.c_str());
        if (!list->AddBack(back.Get())) return failed(last);
    }
    SetReader(kMainListHandle, common::CInterfacePtr<IEXReader>(list.Get(), true));
    return true;
}

void SetReader(int32_t handle, common::CInterfacePtr<IEXReader> reader) {
    if (!g_state) return;
    ReleaseReader(handle);
    if (reader.IsValid()) g_state->readers[handle] = reader;
}

void ReleaseReader(int32_t handle) {
    if (!g_state) return;
    g_state->readers.erase(handle);
    g_state->files.erase(handle);
}

common::CInterfacePtr<IEXReader> GetReader(int32_t handle) {
    if (!g_state) return {};
    auto it = g_state->readers.find(handle);
    return it == g_state->readers.end() ? common::CInterfacePtr<IEXReader>() : it->second;
}

int32_t LoadEXFile(const std::string& file) {
    if (!g_state) return -1;
    common::CInterfacePtr<IEXReader> reader = ReaderFromFile(file);
    if (reader.IsNull()) return -1;
    const int32_t handle = NewHandle(*g_state);
    if (handle < 0) return -1;
    SetReader(handle, reader);
    g_state->files.emplace(handle, file);
    return handle;
}

int32_t RegisterReader(common::CInterfacePtr<IEXReader> reader) {
    if (!g_state || reader.IsNull()) return -1;
    const int32_t handle = NewHandle(*g_state);
    if (handle < 0) return -1;
    SetReader(handle, reader);
    return handle;
}

bool AddBinaryFileFront(const std::string& name) {
    if (!g_state) return false;
    const std::string path = common::RemoveExtension(name) + ".ex";
    if (!IsPlainMainFile(path)) return false;
    return AddFront(g_state->frontBinary, name, exfile::CreateEXReaderFromBinaryFile(path.c_str()));
}

bool AddTextFileFront(const std::string& name) {
    if (!g_state) return false;
    return AddFront(g_state->frontText, name, exfile::CreateEXReaderFromTextFile(name.c_str()));
}

bool SaveStateBytes(std::vector<uint8_t>& image) {
    if (!g_state) return false;
    fileimage::CFileImageMaker maker;
    // Fronts in the order they were put in, so that the restore, putting each in front in turn,
    // leaves the same one in front; handles in ascending order, so that a restored state saves the
    // same bytes.
    std::vector<std::pair<uint64_t, int32_t>> kinds;  // every front's order and kind (0 binary)
    int32_t kind = 0;
    for (const auto* fronts : {&g_state->frontBinary, &g_state->frontText}) {
        std::vector<std::pair<uint64_t, const std::string*>> names;
        for (const auto& [name, front] : *fronts) {
            names.emplace_back(front.order, &name);
            kinds.emplace_back(front.order, kind);
        }
        std::sort(names.begin(), names.end());
        maker.WriteInt32(static_cast<int32_t>(names.size()));
        for (const auto& entry : names) maker.WriteString(*entry.second);
        ++kind;
    }
    std::vector<std::pair<int32_t, const std::string*>> files;
    for (const auto& [handle, file] : g_state->files) files.emplace_back(handle, &file);
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    maker.WriteInt32(static_cast<int32_t>(files.size()));
    for (const auto& [handle, file] : files) {
        maker.WriteInt32(handle);
        maker.WriteString(*file);
    }
    // The two lists alone say which front of one kind is ahead of another, not across the kinds:
    // a binary front put in after a text one was restored behind it, and a name both held read
    // the other value. Where the kinds interleave, their order follows (see ReadFrontOrder); an
    // image whose binary fronts all came first keeps the bytes it always had.
    std::sort(kinds.begin(), kinds.end());
    if (!std::is_sorted(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.second < b.second; })) {
        maker.WriteInt32(static_cast<int32_t>(kinds.size()));
        for (const auto& entry : kinds) maker.WriteInt32(entry.second);
    }
    image = maker.TakeData();
    return true;
}

bool SaveState(IVMArray* array) {
    std::vector<uint8_t> image;
    if (!array || !SaveStateBytes(image)) return false;
    if (image.size() / 4 + 1 > static_cast<size_t>(INT32_MAX)) return false;
    const auto count = static_cast<int32_t>(image.size() / 4 + 1);
    // Only an int array holds the words; refused before its elements are replaced.
    if (!vormelvm::IsIntElementType(array->GetElementType())) return false;
    if (!array->Allocate(count)) return false;
    int32_t* words = array->GetElementAddress(0);
    if (!words) return false;
    std::memcpy(words, image.data(), image.size());
    return true;
}

bool LoadState(IVMArray* array) {
    if (!array) return false;
    const int32_t count = array->GetCount();
    std::vector<uint8_t> image(static_cast<size_t>(std::max(count, 0)) * 4);
    if (count > 0) {
        if (!vormelvm::IsIntElementType(array->GetElementType())) return false;
        const int32_t* words = array->GetElementAddress(0);
        if (!words) return false;
        std::memcpy(image.data(), words, image.size());
    }
    std::string why;
    if (LoadStateBytes(image.data(), image.size(), &why)) return true;
    // The library shows nothing; the trace says why a resumed game lost its EX files.
    if (!why.empty()) common::TraceOutputLine("MainEXFile: state not restored: " + why);
    return false;
}

namespace {

struct SStateImage {
    std::vector<std::string> frontBinary;
    std::vector<std::string> frontText;
    std::vector<std::pair<int32_t, std::string>> files;
    // The kind of each front in the order they were put in (0 binary, 1 text); empty: every
    // binary front first.
    std::vector<int32_t> frontKinds;
};

// The order of the fronts across the two kinds, after the handles: a count equal to the fronts'
// and as many kinds, each list's count of its own. The words after an image without it are the
// array's last element (zeros), read as no order; anything else is read as no order too, so that
// an image keeps loading as it always did.
void ReadFrontOrder(fileimage::CFileImageAnalyser& in, SStateImage& image) {
    const size_t fronts = image.frontBinary.size() + image.frontText.size();
    int32_t count = 0;
    if (fronts == 0 || !in.ReadInt32(count) || count < 0 || static_cast<size_t>(count) != fronts) return;
    std::vector<int32_t> kinds;
    size_t text = 0;
    for (size_t i = 0; i < fronts; ++i) {
        int32_t kind = -1;
        if (!in.ReadInt32(kind) || (kind != 0 && kind != 1)) return;
        text += static_cast<size_t>(kind);
        kinds.push_back(kind);
    }
    if (text == image.frontText.size()) image.frontKinds = std::move(kinds);
}

bool ReadNames(fileimage::CFileImageAnalyser& in, std::vector<std::string>& names) {
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        if (!in.ReadString(name)) return false;
        names.push_back(std::move(name));
    }
    return true;
}

bool ReadStateImage(const uint8_t* data, size_t size, SStateImage& image) {
    // Each entry takes at least a byte of the image: the vectors grow with the bytes read.
    fileimage::CFileImageAnalyser in(data, data ? size : 0);
    if (!ReadNames(in, image.frontBinary) || !ReadNames(in, image.frontText)) return false;
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t handle = 0;
        std::string file;
        if (!in.ReadInt32(handle) || !in.ReadString(file)) return false;
        image.files.emplace_back(handle, std::move(file));
    }
    ReadFrontOrder(in, image);
    return true;
}

// The front files of one kind as they will be added, in the image's order: a name the image
// repeats is moved to the front again, not read again, so a small image naming one large file
// many times costs one read. Null readers stand for names whose file is missing (skipped).
bool MakeFrontReaders(const std::vector<std::string>& names, bool binary,
                      std::map<std::string, common::CInterfacePtr<IEXReader>>& readers, std::string& why) {
    for (const std::string& name : names) {
        if (readers.count(name)) continue;
        // A binary front file is read from the name's ".ex" sibling, so that is the file whose
        // absence skips the entry (the name itself may be a text source not shipped).
        const std::string file = binary ? common::RemoveExtension(name) + ".ex" : name;
        if (!IsPlainMainFile(file)) {
            readers.emplace(name, common::CInterfacePtr<IEXReader>());
            continue;
        }
        common::CInterfacePtr<IEXReader> reader = binary ? exfile::CreateEXReaderFromBinaryFile(file.c_str())
                                                         : exfile::CreateEXReaderFromTextFile(file.c_str());
        if (reader.IsNull()) {
            why = "the front file " + file + " does not load";
            return false;
        }
        readers.emplace(name, reader);
    }
    return true;
}

}  // namespace

bool LoadStateBytes(const uint8_t* data, size_t size, std::string* why) {
    std::string local;
    std::string& reason = why ? *why : local;
    if (!g_state) return false;
    // Everything is read and checked before anything changes: a refused image leaves the main
    // list and the handles as they were.
    SStateImage image;
    if (!ReadStateImage(data, size, image)) {
        reason = "the state image ends early";
        return false;
    }
    for (const auto& [handle, file] : image.files) {
        // Only LoadEXFile hands out handles (from 2 on); 0 is the main list and 1 the 3-D
        // archive, which a restore must never replace.
        if (handle < kFirstFileHandle) {
            reason = "handle " + std::to_string(handle) + " (" + file + ") was never given to a script" +
                     (handle == kMainListHandle  ? ": it is the main list"
                      : handle == kArchiveHandle ? ": it is the 3-D archive"
                                                 : "");
            return false;
        }
    }
    common::CInterfacePtr<IEXReaderList> list = GetEXReaderList();
    if ((!image.frontBinary.empty() || !image.frontText.empty()) && list.IsNull()) {
        reason = "there is no main list";
        return false;
    }
    std::map<std::string, common::CInterfacePtr<IEXReader>> binary, text;
    if (!MakeFrontReaders(image.frontBinary, true, binary, reason) ||
        !MakeFrontReaders(image.frontText, false, text, reason))
        return false;
    // One reader per file, however many handles the image gives it.
    std::map<std::string, common::CInterfacePtr<IEXReader>> read;
    for (const auto& [handle, file] : image.files) {
        if (read.count(file)) continue;
        common::CInterfacePtr<IEXReader> reader = ReaderFromFile(file);
        if (reader.IsNull()) {
            reason = "the file " + file + " of handle " + std::to_string(handle) + " does not load";
            return false;
        }
        read.emplace(file, reader);
    }

    if (image.frontKinds.empty()) {
        image.frontKinds.assign(image.frontBinary.size(), 0);
        image.frontKinds.resize(image.frontBinary.size() + image.frontText.size(), 1);
    }
    size_t next[2] = {0, 0};
    for (const int32_t kind : image.frontKinds) {
        const std::vector<std::string>& names = kind == 0 ? image.frontBinary : image.frontText;
        const std::string& name = names[next[kind]++];
        const common::CInterfacePtr<IEXReader>& reader = (kind == 0 ? binary : text).at(name);
        if (reader.IsValid()) AddFront(kind == 0 ? g_state->frontBinary : g_state->frontText, name, reader);
    }
    for (const auto& [handle, file] : image.files) {
        // Reserved, so that a later LoadEXFile cannot silently replace the restored reader.
        g_state->reserved.insert(handle);
        SetReader(handle, read.at(file));
        g_state->files.emplace(handle, file);
    }
    return true;
}

}  // namespace mainexfile
