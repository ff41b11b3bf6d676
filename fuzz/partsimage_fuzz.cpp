// Parts save images from any bytes. The first byte picks the image (0 full, 1 selected, 2 a single
// part's tree); the rest are the script array's words as they arrive (element 0 the unpacked size
// or 0, then the stored bytes), unpacked, checked and read into a fresh scene. Whatever loads must
// save again, and that image must load and save to the same bytes, into a fresh scene and over
// the parts of a scene loaded before.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/common/idmanager.h"
#include "foundation/shellapi/usernotice.h"
#include "partsengine/construction/constructionworker.h"
#include "partsengine/gui/guiscene.h"
#include "partsengine/gui/partsimage.h"
#include "partsengine/gui/partsservices.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/sprite.h"
#include "partsengine/sprites/text/textsprite.h"

namespace {

using namespace partsengine;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kTreePart = 10;

struct SWorld {
    SWorld() : scene(&services), numbers(1, 999999998) {}
    SPartsServices services;
    CGUIScene scene;
    common::CIDManager numbers;
};

// Loads the image into the world; false when it does not read.
bool Load(SWorld& world, uint8_t kind, const Bytes& image) {
    fileimage::CFileImageAnalyser in(image);
    int32_t version = 0;
    if (!in.ReadInt32(version) || !CheckPartsImageVersion(version, nullptr)) return false;
    if (kind == 2) return world.scene.LoadTree(kTreePart, version, in);
    if (!LoadSceneImage(world.scene, version, in)) return false;
    return kind == 1 || world.numbers.Load(version, in);
}

// The image the world saves; false when a record fails.
bool Save(SWorld& world, uint8_t kind, Bytes& image) {
    fileimage::CFileImageMaker out;
    out.WriteInt32(kPartsDataVersion);
    if (kind == 2) {
        if (!world.scene.SaveTree(kTreePart, out)) return false;
    } else {
        if (!world.scene.GetControllerStack().SaveImage(out, kind == 1)) return false;
        world.scene.GetMessages().SaveImage(out);
        if (!world.scene.GetActivities().SaveImage(out)) return false;
        if (kind == 0 && !world.numbers.Save(out)) return false;
    }
    image = out.TakeData();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        static usernotice::SDialogForms forms;
        forms.error = [](std::string_view) {};
        usernotice::SetDialogForms(&forms);
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        RegisterTextSpriteKind();
        RegisterConstructionSpriteKind();
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    const uint8_t kind = data[0] % 3;
    std::vector<int32_t> words((size - 1) / 4);
    if (!words.empty()) std::memcpy(words.data(), data + 1, words.size() * 4);
    Bytes image;
    if (!UnpackImageWords(words.data(), words.size(), image)) return 0;

    static CConstructionWorker worker;
    Bytes first;
    {
        SWorld world;
        world.services.constructionWorker = &worker;
        if (!Load(world, kind, image) || !Save(world, kind, first)) return 0;
        // Loaded over the parts the fuzzed image left, it ends as in a fresh scene.
        Bytes over;
        if (!Load(world, kind, first) || !Save(world, kind, over) || over != first) __builtin_trap();
    }
    SWorld again;
    again.services.constructionWorker = &worker;
    Bytes second;
    if (!Load(again, kind, first) || !Save(again, kind, second) || second != first) __builtin_trap();
    // And over the very parts it made.
    if (!Load(again, kind, first) || !Save(again, kind, second) || second != first) __builtin_trap();
    return 0;
}
