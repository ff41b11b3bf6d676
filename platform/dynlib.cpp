/*
 * Wraps the dynamic loader so that opening takes explicit paths only and probing for a loaded
 * object keeps no reference. Each successful open is matched by one close from the caller.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>

namespace platform {

void* OpenSharedObject(const std::string& path, std::string* error) {
    if (path.find('/') == std::string::npos) {
        if (error) *error = "not a path: " + path;
        return nullptr;
    }
    // RTLD_NOW makes unresolved symbols fail here, where the reason can be reported; RTLD_LOCAL
    // keeps the object's symbols out of lookups by others.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) {
        const char* reason = dlerror();
        *error = reason ? reason : "cannot open " + path;
    }
    return handle;
}

void* FindSharedObjectSymbol(void* handle, const char* name) {
    if (!handle || !name) return nullptr;
    return dlsym(handle, name);
}

void CloseSharedObject(void* handle) {
    if (handle) dlclose(handle);
}

void* FindLoadedSharedObject(const std::string& name) {
    if (name.empty()) return nullptr;
    void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    // RTLD_NOLOAD still counts a reference; give it back so the owner's close unloads it.
    if (handle) dlclose(handle);
    return handle;
}

}  // namespace platform
