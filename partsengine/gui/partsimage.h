// The parts save image: the GUI state a script keeps in its own save data, as bytes in a script
// int array. Element 0 is the unpacked size when the bytes are a zlib stream, else 0; the bytes
// follow four per element, little-endian.
//
// Full image: version, the main scene's controller stack (registry, parts, layers), its two
// message queues, its activity table, then the script number allocator. The selected image is the
// same without the allocator and with only the parts chosen for saving; the tree image is the
// version and one part's record.
//
// A load reads every version from 34 to 45. Older and newer images are refused with a message the
// caller shows (the script library hands it to the machine's error box).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/fileimage/fileimage.h"

namespace vormelvm {
class IVMArray;
}

namespace partsengine {

class CGUIEngine;
class CGUIScene;

inline constexpr int32_t kPartsImageOldestVersion = 34;

// Receives a refusal's text (cp932) to show to the player.
using PartsImageReport = std::function<void(const std::string& message)>;

// ---- The container

// The words of the array for the image: raw (element 0 = 0, the last word padded with zeros) or
// packed at zlib's default level. False when nothing could be packed or the image is larger than
// kMaxPartsImageBytes (no load takes it), with no words. An empty image gives no words.
bool PackImageWords(const std::vector<uint8_t>& image, bool packed, std::vector<int32_t>& words);
// No parts image unpacks to more: a larger stated size is refused before anything is inflated.
inline constexpr int32_t kMaxPartsImageBytes = 1 << 26;

// The image of `count` words. Fewer than two words, a negative unpacked size, one above
// kMaxPartsImageBytes, or one the packed bytes could never inflate to, fail before anything is
// inflated; the buffer then grows only as the stream yields, and the stream must fill the stated
// size exactly. A raw image is every byte after element 0, padding included.
bool UnpackImageWords(const int32_t* words, size_t count, std::vector<uint8_t>& image);

// The same through a script array: the array is written only once the words are ready, resized to
// their count first; an empty image leaves it untouched and counts as stored.
bool StoreImageInScriptArray(const std::vector<uint8_t>& image, vormelvm::IVMArray* array);
bool StorePackedImageInScriptArray(const std::vector<uint8_t>& image, vormelvm::IVMArray* array);
bool ReadImageFromScriptArray(vormelvm::IVMArray* array, std::vector<uint8_t>& image);

// True for 34..45; otherwise the refusal text goes to `report` (when given).
bool CheckPartsImageVersion(int32_t version, const PartsImageReport& report);

// ---- Images as bytes

// Full (`selected` false: every part, then the allocator) or selected image of the main scene.
// False at the first record that fails.
bool BuildPartsImage(CGUIEngine& engine, bool selected, std::vector<uint8_t>& image);
// The version and the record of the main-scene part with that number (made when missing).
bool BuildPartsTreeImage(CGUIEngine& engine, int32_t number, std::vector<uint8_t>& image);
// A scene's image read back into it (after the version): stack, messages, activities. The queues
// end holding only the saved messages, not what the restored parts announced while being read.
bool LoadSceneImage(CGUIScene& scene, int32_t version, fileimage::CFileImageAnalyser& in);
// A load that fails changes nothing. A whole or selected image is read into the scene on show;
// that scene is kept as its save writes it first (and the allocator copied), and put back when the
// image is refused. A scene its save refuses still takes a good image (a refused one then leaves
// it as far as it read). A part's record that fails leaves
// the part as it was (read again from its own record) or, when the load made it, gone.
bool LoadPartsImageBytes(CGUIEngine& engine, const std::vector<uint8_t>& image, const PartsImageReport& report);
bool LoadSelectedPartsImageBytes(CGUIEngine& engine, const std::vector<uint8_t>& image, const PartsImageReport& report);
bool LoadPartsTreeImageBytes(CGUIEngine& engine, int32_t number, const std::vector<uint8_t>& image,
                             const PartsImageReport& report);

// ---- The script operations (a failed save leaves the array as it was; a load never changes it)

bool SavePartsImage(CGUIEngine& engine, vormelvm::IVMArray* array, bool compress);
// Always packed.
bool SaveSelectedPartsImage(CGUIEngine& engine, vormelvm::IVMArray* array);
bool LoadPartsImage(CGUIEngine& engine, vormelvm::IVMArray* array, const PartsImageReport& report);
// Into the second scene; the allocator is not touched.
bool LoadSelectedPartsImage(CGUIEngine& engine, vormelvm::IVMArray* array, const PartsImageReport& report);
bool SavePartsTreeImage(CGUIEngine& engine, int32_t number, vormelvm::IVMArray* array);
bool LoadPartsTreeImage(CGUIEngine& engine, int32_t number, vormelvm::IVMArray* array, const PartsImageReport& report);

// ---- The parts inspector's images

// The full image, unpacked, into the inspector's writer.
bool WritePartsImage(CGUIEngine& engine, fileimage::CFileImageMaker& out);
// The version, then for states 1, 2 and 3 the distinct surfaces the part shows: a count, then per
// surface a present byte and, when present, width, height and the rows top first without stride
// (a widget view gives under state 1 every state picture of its input sub-parts and count 0 for
// states 2 and 3). For a missing part only the version, false.
bool WritePartSurfacesImage(CGUIEngine& engine, int32_t number, fileimage::CFileImageMaker& out);

}  // namespace partsengine
