#include "libraries/fileoperation/fileoperation.h"

#include "foundation/common/sjis.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/thread/endwatch.h"
#include "foundation/win32only/shellopen.h"
#include "libraries/binding/binding.h"
#include "platform/files.h"

namespace fileoperation {
namespace {

using vormelvm::ArgAt;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

using TimeReader = bool (*)(const std::string&, int&, int&, int&, int&, int&, int&, int&);

bool IsPlainFile(const std::string& path) {
    const platform::files::Kind kind = platform::files::GetKind(path);
    return kind != platform::files::Kind::Missing && kind != platform::files::Kind::Folder;
}

// Stores the seven parts into the references that are there (all 0 when the time cannot be read).
bool ReadTime(TimeReader read, const std::vector<CHLLArg>& args) {
    int parts[7] = {};
    const bool ok =
        read(ArgAt(args, 0).ToString(), parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]);
    for (size_t i = 0; i < 7; ++i) {
        if (int32_t* ref = ArgAt(args, i + 1).GetRefInt()) *ref = parts[i];
    }
    return ok;
}

bool GetSize(const std::vector<CHLLArg>& args) {
    const std::string path = ArgAt(args, 0).ToString();
    const bool file = IsPlainFile(path);
    if (int32_t* ref = ArgAt(args, 1).GetRefInt())
        *ref = file ? static_cast<int32_t>(filesystem::GetFileSizeByName(path)) : 0;
    return file;
}

bool OpenFolder(const std::string& path) { return platform::files::IsFolder(path) && win32only::ShellOpen(path); }

}  // namespace

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    const CHLLArg& a0 = ArgAt(args, 0);
    const CHLLArg& a1 = ArgAt(args, 1);
    switch (function) {
    case kExistsFile: result->InitBool(IsPlainFile(a0.ToString())); break;
    case kDeleteFile: result->InitBool(platform::files::DeleteFile(a0.ToString())); break;
    // A listing of a folder of a million names, a copy of a file of gigabytes or of a large tree,
    // and a removal of one take seconds while the machine's loop waits for the call: each looks
    // for a handed-over end as it goes (every 4096 names read, each folder, entry and 64 KiB).
    case kCopyFile:
        result->InitBool(platform::files::CopyFile(a1.ToString(), a0.ToString(), fatalend::TakeHandedOverEnd));
        break;
    case kCopyFolder:
        result->InitBool(filesystem::CopyFolderTree(a0.ToString(), a1.ToString(), fatalend::TakeHandedOverEnd));
        break;
    case kGetFileCreationTime: result->InitBool(ReadTime(&filesystem::GetFileCreationTime, args)); break;
    case kGetFileAccessTime: result->InitBool(ReadTime(&filesystem::GetFileAccessTime, args)); break;
    case kGetFileWriteTime: result->InitBool(ReadTime(&filesystem::GetFileWriteTime, args)); break;
    case kGetFileSize: result->InitBool(GetSize(args)); break;
    case kIsFolder: result->InitBool(platform::files::IsFolder(a0.ToString())); break;
    case kCreateFolder: result->InitBool(filesystem::CreateFolderTree(common::RemoveBackslash(a0.ToString()))); break;
    case kDeleteFolder:
        result->InitBool(filesystem::DeleteFolderTree(a0.ToString(), fatalend::TakeHandedOverEnd));
        break;
    case kOpenFolder: result->InitBool(OpenFolder(a0.ToString())); break;
    case kListFiles: result->InitStringArray(filesystem::ListFiles(a0.ToString(), fatalend::TakeHandedOverEnd)); break;
    case kListFilesRecursive:
        result->InitStringArray(filesystem::ListFilesRecursive(a0.ToString(), fatalend::TakeHandedOverEnd));
        break;
    case kListFolders:
        result->InitStringArray(filesystem::ListFolders(a0.ToString(), fatalend::TakeHandedOverEnd));
        break;
    default: result->InitInvalid(); break;
    }
    return result;
}

bool RegisterFileOperationLibrary() { return hllbinder::RegisterBuiltinLibrary<kFileOperationLibrary, &Dispatch>(); }

}  // namespace fileoperation
