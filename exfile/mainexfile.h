// The main EX reader list every engine reads its settings from, and the handle table behind the
// MainEXFile script library. Module-wide state, made by the component registry first of all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exfile/exreader.h"
#include "foundation/common/interfaceptr.h"

class IMainSystem;

namespace mainexfile {

constexpr int32_t kMainListHandle = 0;   // the main list itself
constexpr int32_t kArchiveHandle = 1;    // set by the 3-D engine
constexpr int32_t kFirstFileHandle = 2;  // LoadEXFile hands out handles from here on

// Always true: drops any earlier state and makes an empty main list and empty tables.
bool CreateMainEXFile();
void DestroyMainEXFile();

// A new reference to the main list; empty when there is none.
common::CInterfacePtr<IEXReaderList> GetEXReaderList();

// The engine start's load: <game folder>\<CodeName stem>EX.ex at the back of the main list
// (a missing file is an empty set), in debug mode DebugData\01_First\EX in front and
// DebugData\02_Last\EX at the back; then the list becomes handle 0. False when the ini cannot
// be reached or a source exists but fails to load; `failedSource` then names that source.
bool LoadMainEXFile(IMainSystem* mainSystem, std::string* failedSource = nullptr);
// The path LoadMainEXFile reads for a game folder and CodeName.
std::string MainEXFilePath(const std::string& gameFolder, const std::string& codeName);

void SetReader(int32_t handle, common::CInterfacePtr<IEXReader> reader);
void ReleaseReader(int32_t handle);
// The reader under a handle; empty for none.
common::CInterfacePtr<IEXReader> GetReader(int32_t handle);
// A game-folder file (binary or text by its first bytes) under a new handle; -1 on failure.
int32_t LoadEXFile(const std::string& file);
// A reader made by the caller under a new handle; -1 without a reader. It is not part of the state
// image (no file stands behind it): its owner registers it again after a restore.
int32_t RegisterReader(common::CInterfacePtr<IEXReader> reader);
bool AddBinaryFileFront(const std::string& name);
bool AddTextFileFront(const std::string& name);

// The state image: front binary names, front text names (each list in the order the files were
// put in front, so the restore leaves the same one in front), (handle, file) pairs by ascending
// handle (a restored state saves the same bytes). Restored handles
// are reserved: LoadEXFile never hands one out afterwards. A restore reads every file first and
// changes nothing when it refuses, with the reason in why: an image that ends early, a handle
// no script was given (below 2: the main list, the 3-D archive, negative ones), or a front or
// handle file that exists but does not load. A front file that is missing is skipped.
bool SaveStateBytes(std::vector<uint8_t>& image);
bool LoadStateBytes(const uint8_t* data, size_t size, std::string* why = nullptr);
// The state image in a script int array: (bytes / 4) + 1 elements, the bytes from element 0 on.
// False without an int array (or when it cannot be sized).
bool SaveState(IVMArray* array);
// Restores from such an array (nothing loaded before is removed); false as LoadStateBytes, the
// reason traced.
bool LoadState(IVMArray* array);

}  // namespace mainexfile
