// Extension modules: native shared objects named by the start-up list, loaded before any
// script so that the binding can find the libraries they serve.
#pragma once

#include <string>
#include <vector>

class IInterface;

namespace mainsystem {

class CLoadDLL {
public:
    CLoadDLL() = default;
    virtual ~CLoadDLL();
    CLoadDLL(const CLoadDLL&) = delete;
    CLoadDLL& operator=(const CLoadDLL&) = delete;

    // Loads each name, in order, by full path only: first from `dllFolder` (when not empty), then
    // from `fallbackFolder` (the game folder joined with the start-up DLL value); a bare name is
    // never handed to the system's search. Folders and names are engine paths (cp932, '\' or '/'
    // between folders, matched without regard to case); an empty folder means the working
    // folder; a name with a ".." part is not loaded. Names whose file
    // name without folder and extension is equal warn once per pair, naming the earlier entry,
    // and both are still loaded. A module exporting "SetComponentSupplier" is given `supplier`
    // when one is given. The first name that loads from neither folder shows its notice and
    // gives false; the modules loaded so far stay until Free.
    bool Load(const std::vector<std::string>& names, const std::string& dllFolder, const std::string& fallbackFolder,
              IInterface* supplier = nullptr);
    // Unloads every module, last first.
    void Free();

    // One handle per name given to Load (null when not loaded).
    const std::vector<void*>& GetHandles() const { return m_handles; }

private:
    std::vector<void*> m_handles;
    std::vector<std::string> m_names;
};

// The module serving the library `name`: a loaded module whose file name without folder and
// extension, or whose whole file name, equals it (byte for byte). Null when none.
void* FindLoadedModule(const std::string& name);

}  // namespace mainsystem
