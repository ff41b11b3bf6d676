/*
 * Provides boot locks, shared memory, registry keys, a patch library and resources on top of the
 * platform layer. Lock and mapping names pass through MakeSafeObjectName, while a registry key is
 * a folder below the settings folder and opens only if that folder exists. CDualBoot and
 * CFileMapping give up what they hold before taking something new, and again on destruction.
 * Resources sit in one table under g_resourceLock, and LoadResourceData finds only what
 * RegisterResources has already put there.
 */
#include "foundation/win32only/processservices.h"

#include <mutex>

#include "foundation/common/formatconstants.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/processwide.h"
#include "platform/dynlib.h"
#include "platform/files.h"

namespace win32only {
namespace {

std::string BootLockName(const std::string& name) {
    return formatconst::kBootLockPrefix + MakeSafeObjectName(name) + formatconst::kBootLockSuffix;
}

std::string MappingName(const std::string& name) { return formatconst::kSharedMemoryPrefix + MakeSafeObjectName(name); }

const char* RootName(uint32_t root) {
    switch (root) {
    case CRegistry::kClassesRoot: return "HKEY_CLASSES_ROOT";
    case CRegistry::kCurrentUser: return "HKEY_CURRENT_USER";
    case CRegistry::kLocalMachine: return "HKEY_LOCAL_MACHINE";
    }
    return nullptr;
}

std::mutex g_resourceLock;
// Built on first use, so a registration made during static initialisation finds a constructed
// table. Callers hold g_resourceLock while they use the reference.
std::vector<SResource>& Resources() {
    static std::vector<SResource> resources;
    return resources;
}

}  // namespace

// Every byte but letters, digits, '_' and '-' becomes '%' and two hex digits: "a b" gives "a%20b".
// '%' itself is encoded too, so two names that both fit unshortened cannot meet in one result.
std::string MakeSafeObjectName(const std::string& name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        const bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (out.size() <= formatconst::kSafeObjectNameMax) return out;
    // Past a file name's length: the front and a digest of the whole name, after a '+' that no
    // name of its own can give.
    uint64_t digest = 1469598103934665603ull;
    // The digest covers the original bytes, including those whose encoded form is cut off below.
    // The unsigned product wraps at 64 bits.
    for (unsigned char c : name) digest = (digest ^ c) * 1099511628211ull;
    // 17 is the '+' and the 16 hex digits of the digest, so the result is exactly
    // kSafeObjectNameMax long.
    out.resize(formatconst::kSafeObjectNameMax - 17);
    out += '+';
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(digest >> shift) & 15];
    return out;
}

// ---- CDualBoot

CDualBoot::~CDualBoot() { platform::process::ReleaseNamedLock(m_handle); }

bool CDualBoot::CreateBootMutex(const std::string& name) {
    platform::process::ReleaseNamedLock(m_handle);
    // Forgotten at once, so a failed attempt does not leave the destructor a handle that is
    // already released.
    m_handle = -1;
    m_reason.clear();
    int handle = -1;
    m_result = platform::process::AcquireNamedLock(BootLockName(name), handle, &m_reason);
    if (m_result != platform::process::LockResult::Acquired) return false;
    m_handle = handle;
    return true;
}

// ---- CFileMapping

CFileMapping::~CFileMapping() { Close(); }

bool CFileMapping::Create(const std::string& name, uint32_t size) {
    Close();
    if (!platform::process::CreateSharedMemory(MappingName(name), size, m_memory)) return false;
    m_size = size;
    m_name = name;
    return true;
}

bool CFileMapping::Open(const std::string& name) {
    Close();
    if (!platform::process::OpenSharedMemory(MappingName(name), m_memory)) return false;
    // The size is not learned here: m_size stays at the 0 that Close set.
    m_name = name;
    return true;
}

void CFileMapping::Close() {
    platform::process::CloseSharedMemory(m_memory);
    m_size = 0;
    m_name.clear();
}

// The name and size stay recorded, unlike after Close.
void CFileMapping::Unmap() { platform::process::UnmapSharedMemory(m_memory); }

// ---- CRegistry

bool CRegistry::GetKeyFolder(uint32_t root, const std::string& subKey, bool create, std::string& folder) {
    const char* rootName = RootName(root);
    if (!rootName) return false;
    // Each part names one folder level: nothing may climb out of the registry folder.
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        // A cp932 character's second byte can equal the backslash, so a lead byte is skipped
        // together with the byte after it. A lead byte at the very end puts end one past the size,
        // which substr and the test below both accept.
        while (end < subKey.size() && subKey[end] != '\\' && subKey[end] != '/')
            end += platform::files::IsCp932LeadByte(static_cast<uint8_t>(subKey[end])) ? 2 : 1;
        const std::string part = subKey.substr(start, end - start);
        // Empty parts also rule out an empty key and a leading, trailing or doubled separator.
        if (part.empty() || part == "." || part == "..") return false;
        if (end >= subKey.size()) break;
        start = end + 1;
    }
    std::string settings;
    if (!platform::files::GetSpecialFolder(platform::files::SpecialFolder::Settings, create, settings)) return false;
    folder = settings + "\\" + formatconst::kRegistryFolder + "\\" + rootName + "\\" + subKey;
    // Without create the folder is only named, and its existence is left for the caller to check.
    return !create || platform::files::CreateFolderTree(folder);
}

bool CRegistry::Open(uint32_t root, const std::string& subKey) {
    m_open = false;
    std::string folder;
    if (!GetKeyFolder(root, subKey, false, folder)) return false;
    m_open = platform::files::IsFolder(folder);
    return m_open;
}

// ---- CGetDLL

void* CGetDLL::Get(const std::string& name) {
    m_handle = platform::FindLoadedSharedObject(name);
    return m_handle;
}

// ---- CTamselRunPatch

CTamselRunPatch::CTamselRunPatch() {
    filesystem::CFilePath path(mainsystem::GameFolder());
    path.RemoveBackslash();
    path.AddBackslash();
    m_path = path.GetPath() + "TamselRunPatch.dll";
}

bool CTamselRunPatch::Exists() const { return platform::files::IsFile(m_path); }

// 0 can be the patch's own result as well as a failure; m_failure is empty when RunPatch was
// really called.
int CTamselRunPatch::Run(std::uintptr_t instance, std::uintptr_t previousInstance, const char* commandLine,
                         int showCommand, const char* token) {
    m_failure.clear();
    std::string native;
    if (!platform::files::ToNativePath(m_path, native)) {
        m_failure = "the path cannot be made a file name";
        return 0;
    }
    // A relative game folder still names a file: the loader must never search for it.
    if (native.find('/') == std::string::npos) native = "./" + native;
    void* module = platform::OpenSharedObject(native, &m_failure);
    if (!module) {
        if (m_failure.empty()) m_failure = "it cannot be loaded";
        return 0;
    }
    int result = 0;
    if (auto run = reinterpret_cast<RunPatchFunc>(platform::FindSharedObjectSymbol(module, "RunPatch")))
        result = run(instance, previousInstance, commandLine, showCommand, token);
    else
        m_failure = "it has no \"RunPatch\" export";
    // Unloaded only after the call has returned, since the function's code lives in the module.
    platform::CloseSharedObject(module);
    return result;
}

// ---- Resources

void RegisterResources(const SResource* resources, std::size_t count) {
    std::lock_guard lk(g_resourceLock);
    // The entries keep their pointers, so the names, types and data must stay alive as long as the
    // table is used.
    for (std::size_t i = 0; i < count; ++i) Resources().push_back(resources[i]);
}

bool LoadResourceData(std::uintptr_t, const std::string& name, const std::string& type, std::vector<uint8_t>& data) {
    std::lock_guard lk(g_resourceLock);
    for (const SResource& r : Resources()) {
        if (!r.type || !r.name || type != r.type || name != r.name) continue;
        // The first entry of that type and name decides: an empty one ends the search, even if a
        // later duplicate has data. The output is untouched on failure.
        if (!r.data || r.size == 0) return false;
        data.assign(r.data, r.data + r.size);
        return true;
    }
    return false;
}

}  // namespace win32only
