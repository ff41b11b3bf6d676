#include "libraries/binding/loaddll.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/interface.h"
#include "foundation/shellapi/usernotice.h"
#include "platform/dynlib.h"
#include "platform/files.h"

namespace mainsystem {

namespace {

// Every module some CLoadDLL holds, by the name it was loaded under.
std::mutex g_modulesLock;
std::vector<std::pair<std::string, void*>> g_modules;

std::string FileName(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string Stem(const std::string& name) {
    std::string file = FileName(name);
    const size_t dot = file.rfind('.');
    if (dot != std::string::npos && dot > 0) file.resize(dot);
    return file;
}

// The name as a relative path below a folder; false for one that would leave it.
bool RelativePath(const std::string& name, std::string& out) {
    out = name;
    // A '\' that is the second byte of a cp932 character is part of it, not a separator.
    for (size_t i = 0; i < out.size(); ++i) {
        if (platform::files::IsCp932LeadByte(static_cast<uint8_t>(out[i])))
            ++i;
        else if (out[i] == '\\')
            out[i] = '/';
    }
    while (!out.empty() && out.front() == '/') out.erase(out.begin());
    if (out.empty()) return false;
    size_t start = 0;
    while (start <= out.size()) {
        const size_t end = std::min(out.find('/', start), out.size());
        if (out.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

// Both folders are engine paths (the game folder joined with the ini's value, or switch D as the
// command line gave it), so the joined path is mapped like every other engine path (cp932,
// either separator, names matched without regard to case) before the loader sees it.
void* OpenIn(const std::string& folder, const std::string& relative) {
    const std::string path = folder.empty() ? relative : folder + "\\" + relative;
    std::string native;
    if (!platform::files::ToNativePath(path, native)) return nullptr;
    // A relative folder still names a file: the loader must never search for it.
    if (native.find('/') == std::string::npos) native = "./" + native;
    return platform::OpenSharedObject(native);
}

}  // namespace

CLoadDLL::~CLoadDLL() { Free(); }

bool CLoadDLL::Load(const std::vector<std::string>& names, const std::string& dllFolder,
                    const std::string& fallbackFolder, IInterface* supplier) {
    for (size_t i = 0; i < names.size(); ++i) {
        for (size_t j = i + 1; j < names.size(); ++j) {
            if (Stem(names[i]) == Stem(names[j])) {
                usernotice::Error(
                    common::FormatString(common::Cp932("DLL【 %s 】は重複してロードされています"), names[i].c_str()));
            }
        }
    }
    Free();
    m_handles.assign(names.size(), nullptr);
    m_names = names;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string relative;
        void* handle = nullptr;
        if (RelativePath(names[i], relative)) {
            if (!dllFolder.empty()) handle = OpenIn(dllFolder, relative);
            if (!handle) handle = OpenIn(fallbackFolder, relative);
        }
        if (!handle) {
            usernotice::Error(
                common::FormatString(common::Cp932("DLL【 %s 】の読み込みに失敗しました"), names[i].c_str()));
            return false;
        }
        m_handles[i] = handle;
        {
            std::lock_guard lock(g_modulesLock);
            g_modules.emplace_back(names[i], handle);
        }
        using SetSupplier = void (*)(IInterface*);
        if (void* entry = platform::FindSharedObjectSymbol(handle, "SetComponentSupplier"); entry && supplier) {
            reinterpret_cast<SetSupplier>(entry)(supplier);
        }
    }
    return true;
}

void CLoadDLL::Free() {
    for (size_t i = m_handles.size(); i-- > 0;) {
        void* handle = m_handles[i];
        if (!handle) continue;
        {
            std::lock_guard lock(g_modulesLock);
            const auto it = std::find_if(g_modules.rbegin(), g_modules.rend(),
                                         [handle](const auto& entry) { return entry.second == handle; });
            if (it != g_modules.rend()) g_modules.erase(std::next(it).base());
        }
        platform::CloseSharedObject(handle);
    }
    m_handles.clear();
    m_names.clear();
}

void* FindLoadedModule(const std::string& name) {
    std::lock_guard lock(g_modulesLock);
    for (const auto& [loadedName, handle] : g_modules) {
        if (Stem(loadedName) == name || FileName(loadedName) == name) return handle;
    }
    return nullptr;
}

}  // namespace mainsystem
