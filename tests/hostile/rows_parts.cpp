// The parts engine's readers: flat animations as the flat engine reads a file, construction step
// lists as a construction sprite's record reads one (and built, as a build of the sprite builds
// them), and parts save images as a script array brings them (unpacked, then read into a fresh
// scene), and activity texts as the activity table reads one.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "exfile/exloader.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/usernotice.h"
#include "partsengine/construction/constructionprocess.h"
#include "partsengine/construction/constructionworker.h"
#include "partsengine/flat/flatdata.h"
#include "partsengine/gui/activity.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guimessage.h"
#include "partsengine/gui/guiscene.h"
#include "partsengine/gui/partsimage.h"
#include "partsengine/gui/partsmotion.h"
#include "partsengine/gui/partsservices.h"
#include "partsengine/sprites/loadbudget.h"
#include "tests/hostile/hostile.h"
#include "tools/partsimage/partsimage.h"
#include "tools/steplist/steplist.h"

namespace hostile {
namespace {

Outcome Of(bool loaded) { return loaded ? Outcome::kLoaded : Outcome::kRefused; }

// ---- Flat animations

// A "FLAT" chunk of the 64-byte header at data version 15 (graphic layers store a key count for
// every frame, timelines are packed).
Bytes FlatHeader() {
    Bytes b{'F', 'L', 'A', 'T'};
    Put32(b, 64);
    for (uint32_t v : {15u, 30u, 640u, 480u}) Put32(b, v);
    for (int i = 0; i < 2; ++i) Put32(b, 0x3F800000u);  // 1.0f
    for (uint32_t v : {640u, 480u, 0u}) Put32(b, v);
    b.resize(b.size() + 28, 0);
    return b;
}

// A main timeline chunk: the stated unpacked size, then the packed bytes.
Bytes TimelineChunk(uint32_t unpacked, const Bytes& packed) {
    Bytes b{'M', 'T', 'L', 'C'};
    Put32(b, static_cast<uint32_t>(4 + packed.size()));
    Put32(b, unpacked);
    b.insert(b.end(), packed.begin(), packed.end());
    return b;
}

// One graphic layer of 15 × 2^20 frames without keys: a 63 MB timeline packed into a few tens of
// kilobytes.
Bytes FlatLongEmptyLayer() {
    constexpr uint32_t kFrames = 15u << 20;
    DeflateStream z;
    Bytes head;
    Put32(head, 1);                              // layers
    for (int i = 0; i < 2; ++i) Put32(head, 0);  // empty name and item name
    for (uint32_t v : {3u, 0u, kFrames}) Put32(head, v);
    z.Add(head);
    z.AddRepeated(Bytes(4096, 0), kFrames / 1024);
    const auto plain = static_cast<uint32_t>(z.PlainSize());
    Bytes file = FlatHeader();
    const Bytes chunk = TimelineChunk(plain, z.Finish());
    file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

// A timeline that states two gigabytes over 2.1 MB of packed bytes (enough for deflate's best
// ratio to reach it) whose stream ends after a megabyte.
Bytes FlatTimelineDeclaresTwoGigabytes() {
    DeflateStream z;
    Bytes head;
    Put32(head, 1);
    for (int i = 0; i < 2; ++i) Put32(head, 0);
    for (uint32_t v : {3u, 0u, 262144u}) Put32(head, v);
    z.Add(head);
    z.AddRepeated(Bytes(4096, 0), 256);
    Bytes packed = z.Finish();
    packed.resize(2100000, 0x5A);
    Bytes file = FlatHeader();
    const Bytes chunk = TimelineChunk(0x7FFFFFF0u, packed);
    file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

Outcome LoadFlat(const Bytes& file, const std::string&) {
    partsengine::CFlatData flat;
    return Of(flat.Read(file.data(), static_cast<int64_t>(file.size())));
}

// ---- Construction step lists

// A step list of `count` steps whose command names no step, then the surface area.
Bytes StepsOutsideTheTable(uint32_t count) {
    Bytes b;
    Put32(b, count);
    b.reserve(b.size() + size_t{count} * 4 + 16);
    for (uint32_t i = 0; i < count; ++i) Put32(b, 0xFFFFFFFFu);
    for (int i = 0; i < 4; ++i) Put32(b, 0);
    return b;
}

Outcome LoadSteps(const Bytes& file, const std::string&) {
    const partsengine::CPartsImageLoad budget;
    fileimage::CFileImageAnalyser in(file);
    partsengine::CConstructionProcessList list;
    return Of(partsengine::ReadConstructionList(in, partsengine::kPartsDataVersion, list));
}

// A surface as wide as the runner makes one (16384 × 2048, the 128 MiB bound), then a wide
// polyline zigzagging between its sides, 16 pixels further down at each turn: every bar spans the
// whole width, and each bar kept for the flush held two rows of that width (128 KB a bar).
Bytes ZigzagPolyline(int32_t points) {
    constexpr int32_t kWidth = 16384, kHeight = 2048;
    steplist::SStep surface;
    surface.command = partsengine::kStepCreateSurface;
    surface.w = kWidth;
    surface.h = kHeight;
    steplist::SStep line;
    line.command = partsengine::ShapeCommand(partsengine::kShapePolyline, partsengine::kStepPixel);
    line.r = 255;
    line.lineWidth = 3;
    line.coordinates.reserve(size_t{2} * static_cast<size_t>(points));
    for (int32_t i = 0; i < points; ++i) {
        line.coordinates.push_back(i % 2 == 0 ? 0 : kWidth - 1);
        line.coordinates.push_back(i * 16 % kHeight);
    }
    return steplist::WriteStepList({surface, line}, 0, 0, kWidth, kHeight, partsengine::kPartsDataVersion);
}

// Loaded: the list read and built, every step drawn.
Outcome BuildSteps(const Bytes& file, const std::string&) {
    static const bool ready = [] {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        return true;
    }();
    (void)ready;
    fileimage::CFileImageAnalyser in(file);
    partsengine::CConstructionProcessList list;
    if (!partsengine::ReadConstructionList(in, partsengine::kPartsDataVersion, list)) return Outcome::kRefused;
    partsengine::CConstructionWorker worker;
    bool failed = false;
    const common::CInterfacePtr<ISurface> built = worker.Construct(list, failed);
    return Of(built.IsValid() && !failed);
}

// ---- Parts save images

constexpr int32_t kVersion = partsengine::kPartsDataVersion;
constexpr int32_t kBaseAuxiliary = 900000, kBaseRoot = 900001;

partsimage::SPart Part(int32_t number, int32_t parent, std::vector<int32_t> children) {
    partsimage::SPart p;
    p.number = number;
    p.model.parent = parent;
    p.model.children = std::move(children);
    return p;
}

// The given parts (numbered below the base layer's), then the base layer's two parts; the root
// lists `rootChildren`.
partsimage::SScene Scene(std::vector<partsimage::SPart> parts, std::vector<int32_t> rootChildren) {
    partsimage::SScene scene;
    parts.push_back(Part(kBaseAuxiliary, 0, {}));
    parts.push_back(Part(kBaseRoot, 0, std::move(rootChildren)));
    scene.parts = std::move(parts);
    scene.base = {kBaseAuxiliary, kBaseRoot};
    return scene;
}

// Ten thousand parts, each the only child of the one before, under the base layer's root: each
// relink walks the chain above the part, and looks every part of it up in the chain.
Bytes ImageDeepChain() {
    constexpr int32_t kParts = 10000;
    std::vector<partsimage::SPart> parts;
    parts.reserve(kParts);
    for (int32_t i = 1; i <= kParts; ++i)
        parts.push_back(
            Part(i, i == 1 ? kBaseRoot : i - 1, i < kParts ? std::vector<int32_t>{i + 1} : std::vector<int32_t>{}));
    return partsimage::FullImage(Scene(std::move(parts), {1}), {}, kVersion, false);
}

// Thirty thousand parts under the base layer's root, which lists them two hundred thousand times
// over: each relinked child was searched for in the list rebuilt so far, twice.
Bytes ImageWideRoot() {
    constexpr int32_t kParts = 30000, kListed = 200000;
    std::vector<partsimage::SPart> parts;
    parts.reserve(kParts);
    for (int32_t i = 1; i <= kParts; ++i) parts.push_back(Part(i, kBaseRoot, {}));
    std::vector<int32_t> listed(kListed);
    for (int32_t i = 0; i < kListed; ++i) listed[static_cast<size_t>(i)] = i % kParts + 1;
    return partsimage::FullImage(Scene(std::move(parts), std::move(listed)), {}, kVersion, false);
}

// Half a million activity table entries without files: each name was looked for in the whole table.
Bytes ImageManyActivities() {
    constexpr int32_t kActivities = 500000;
    partsimage::SScene scene = Scene({}, {});
    Bytes image = partsimage::Header(kVersion);
    partsimage::WriteStack(image, scene, kVersion);
    partsimage::WriteMessages(image, scene, kVersion);
    Put32(image, kActivities);
    for (int32_t i = 0; i < kActivities; ++i) {
        PutText(image, "a" + std::to_string(i));
        PutText(image, "");
        for (uint32_t v : {6u, 0u, 0u, 0u}) Put32(image, v);  // record version 6, no names, keys
    }
    return image;
}

// Fifteen million message variables of no type, one byte each, in the main queue.
Bytes ImageOneByteVariables() {
    constexpr uint32_t kVariables = 15000000;
    partsimage::SScene scene = Scene({}, {});
    Bytes image = partsimage::Header(kVersion);
    partsimage::WriteStack(image, scene, kVersion);
    Put32(image, 1);
    for (uint32_t v : {1u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u, kVariables}) Put32(image, v);
    image.resize(image.size() + kVariables, 0);
    Put32(image, 0);  // deferred queue
    Put32(image, 0);  // activities
    return image;
}

// The words of a script array holding the image raw.
Bytes Raw(const Bytes& image) {
    Bytes words;
    Put32(words, 0);
    words.insert(words.end(), image.begin(), image.end());
    while (words.size() % 4) words.push_back(0);
    return words;
}

// Packed words that state a gigabyte over 1.1 MB (enough for deflate's best ratio to reach it)
// whose stream ends after a megabyte.
Bytes WordsStatingAGigabyte() {
    DeflateStream z;
    z.AddRepeated(Bytes(4096, 0), 256);
    Bytes packed = z.Finish();
    packed.resize(1100000, 0x5A);
    Bytes words;
    Put32(words, 1u << 30);
    words.insert(words.end(), packed.begin(), packed.end());
    return words;
}

struct SWorld {
    SWorld() : scene(&services) { services.constructionWorker = &worker; }
    partsengine::CConstructionWorker worker;
    partsengine::SPartsServices services;
    partsengine::CGUIScene scene;
};

Outcome LoadImageWords(const Bytes& file, const std::string&) {
    static const bool ready = [] {
        static usernotice::SDialogForms forms;
        forms.error = [](std::string_view) {};
        usernotice::SetDialogForms(&forms);
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        return true;
    }();
    (void)ready;
    std::vector<int32_t> words(file.size() / 4);
    std::memcpy(words.data(), file.data(), words.size() * 4);
    Bytes image;
    if (!partsengine::UnpackImageWords(words.data(), words.size(), image)) return Outcome::kRefused;
    SWorld world;
    fileimage::CFileImageAnalyser in(image);
    int32_t version = 0;
    if (!in.ReadInt32(version) || !partsengine::CheckPartsImageVersion(version, nullptr)) return Outcome::kRefused;
    return Of(partsengine::LoadSceneImage(world.scene, version, in));
}

// ---- Parts motions

// The main EX data's motion tree as text: `motions` tables named m0, m1, ... of `frames` rows each
// (frames counted from 0, a Frame column alone).
Bytes MotionTree(int32_t motions, int32_t frames) {
    std::string text = common::Cp932("Ｅ＿パーツモーション\n");
    for (int32_t m = 0; m < motions; ++m) {
        text += "*\tm" + std::to_string(m) + " (int Frame)\n{\n";
        for (int32_t f = 0; f < frames; ++f) text += "\t" + std::to_string(f) + "\n";
        text += "}\n";
    }
    return Bytes(text.begin(), text.end());
}

Outcome LoadMotions(const Bytes& file, const std::string&) {
    if (!mainexfile::CreateMainEXFile()) return Outcome::kRefused;
    const auto reader =
        exfile::CreateEXReaderFromText(reinterpret_cast<const char*>(file.data()), static_cast<int32_t>(file.size()));
    if (reader.IsNull() || !mainexfile::GetEXReaderList()->AddBack(reader.Get())) return Outcome::kRefused;
    partsengine::PartsMotionMap motions;
    return Of(partsengine::LoadPartsMotions(motions));
}

// ---- Activity texts

// An activity of `blocks` plain part blocks side by side, a few bytes of text each: every block
// becomes a whole part, and the tree finds each block by walking the blocks before it.
Bytes ActivityManyBlocks(int32_t blocks) {
    std::string text = common::Cp932("バージョン = 3\r\nアクティビティ\r\n\r\n");
    const std::string kind = common::Cp932("*\t*\t種類別情報\r\n*\t*\t*\tパーツタイプ = 10\r\n");
    for (int32_t i = 0; i < blocks; ++i) text += "*\t\"p" + std::to_string(i) + "\"\r\n" + kind;
    return Bytes(text.begin(), text.end());
}

Outcome LoadActivity(const Bytes& file, const std::string&) {
    static const bool ready = [] {
        static usernotice::SDialogForms forms;
        forms.error = [](std::string_view) {};
        usernotice::SetDialogForms(&forms);
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        return true;
    }();
    (void)ready;
    partsengine::CConstructionWorker worker;
    partsengine::SPartsServices services;
    services.constructionWorker = &worker;
    partsengine::CGUIMessageList messages;
    partsengine::CGUIControllerStack stack(&messages, &services);
    partsengine::CActivityData activity;
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    return Of(activity.ReadText(text, &stack, true));
}

HOSTILE_ROWS(
    Row{"flat/fifteen-mebi-frames-without-keys", FlatLongEmptyLayer, LoadFlat, Row::Expect::kLoaded},
    Row{"flat/timeline-states-two-gigabytes", FlatTimelineDeclaresTwoGigabytes, LoadFlat, Row::Expect::kRefused},
    Row{"steplist/ten-million-steps-outside-the-table", [] { return StepsOutsideTheTable(10000000); }, LoadSteps,
        Row::Expect::kRefused},
    Row{"steplist/most-steps-outside-the-table", [] { return StepsOutsideTheTable(65536); }, LoadSteps,
        Row::Expect::kLoaded},
    // The bars kept for the flush stay within their budget beside the surface and the batch's
    // plane (256 MB together): they kept 537 MB more before, and as much again for every 4096
    // points more.
    Row{"construction/zigzag-polyline-of-4096-points-across-the-widest-surface", [] { return ZigzagPolyline(4096); },
        BuildSteps, Row::Expect::kLoaded, 480},
    Row{"parts-image/ten-thousand-deep-parent-chain", [] { return Raw(ImageDeepChain()); }, LoadImageWords,
        Row::Expect::kRefused},
    Row{"parts-image/two-hundred-thousand-children-under-one-part", [] { return Raw(ImageWideRoot()); }, LoadImageWords,
        Row::Expect::kLoaded},
    Row{"parts-image/half-a-million-activities", [] { return Raw(ImageManyActivities()); }, LoadImageWords,
        Row::Expect::kLoaded},
    Row{"parts-image/fifteen-million-one-byte-message-variables", [] { return Raw(ImageOneByteVariables()); },
        LoadImageWords, Row::Expect::kRefused},
    Row{"parts-image/packed-size-states-a-gigabyte", WordsStatingAGigabyte, LoadImageWords, Row::Expect::kRefused},
    Row{"parts-motions/forty-thousand-motions", [] { return MotionTree(40000, 1); }, LoadMotions, Row::Expect::kLoaded},
    Row{"activity/forty-thousand-part-blocks", [] { return ActivityManyBlocks(40000); }, LoadActivity,
        Row::Expect::kRefused},
    Row{"activity/a-thousand-part-blocks", [] { return ActivityManyBlocks(1000); }, LoadActivity,
        Row::Expect::kLoaded});

}  // namespace
}  // namespace hostile
