// Seeds for partsimage_fuzz, written by tools/partsimage from the image layout: full images of
// versions 34, 37, 38, 39, 41 and 45 with layers, parts, messages, activities and numbers, a
// selected image and single-part images, each raw and packed.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "partsengine/gui/partsimage.h"
#include "tools/partsimage/partsimage.h"

namespace {

// Builds one small scene in memory and writes it as image seeds in several versions, each both raw
// and packed. Scene fills in the parts, layers, messages and activities; main serialises that
// scene, or its first part alone, and WriteBoth packs the result into words behind a kind byte.
// Parts refer to each other by number, so parents, children, roots and layers must be changed
// together.
partsimage::SScene Scene() {
    partsimage::SScene scene;
    scene.clickSound = "click";
    const auto part = [](int32_t number, int32_t parent, std::vector<int32_t> children) {
        partsimage::SPart p;
        p.number = number;
        p.model.parent = parent;
        p.model.children = std::move(children);
        return p;
    };
    // Every link is given from both ends: part 10 has parent 903 and child 11, while 903 lists 10
    // and 11 names 10 as its parent.
    scene.parts = {part(10, 903, {11}), part(11, 10, {}), part(900, 0, {}),
                   part(901, 0, {}),    part(902, 0, {}), part(903, 0, {10})};
    scene.parts[0].model.tagA = 4;
    scene.parts[1].model.sounds[2] = "over";
    // These are positions in the list, not part numbers: 2 and 4 are parts 900 and 902, the first
    // entries of the base pair and the layer pair.
    for (size_t i : {2, 4}) {
        scene.parts[i].model.clickAllowed = true;
        scene.parts[i].states[1].kind = 23;
        scene.parts[i].states[1].rectangleMode = true;
        scene.parts[i].states[1].corners = {0, 0, 800, 0, 0, 600, 800, 600};
    }
    scene.currentRoot = 903;
    scene.base = {900, 901};
    scene.layers = {{902, 903}};
    partsimage::SMessage m;
    m.part = 10;
    m.type = 3;
    // One variable of each type from 1 to 4, with its value in the field for that type and the
    // others left at zero, false or empty.
    m.variables = {{1, 42, 0, false, ""}, {2, 0, 1.5f, false, ""}, {3, 0, 0, true, ""}, {4, 0, 0, false, "text"}};
    scene.messages = {m};
    scene.deferred = {m};
    partsimage::SActivity activity;
    activity.name = "panel";
    activity.parts = {{"ten", 10}, {"eleven", 11}};
    activity.detached = {"gone"};
    activity.endKeys = {13, 27};
    scene.activities = {activity};
    return scene;
}

void WriteBoth(const std::string& dir, const std::string& name, uint8_t kind, const std::vector<uint8_t>& image) {
    for (bool packed : {false, true}) {
        std::vector<int32_t> words;
        if (!partsengine::PackImageWords(image, packed, words)) std::exit(1);
        // The kind byte goes before the packed words: 0 for a full image, 1 for the selected one,
        // 2 for a part tree.
        std::vector<uint8_t> seed{kind};
        const auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
        seed.insert(seed.end(), bytes, bytes + words.size() * 4);
        seedwriter::Write(dir, name + (packed ? "-packed" : "-raw"), seed);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    const partsimage::SScene scene = Scene();
    const partsimage::SNumbers numbers{{5, 7}, {3}};
    for (int32_t version : {34, 37, 38, 39, 41, 45})
        WriteBoth(dir, "full-" + std::to_string(version), 0, partsimage::FullImage(scene, numbers, version));
    WriteBoth(dir, "selected-45", 1, partsimage::FullImage(scene, numbers, 45, false));
    for (int32_t version : {34, 45})
        WriteBoth(dir, "tree-" + std::to_string(version), 2, partsimage::TreeImage(scene.parts[0], version));
    return 0;
}
