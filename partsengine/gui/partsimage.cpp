#include "partsengine/gui/partsimage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "foundation/common/codepage.h"
#include "foundation/common/idmanager.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/wembly/zlibcodec.h"
#include "graphengine/graphengine/graphengine.h"
#include "graphengine/quabbit/sprite.h"
#include "graphengine/quabbit/spriteengine.h"
#include "partsengine/gui/callscope.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/guiscene.h"
#include "partsengine/gui/partscontroller.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/llparts.h"
#include "partsengine/sprites/loadbudget.h"
#include "partsengine/sprites/sprite.h"
#include "vm/api/vmarray.h"

namespace partsengine {

namespace {

namespace partsimage {

// Widget kinds are 0..15; parts views show sprite kinds from 16 on.
constexpr int32_t kLastWidgetKind = 15;

}  // namespace partsimage

// Room for the zlib header and trailer of a tiny stream on top of deflate's best ratio.
constexpr uint64_t kInflateSlack = 64;

// Bytes four to a word, little-endian (the runner's own byte order), the last word zero-padded.
void ToWords(const uint8_t* bytes, size_t size, std::vector<int32_t>& words, size_t first) {
    static_assert(std::endian::native == std::endian::little);
    const size_t count = (size + 3) / 4;
    words.resize(first + count);
    if (count) words.back() = 0;
    std::memcpy(words.data() + first, bytes, size);
}

bool StoreWords(const std::vector<int32_t>& words, vormelvm::IVMArray* array) {
    if (words.empty()) return true;
    if (!array || !array->Resize(static_cast<int32_t>(words.size()))) return false;
    if (array->GetCount() != static_cast<int32_t>(words.size())) return false;
    for (size_t i = 0; i < words.size(); ++i)
        if (!array->SetInt(static_cast<int32_t>(i), words[i])) return false;
    return true;
}

bool Store(const std::vector<uint8_t>& image, vormelvm::IVMArray* array, bool packed) {
    std::vector<int32_t> words;
    return PackImageWords(image, packed, words) && StoreWords(words, array);
}

// The image's version, checked; false when fewer than four bytes hold it.
bool ReadVersion(fileimage::CFileImageAnalyser& in, int32_t& version, const PartsImageReport& report) {
    return in.ReadInt32(version) && CheckPartsImageVersion(version, report);
}

fileimage::CFileImageMaker MakeWriter(const CGUIEngine& engine) {
    fileimage::CFileImageMaker out;
    out.GetData().reserve(static_cast<size_t>(std::max(engine.GetLargestImageSize(), 0)));
    return out;
}

bool SaveScene(CGUIScene& scene, bool selected, fileimage::CFileImageMaker& out) {
    if (!scene.GetControllerStack().SaveImage(out, selected)) return false;
    scene.GetMessages().SaveImage(out);
    return scene.GetActivities().SaveImage(out);
}

void RememberSize(CGUIEngine& engine, size_t size) {
    if (size > static_cast<size_t>(std::max(engine.GetLargestImageSize(), 0)))
        engine.SetLargestImageSize(static_cast<int32_t>(std::min<size_t>(size, INT32_MAX)));
}

// Adds the surfaces the sprite of a low-level part's state shows, each once (null for a sprite
// without one).
void AddStateSurfaces(const CLLParts& llparts, int32_t state, std::vector<ISurface*>& surfaces) {
    const auto sprite = llparts.GetStateSprite(state);
    if (!sprite.IsValid()) return;
    std::vector<std::shared_ptr<quabbit::CSprite>> engineSprites;
    sprite->CollectEngineSprites(engineSprites);
    for (const auto& engineSprite : engineSprites) {
        ISurface* surface = engineSprite ? engineSprite->m_surface.Get() : nullptr;
        if (std::find(surfaces.begin(), surfaces.end(), surface) == surfaces.end()) surfaces.push_back(surface);
    }
}

// The distinct surfaces the part shows in the state: a parts view's state sprite; for a widget,
// every state sprite of the sub-parts it takes input through, since the widget switches their
// states itself.
std::vector<ISurface*> CollectStateSurfaces(CGUIComponent& part, int32_t state) {
    std::vector<ISurface*> surfaces;
    if (CGUIPartsView* view = part.GetPartsViewIfAny()) {
        if (const auto llparts = view->GetLLParts(); llparts.IsValid())
            AddStateSurfaces(*llparts.Get(), state, surfaces);
        return surfaces;
    }
    const auto view = part.GetView();
    if (!view.IsValid()) return surfaces;
    InputTargetList front, back;
    view->CollectInputTargets(front, back, false);
    for (const auto& target : front) {
        CGUIPartsView* owner = target ? target->GetOwnerView() : nullptr;
        const auto llparts = owner ? owner->GetLLParts() : common::CInterfacePtr<CLLParts>();
        if (!llparts.IsValid()) continue;
        for (int32_t s = kStateNormal; s < kStateCount; ++s) AddStateSurfaces(*llparts.Get(), s, surfaces);
    }
    return surfaces;
}

// The textures and buffers only the old scene used go before the loaded one asks for its own.
void PurgeGraphics() {
    IMainSystem* system = mainsystem::GetMainSystem();
    if (!system) return;
    const common::CInterfacePtr<IGraphEngine> graph(
        static_cast<IGraphEngine*>(system->QueryInterface(&iid::IGraphEngine)));
    if (!graph.IsValid()) return;
    // The still-frame check holds the last frame's textures; the load changes the frame anyway.
    quabbit::ForgetShownFrame();
    graph->PurgeResources();
}

}  // namespace

// ---- The container

bool PackImageWords(const std::vector<uint8_t>& image, bool packed, std::vector<int32_t>& words) {
    words.clear();
    if (image.empty()) return true;
    // The load takes no larger image: one written past it would answer true and never load.
    if (image.size() > static_cast<size_t>(kMaxPartsImageBytes)) return false;
    if (!packed) {
        words.push_back(0);
        ToWords(image.data(), image.size(), words, 1);
        return true;
    }
    const auto compressor = wembly::CreateZlibCompressor(wembly::kZlibModeDefault);
    if (!compressor.IsValid()) return false;
    IMemory* stream = compressor->Compress(image.data(), static_cast<uint32_t>(image.size()));
    if (!stream) return false;
    words.push_back(static_cast<int32_t>(image.size()));
    ToWords(stream->GetData(), static_cast<size_t>(stream->GetSize()), words, 1);
    stream->Release();
    return true;
}

bool UnpackImageWords(const int32_t* words, size_t count, std::vector<uint8_t>& image) {
    image.clear();
    if (!words || count < 2) return false;
    const size_t stored = (count - 1) * 4;
    std::vector<uint8_t> bytes(stored);
    std::memcpy(bytes.data(), words + 1, stored);
    const int32_t unpacked = words[0];
    if (unpacked == 0) {
        image = std::move(bytes);
        return true;
    }
    // Sized from the script's own number: refused before anything is inflated when the bytes
    // cannot hold it or it passes the bound, and the buffer grows only as the stream yields.
    if (unpacked < 0 || unpacked > kMaxPartsImageBytes ||
        !wembly::InflatedSizePlausible(stored, static_cast<uint64_t>(unpacked), kInflateSlack))
        return false;
    return wembly::InflateGrowing(image, static_cast<uint64_t>(unpacked), bytes.data(), bytes.size());
}

bool StoreImageInScriptArray(const std::vector<uint8_t>& image, vormelvm::IVMArray* array) {
    return Store(image, array, false);
}

bool StorePackedImageInScriptArray(const std::vector<uint8_t>& image, vormelvm::IVMArray* array) {
    return Store(image, array, true);
}

bool ReadImageFromScriptArray(vormelvm::IVMArray* array, std::vector<uint8_t>& image) {
    image.clear();
    if (!array) return false;
    const int32_t count = array->GetCount();
    if (count < 2) return false;
    const int32_t* first = array->GetIntAddress(0);
    const int32_t* last = array->GetIntAddress(count - 1);
    // Int elements lie one word apart; anything else is not an image array.
    if (!first || !last || last - first != count - 1) return false;
    return UnpackImageWords(first, static_cast<size_t>(count), image);
}

bool CheckPartsImageVersion(int32_t version, const PartsImageReport& report) {
    const char* message = nullptr;
    if (version < kPartsImageOldestVersion)
        message = "バージョン３４未満のパーツデータはロードすることが出来ません";
    else if (version > kPartsDataVersion)
        message = "バージョン４５より新しいパーツデータはロードすることが出来ません";
    if (!message) return true;
    if (report) report(common::Cp932(message));
    return false;
}

// ---- Images as bytes

bool BuildPartsImage(CGUIEngine& engine, bool selected, std::vector<uint8_t>& image) {
    fileimage::CFileImageMaker out = MakeWriter(engine);
    out.WriteInt32(kPartsDataVersion);
    if (!SaveScene(engine.GetMainScene(), selected, out)) return false;
    if (!selected && !engine.GetScriptNumbers().Save(out)) return false;
    image = out.TakeData();
    return true;
}

bool BuildPartsTreeImage(CGUIEngine& engine, int32_t number, std::vector<uint8_t>& image) {
    fileimage::CFileImageMaker out = MakeWriter(engine);
    out.WriteInt32(kPartsDataVersion);
    if (!engine.GetMainScene().SaveTree(number, out)) return false;
    image = out.TakeData();
    return true;
}

namespace {

// The old scene goes before the purge, so that what only it showed goes with it (unless the load
// was asked for from inside a frame, which still stands in the old parts).
void EmptyForLoad(CGUIScene& scene) {
    scene.GetControllerStack().Reset();
    scene.GetMessages().Clear();
    PurgeGraphics();
}

// The scene's records read into it, emptied first; the caller holds the stack's load guard.
bool ReadScene(CGUIScene& scene, int32_t version, fileimage::CFileImageAnalyser& in) {
    EmptyForLoad(scene);
    // Restored message windows build their text, running script code that may change anything
    // but a second load into this scene.
    const CEngineCallScope scope;
    if (!scene.GetControllerStack().LoadImage(version, in)) return false;
    // Widgets rebuilt from their records announce what they restore (a combo box its selection):
    // none of that is the player's, only the saved queues are.
    scene.GetMessages().Clear();
    if (!scene.GetMessages().LoadImage(version, in)) return false;
    // After the parts: an activity's names are matched against the parts already back.
    return scene.GetActivities().LoadImage(in, &scene.GetControllerStack());
}

// What a whole or selected load changes in its scene, kept before the scene is emptied so that a
// refused image can be undone: the scene's records as a save writes them (every part), or, for a
// scene whose stack was reset (no layers), what the reset left. Read back outside any image's
// budget: the scene held all of it already.
class CKeptScene {
public:
    // False when the scene cannot be kept (a part its save refuses, or a reset scene that still
    // holds activities).
    bool Keep(CGUIEngine& engine, CGUIScene& scene) {
        fileimage::CFileImageMaker out = MakeWriter(engine);
        CGUIControllerStack& stack = scene.GetControllerStack();
        m_reset = stack.GetBaseController() == nullptr;
        if (m_reset) {
            if (scene.GetActivities().GetCount() != 0) return false;
            m_inputDepth = stack.GetInputDepth();
            m_inputEnabled = stack.IsInputEnabled();
            m_clickSound = stack.GetLayerClickSound();
            if (!stack.GetRegistry().GetAlphaClippers().Save(out)) return false;
            scene.GetMessages().SaveImage(out);
        } else if (!SaveScene(scene, false, out)) {
            return false;
        }
        m_records = out.TakeData();
        return true;
    }

    void Restore(CGUIScene& scene) const {
        fileimage::CFileImageAnalyser in(m_records);
        try {
            if (m_reset ? RestoreReset(scene, in) : ReadScene(scene, kPartsDataVersion, in)) return;
        } catch (const std::bad_alloc&) {
        }
        // Only when memory runs out or an activity's source file no longer reads: nothing half read
        // stays.
        common::TraceOutputLine("parts load: the scene kept for a refused image did not load back; it is emptied");
        EmptyForLoad(scene);
        scene.GetActivities().Clear();
    }

private:
    bool RestoreReset(CGUIScene& scene, fileimage::CFileImageAnalyser& in) const {
        EmptyForLoad(scene);
        scene.GetActivities().Clear();
        CGUIControllerStack& stack = scene.GetControllerStack();
        stack.RestoreResetState(m_inputDepth, m_inputEnabled, m_clickSound);
        return stack.GetRegistry().GetAlphaClippers().Load(in) && scene.GetMessages().LoadImage(kPartsDataVersion, in);
    }

    std::vector<uint8_t> m_records;
    bool m_reset = false;
    int32_t m_inputDepth = 0;
    bool m_inputEnabled = true;
    std::string m_clickSound;
};

// Reads an image into the scene on show; a refused image puts back what the scene held, and the
// allocator (`numbers`, for a whole image) as it was. The scene is read in place, never beside a
// second one: a playing movie's sound and a 3-D layer's plug-in belong to the parts on show.
bool LoadKeepingScene(CGUIEngine& engine, CGUIScene& scene, common::CIDManager* numbers,
                      const std::function<bool(CGUIScene&)>& read) {
    // Held through the undoing too: script code the load runs starts no other load here.
    const CGUIControllerStack::CLoad load(scene.GetControllerStack());
    if (load.Refused()) return false;
    // A scene its own save refuses (a text past what a record stores) still takes a good image:
    // the player's save must load. Only a refusal then leaves it as far as the image read.
    CKeptScene kept;
    const bool keptScene = kept.Keep(engine, scene);
    if (!keptScene)
        common::TraceOutputLine(
            "parts load: the scene on show cannot be kept; a refused image leaves it as far as "
            "it read");
    std::optional<common::CIDManager> numbersBefore;
    if (numbers) numbersBefore = *numbers;
    bool loaded = false;
    {
        const CPartsImageLoad budget;
        try {
            loaded = read(scene);
        } catch (const std::bad_alloc&) {
            loaded = false;  // memory the image cannot have: refused as damaged data is
        }
    }
    if (loaded) return true;
    if (keptScene) kept.Restore(scene);
    if (numbers) *numbers = std::move(*numbersBefore);
    return false;
}

}  // namespace

bool LoadSceneImage(CGUIScene& scene, int32_t version, fileimage::CFileImageAnalyser& in) {
    const CPartsImageLoad budget;
    const CGUIControllerStack::CLoad load(scene.GetControllerStack());
    if (load.Refused()) return false;
    return ReadScene(scene, version, in);
}

bool LoadPartsImageBytes(CGUIEngine& engine, const std::vector<uint8_t>& image, const PartsImageReport& report) try {
    fileimage::CFileImageAnalyser in(image);
    int32_t version = 0;
    if (!ReadVersion(in, version, report)) return false;
    common::CIDManager& numbers = engine.GetScriptNumbers();
    return LoadKeepingScene(engine, engine.GetMainScene(), &numbers, [&](CGUIScene& scene) {
        return ReadScene(scene, version, in) && numbers.Load(version, in);
    });
} catch (const std::bad_alloc&) {
    return false;  // memory the image cannot have: refused as damaged data is
}

bool LoadSelectedPartsImageBytes(CGUIEngine& engine, const std::vector<uint8_t>& image,
                                 const PartsImageReport& report) try {
    fileimage::CFileImageAnalyser in(image);
    int32_t version = 0;
    if (!ReadVersion(in, version, report)) return false;
    return LoadKeepingScene(engine, engine.GetSecondScene(), nullptr,
                            [&](CGUIScene& scene) { return ReadScene(scene, version, in); });
} catch (const std::bad_alloc&) {
    return false;  // memory the image cannot have: refused as damaged data is
}

bool LoadPartsTreeImageBytes(CGUIEngine& engine, int32_t number, const std::vector<uint8_t>& image,
                             const PartsImageReport& report) try {
    const CPartsImageLoad budget;
    fileimage::CFileImageAnalyser in(image);
    int32_t version = 0;
    if (!ReadVersion(in, version, report)) return false;
    const CEngineCallScope scope;
    const CGUIControllerStack::CLoad load(engine.GetMainScene().GetControllerStack());
    if (load.Refused()) return false;
    // What the part announces while its record is read (a combo box its selection) is not the
    // player's, as in a whole load: the queues end as they were.
    CGUIScene& scene = engine.GetMainScene();
    fileimage::CFileImageMaker held;
    scene.GetMessages().SaveImage(held);
    // A refused record leaves the part as it was: read again from its own record, or gone when the
    // load made it.
    const bool existed = scene.Exists(number);
    std::vector<uint8_t> before;
    if (existed && !BuildPartsTreeImage(engine, number, before)) before.clear();
    const bool loaded = scene.LoadTree(number, version, in);
    if (!loaded && !existed) {
        scene.GetControllerStack().DeleteComponent(number);
    } else if (!loaded && !before.empty()) {
        fileimage::CFileImageAnalyser again(before);
        int32_t ownVersion = 0;
        if (again.ReadInt32(ownVersion)) scene.LoadTree(number, ownVersion, again);
    }
    scene.GetMessages().Clear();
    fileimage::CFileImageAnalyser back(held.GetData());
    scene.GetMessages().LoadImage(kPartsDataVersion, back);
    return loaded;
} catch (const std::bad_alloc&) {
    return false;  // memory the image cannot have: refused as damaged data is
}

// ---- The script operations

bool SavePartsImage(CGUIEngine& engine, vormelvm::IVMArray* array, bool compress) {
    std::vector<uint8_t> image;
    if (!BuildPartsImage(engine, false, image) || !Store(image, array, compress)) return false;
    RememberSize(engine, image.size());
    return true;
}

bool SaveSelectedPartsImage(CGUIEngine& engine, vormelvm::IVMArray* array) {
    std::vector<uint8_t> image;
    if (!BuildPartsImage(engine, true, image) || !Store(image, array, true)) return false;
    RememberSize(engine, image.size());
    return true;
}

bool SavePartsTreeImage(CGUIEngine& engine, int32_t number, vormelvm::IVMArray* array) {
    std::vector<uint8_t> image;
    return BuildPartsTreeImage(engine, number, image) && Store(image, array, true);
}

bool LoadPartsImage(CGUIEngine& engine, vormelvm::IVMArray* array, const PartsImageReport& report) {
    std::vector<uint8_t> image;
    return ReadImageFromScriptArray(array, image) && LoadPartsImageBytes(engine, image, report);
}

bool LoadSelectedPartsImage(CGUIEngine& engine, vormelvm::IVMArray* array, const PartsImageReport& report) {
    std::vector<uint8_t> image;
    return ReadImageFromScriptArray(array, image) && LoadSelectedPartsImageBytes(engine, image, report);
}

bool LoadPartsTreeImage(CGUIEngine& engine, int32_t number, vormelvm::IVMArray* array, const PartsImageReport& report) {
    std::vector<uint8_t> image;
    return ReadImageFromScriptArray(array, image) && LoadPartsTreeImageBytes(engine, number, image, report);
}

// ---- The parts inspector's images

bool WritePartsImage(CGUIEngine& engine, fileimage::CFileImageMaker& out) {
    const size_t largest = static_cast<size_t>(std::max(engine.GetLargestImageSize(), 0));
    if (out.GetData().capacity() - out.GetSize() < largest) out.GetData().reserve(out.GetSize() + largest);
    out.WriteInt32(kPartsDataVersion);
    return SaveScene(engine.GetMainScene(), false, out) && engine.GetScriptNumbers().Save(out);
}

bool WritePartSurfacesImage(CGUIEngine& engine, int32_t number, fileimage::CFileImageMaker& out) {
    out.WriteInt32(kPartsDataVersion);
    const auto part = engine.GetMainScene().FindComponent(number);
    if (!part) return false;
    const bool widget = part->GetSpriteType(kStateNormal) <= partsimage::kLastWidgetKind;
    for (int32_t state = kStateNormal; state < kStateCount; ++state) {
        std::vector<ISurface*> surfaces;
        if (!widget || state == kStateNormal) surfaces = CollectStateSurfaces(*part, state);
        out.WriteInt32(static_cast<int32_t>(surfaces.size()));
        for (ISurface* surface : surfaces) {
            out.WriteByte(surface ? 1 : 0);
            if (!surface) continue;
            const int32_t width = surface->GetWidth(), height = surface->GetHeight();
            out.WriteInt32(width);
            out.WriteInt32(height);
            for (int32_t y = 0; y < height && width > 0; ++y) out.WriteBytes(surface->GetPixelAddress(0, y), width * 4);
        }
    }
    return true;
}

}  // namespace partsengine
