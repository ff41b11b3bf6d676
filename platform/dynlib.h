// Native shared objects: the only place that opens, searches and closes them.
#pragma once

#include <string>

namespace platform {

// Opens the shared object at `path`. The path must name a file (it contains a '/'), so the
// system's own search order never applies; a bare name is refused. Null on failure, with the
// loader's reason in `error` when given.
void* OpenSharedObject(const std::string& path, std::string* error = nullptr);
// The address of an exported symbol, or null.
void* FindSharedObjectSymbol(void* handle, const char* name);
// Closes a handle from OpenSharedObject; null is ignored.
void CloseSharedObject(void* handle);
// A shared object already loaded into the process, by the name it was loaded under (a full path,
// or the file name the loader recorded); null when it is not loaded. Nothing is loaded, and the
// handle needs no closing: it stays valid while the object stays loaded.
void* FindLoadedSharedObject(const std::string& name);

}  // namespace platform
