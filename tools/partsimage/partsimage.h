// Parts save images written field by field from a layout of their own, at any data version from
// 34 on (and past the newest, for refusals), so that the engine's readers and their version gates
// are checked against the layout rather than against the engine's own writer.
//
// Every part shows a parts view of four CG states; layers are given by their parts' numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace partsimage {

using Bytes = std::vector<uint8_t>;

// The model record's values; defaults are a fresh part's.
struct SModel {
    int32_t tagA = -1, tagB = -1;
    bool inputEnabled = true, saveWalk = true, stateFreeze = false;
    float x = 0, y = 0;
    int32_t z = 0, originX = 0, originY = 0;
    uint8_t originMode = 1;
    bool flipTopBottom = false, flipLeftRight = false, show = true, shownInEditor = true;
    bool messageWindowShowLink = false, messageWindowEffectLink = false;
    int32_t alpha = 255;
    std::array<int32_t, 3> addColor{0, 0, 0};
    bool subtractMode = false;
    std::array<int32_t, 3> mulColor{255, 255, 255};
    uint8_t drawFilter = 0;
    float scaleX = 1, scaleY = 1, rotationX = 0, rotationY = 0, rotationZ = 0;
    std::array<int32_t, 4> showArea{0, 0, 0, 0};
    bool clip = false;
    std::array<int32_t, 4> clipRect{0, 0, 0, 0};
    std::array<int32_t, 4> margins{0, 0, 0, 0};  // top, bottom, left, right
    std::array<int32_t, 6> links{0, 0, 0, 0, 0, 0};
    int32_t textureFiltering = 1;
    uint8_t textureAddressing = 0;
    bool mipmap = false;
    int32_t parent = 0;
    std::vector<int32_t> children;
    bool clickAllowed = false, onCursorTransparent = false, drag = false;
    uint8_t swipe = 0;
    bool gazePointUpdate = false, anchorTop = false, anchorBottom = false, anchorLeft = false, anchorRight = false;
    bool pixelTest = false, coordinatesAsRate = false;
    uint8_t updateLock = 0;
    bool wheelEnabled = false;
    std::array<std::string, 4> sounds;
    std::string comment;
    bool textureSuspend = false, speedUpEnabled = true;
};

// A parts view state: a CG (kind 17: name, deform, area) or a rectangle detection (kind 23:
// rectangle mode, four corners, area).
struct SState {
    int32_t kind = 17;
    std::string cg;
    bool rectangleMode = false;
    std::array<float, 8> corners{};  // top-left, top-right, bottom-left, bottom-right; x, y each
};

// A part with a parts view: the state fallback byte and its four states.
struct SPart {
    int32_t number = 0;
    SModel model;
    bool stateFallback = false;
    std::array<SState, 4> states;
};

// A message variable: type 1 int, 2 float, 3 bool, 4 string, anything else no value.
struct SVariable {
    int32_t type = 1;
    int32_t intValue = 0;
    float floatValue = 0;
    bool boolValue = false;
    std::string text;
};

struct SMessage {
    int32_t part = 0, tagA = -1, tagB = -1, type = 0;
    std::vector<SVariable> variables;
};

// A layer's controller: its two parts and its input record.
struct SLayer {
    int32_t auxiliary = 0, root = 0;
    bool active = true, hadPosition = false;
    int32_t lastX = 0, lastY = 0;
};

// An activity table entry: its name, the file it came from ("" for none) and its record (record
// version 6 unless told otherwise; 1 and 2 have no detached names, up to 5 an unused block).
struct SActivity {
    std::string name, source;
    int32_t recordVersion = 6;
    std::vector<std::pair<std::string, int32_t>> parts;  // name, part number, in table order
    std::vector<std::string> detached;
    std::vector<int32_t> endKeys;
};

struct SScene {
    int32_t inputDepth = 0;
    bool inputEnabled = true;
    std::string clickSound;
    std::vector<std::pair<int32_t, int32_t>> alphaClippers;  // part, uses
    // Ascending numbers, as the registry saves them; `selected` false writes a skipped entry.
    std::vector<SPart> parts;
    std::vector<bool> skipped;
    int32_t currentRoot = 0;
    SLayer base;
    std::vector<SLayer> layers;
    std::vector<SMessage> messages, deferred;
    std::vector<SActivity> activities;
};

// The script number allocator: used numbers and the second list.
struct SNumbers {
    std::vector<int32_t> used, extra;
};

// One record each, at the version.
void WriteModel(Bytes& out, const SModel& m, int32_t version);
void WritePart(Bytes& out, const SPart& p, int32_t version);
void WriteStack(Bytes& out, const SScene& s, int32_t version);
void WriteMessages(Bytes& out, const SScene& s, int32_t version);
void WriteActivities(Bytes& out, const SScene& s);
void WriteNumbers(Bytes& out, const SNumbers& n);

// The version alone.
Bytes Header(int32_t version);
// Version, stack, messages, activities, and (`withNumbers`, from version 40 on) the allocator.
Bytes FullImage(const SScene& scene, const SNumbers& numbers, int32_t version, bool withNumbers = true);
// Version, part record.
Bytes TreeImage(const SPart& part, int32_t version);

}  // namespace partsimage
