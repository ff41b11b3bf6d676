// The FileOperation library: tests, copies, deletes and lists files and folders, reads file
// times and sizes, and opens a folder on the desktop. It keeps no state. Paths are cp932 engine
// paths used as given (relative ones from the current folder, the game folder).
#pragma once

#include <cstdint>
#include <vector>

#include "vm/hllvalue.h"

namespace fileoperation {

enum EFunction : uint32_t {
    kExistsFile = 0,
    kDeleteFile = 1,
    kCopyFile = 2,  // destination, source
    kCopyFolder = 3,
    kGetFileCreationTime = 4,  // path, then seven ref int: year month day weekday hour minute second
    kGetFileAccessTime = 5,
    kGetFileWriteTime = 6,
    kGetFileSize = 7,
    kIsFolder = 8,
    kCreateFolder = 9,
    kDeleteFolder = 10,
    kOpenFolder = 11,
    kListFiles = 12,
    kListFilesRecursive = 13,
    kListFolders = 14,
};

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

// Installs "FileOperation" into the binding's table of built-in libraries.
bool RegisterFileOperationLibrary();

}  // namespace fileoperation
