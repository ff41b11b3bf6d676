// Seeds for flat_fuzz: flats written by flatpack at the versions of each gate, old and new
// headers, scrambled and plain names, every item kind, atlases, script and sound keys.
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "tools/cgpack/cgpack.h"
#include "tools/flatpack/flatpack.h"
#include "tools/wavgen/wavgen.h"

// Makes one small picture and one short sound, then packs them into many flats. The nested loops
// cover 13 versions in both header forms, giving 26 seeds that share one layout, and a last flat
// is built for playback. Layers refer to library items and atlas pictures by name, so a name
// changed in one place must be changed in the other. All flats are collected first and numbered in
// that order, which leaves the playback flat last.
int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<uint8_t> qnt;
    // Every flat below embeds this picture, so a failure here is reported before any seed is
    // written.
    if (!cgpack::WriteQNT(cgpack::MakeTestImage(4, 3, true, true, 1), cgpack::QNTOptions(), qnt))
        seedwriter::Fail("a QNT picture");
    wavgen::SPcm pcm;
    pcm.frames = 16;
    const std::vector<uint8_t> wav = wavgen::MakeWav(pcm);

    std::vector<std::vector<uint8_t>> seeds;
    // The same version goes into the header and into the item builders that take one, so the two
    // agree within a flat.
    for (int32_t version : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 14, 15}) {
        for (bool newForm : {false, true}) {
            flatpack::SHeader header;
            header.newForm = newForm;
            header.version = version;
            flatpack::SGraphicKey key;
            key.x = 1.5f;
            key.alpha = 100;
            // Three frames with one key, no key and two keys, matching the layer length of 3.
            flatpack::SLayer graphic{"g", "img", 3, 1, 3, {{key}, {}, {key, key}}, {}, {}};
            flatpack::SLayer sound{"s", "se", 4, 0, 4, {}, {0, 2}, {}};
            flatpack::SLayer script{"c", "", 5, 0, 4, {}, {}, {}};
            // The first key has a jump target and a label, the second has neither but carries the
            // value 7.
            script.scriptKeys = {flatpack::SScriptKey{1, 3, false, std::string("l"), {}, true},
                                 flatpack::SScriptKey{3, std::nullopt, true, std::nullopt, {7}, true}};
            flatpack::STimeline timeline;
            timeline.layers = {graphic, sound, script};
            flatpack::SEmitter emitter;
            emitter.particleName = "img";
            emitter.lifetime = 2;
            flatpack::SFlat flat;
            flat.chunks = {
                flatpack::HeaderChunk(header), flatpack::TimelineChunk(timeline),
                flatpack::LibraryChunk({flatpack::ImageItem("img", qnt, 1, version), flatpack::SoundItem("se", wav),
                                        flatpack::TimelineItem("sub", timeline, version),
                                        flatpack::StopMotionItem("walk", {"img", 2, 1}),
                                        flatpack::EmitterItem("fx", emitter, version)}),
                flatpack::AtlasChunk({flatpack::SAtlas{qnt, {{"a", 0, 0, 2, 2}}, {}}})};
            // Only version 3 gets a marker chunk, placed right after the header and before the
            // timeline.
            if (version == 3) flat.chunks.insert(flat.chunks.begin() + 1, flatpack::MarkerChunk());
            seeds.push_back(flatpack::WriteFlat(flat));
        }
    }
    // For playback: every kind of item on the main timeline, a timeline nested in itself, jumps
    // that form a cycle and a loop at the end.
    {
        flatpack::SGraphicKey key;
        // Makes a layer starting at frame 0 with the same single key on each frame, so the frame
        // list always has as many entries as the length says.
        const auto keyed = [&](const std::string& name, const std::string& item, int32_t length) {
            flatpack::SLayer l{name, item, 3, 0, length, {}, {}, {}};
            l.frames.assign(static_cast<size_t>(length), {key});
            return l;
        };
        flatpack::STimeline inner;
        // This timeline is stored in the library as "self", so its second layer plays the timeline
        // it belongs to.
        inner.layers = {keyed("i", "img", 3), keyed("again", "self", 2)};
        flatpack::SLayer script{"c", "", 5, 0, 6, {}, {}, {}};
        // Frame 2 jumps to 4 and frame 4 back to 2, which is the cycle. Frame 5, the last of the
        // six, jumps to 0.
        script.scriptKeys = {flatpack::SScriptKey{2, 4, false, std::nullopt, {}, true},
                             flatpack::SScriptKey{4, 2, false, std::nullopt, {}, true},
                             flatpack::SScriptKey{5, 0, false, std::nullopt, {}, true}};
        flatpack::STimeline timeline;
        // "a" is the name of an atlas picture, while the other layers name library items.
        timeline.layers = {keyed("g", "img", 6),
                           keyed("t", "self", 6),
                           keyed("m", "walk", 6),
                           keyed("a", "a", 6),
                           keyed("e", "fx", 6),
                           flatpack::SLayer{"s", "se", 4, 0, 6, {}, {0, 1}, {}},
                           script};
        // A live emitter: particles from a sphere, spread, falling, flying to the picture's pixels.
        flatpack::SEmitter emitter;
        emitter.particleName = "img";
        emitter.particleTotal = 6;
        emitter.lifetime = 3;
        emitter.areaShape = 1;
        emitter.areaA = 1.0f;
        emitter.directionMode = 1;
        emitter.direction[0] = 1.0f;
        emitter.spreadAngle = 30.0f;
        emitter.gravity = true;
        emitter.targetMode = 2;
        // Particles are drawn from the same picture they fly to.
        emitter.targetImageName = "img";
        emitter.historyMode = 0;
        emitter.positionInherit = 1;
        flatpack::SFlat flat;
        flat.chunks = {flatpack::HeaderChunk(flatpack::SHeader()), flatpack::TimelineChunk(timeline),
                       flatpack::LibraryChunk({flatpack::ImageItem("img", qnt, 1, 15), flatpack::SoundItem("se", wav),
                                               flatpack::TimelineItem("self", inner, 15),
                                               flatpack::StopMotionItem("walk", {"img", 2, 1}),
                                               flatpack::EmitterItem("fx", emitter, 15)}),
                       flatpack::AtlasChunk({flatpack::SAtlas{qnt, {{"a", 0, 0, 2, 2}}, {}}})};
        seeds.push_back(flatpack::WriteFlat(flat));
    }
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}
