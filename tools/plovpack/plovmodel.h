// Polygon (".pol", versions 0 to 5) and motion (".mot") files for fixtures, seeds and benchmarks,
// written field by field from the file layout (docs/formats.md, "3-D data"), never through the
// runner's readers or its in-memory model maker, so that a fault in one cannot hide in the other.
//
// The description text of "plovpack pol" and "plovpack mot": one statement a line, words
// separated by blanks, "#" to the end of the line a comment, names in double quotes (UTF-8,
// written as cp932; \" and \\ escape). A number is decimal, or "0x" and hexadecimal digits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plovpack {

struct SPolTexture {
    std::string name;  // cp932
    int32_t type = 1;
    float uScale = 1.0f, vScale = 1.0f;  // written from version 3 on
};

struct SPolMaterial {
    std::string name;
    int32_t flag = 0;  // versions 4 and 5; earlier versions write a child count of -1 for a flag without children
    std::vector<SPolTexture> textures;
    std::vector<SPolMaterial> children;  // versions 0 to 3: one level only
};

struct SPolWeight {
    int32_t bone = 0;
    float weight = 0;
};

struct SPolVertex {
    float x = 0, y = 0, z = 0;
    std::vector<SPolWeight> weights;
};

struct SPolFace {
    std::array<int32_t, 3> position{}, uv{}, uv2{}, uv3{}, colour{}, alpha{}, extra{};
    std::array<float, 9> normals{};  // corner 0, 1, 2
    int32_t subMaterial = 0;
};

struct SPolObject {
    int32_t tag = 0;  // 0 an object; -1 an empty slot (nothing else written); others as given
    std::string name;
    int32_t material = 0;
    std::vector<SPolVertex> vertices;
    std::vector<std::array<float, 2>> uv1, uv2, uv3;
    std::vector<std::array<float, 3>> floatColours;  // versions 0 and 1
    std::vector<uint32_t> colours;                   // version 2 and later (ARGB)
    std::vector<uint8_t> alphas, extras;             // version 2 / 3 and later
    std::vector<SPolFace> faces;
};

struct SPolBone {
    std::string name;
    int32_t id = 0, parent = -1;
    float x = 0, y = 0, z = 0;
    float w = 1, rx = 0, ry = 0, rz = 0;  // stored w first
};

struct SPolFile {
    std::string magic = "POL";
    int32_t version = 4;
    std::vector<SPolMaterial> materials;
    std::vector<SPolObject> objects;
    // Versions 0 and 1: the trailing block (marker, then objects tagged 0).
    int32_t legacyMarker = 1;
    std::vector<SPolObject> legacy;
    std::vector<SPolBone> bones;
    std::optional<size_t> cut;  // keep only this many bytes
};

std::vector<uint8_t> BuildPol(const SPolFile& file);

struct SMotKey {
    float x = 0, y = 0, z = 0;
    float w = 1, rx = 0, ry = 0, rz = 0;  // stored w first
    std::array<float, 4> tail{};          // the 16 bytes the reader skips
};

struct SMotBone {
    std::string name;
    int32_t id = 0, parent = -1;
    std::vector<SMotKey> keys;  // padded with default keys, or cut, to the frame count
};

struct SMotFile {
    std::string magic = "MOT";
    bool magicNul = true;
    int32_t version = 0;
    int32_t frames = 0;
    std::optional<int32_t> boneCount;  // written in place of the number of bones
    std::vector<SMotBone> bones;
    std::optional<size_t> cut;
};

std::vector<uint8_t> BuildMot(const SMotFile& file);

struct SBonBone {
    int32_t enabled = 0;
    std::array<float, 3> minimum{-180, -180, -180}, maximum{180, 180, 180};
    float damping = 0.5f, mass = 1.0f, collisionFactor = 0.2f;
};

struct SBonGroup {
    int32_t kind = 0;
    std::array<float, 3> centre{}, second{};
    float radius = 0;
    int32_t bone = -1;
    std::vector<int32_t> members;        // as written, duplicates and order kept
    std::optional<int32_t> memberCount;  // written in place of the number of members
};

struct SBonFile {
    std::string magic = "BON";
    int32_t version = 0;
    std::optional<int32_t> boneCount;  // written in place of the number of bones
    std::vector<SBonBone> bones;
    std::optional<int32_t> groupCount;  // written in place of the number of groups
    std::vector<SBonGroup> groups;
    std::optional<size_t> cut;
};

std::vector<uint8_t> BuildBon(const SBonFile& file);

// "plovpack pol" description:
//   pol VERSION                     the header (first statement)
//   magic "TEXT"                    another magic
//   material "NAME" [flag N]        a material block, ended by "end"; blocks nest for children
//     texture "NAME" TYPE [USCALE VSCALE]
//   object "NAME" MATERIAL [tag N]  an object block, ended by "end"
//     vertex X Y Z [BONE WEIGHT]... a vertex and its weights
//     uv U V | uv2 U V | uv3 U V    a pair of UV set 1, 2 or 3
//     colour R G B                  a float colour (versions 0 and 1)
//     colour 0xAARRGGBB             an ARGB colour (version 2 and later)
//     alpha N | extra N             an alpha byte / extra byte
//     face A B C [uv A B C] [uv2 A B C] [uv3 A B C] [colour A B C] [alpha A B C] [extra A B C]
//          [normal X Y Z | normal X0 Y0 Z0 X1 Y1 Z1 X2 Y2 Z2] [sub K]
//   empty                           an empty object slot (tag -1)
//   legacy [MARKER]                 the version-0/1 trailing block of objects, ended by "end"
//   bone "NAME" ID PARENT X Y Z [W X Y Z]
//   cut N                           keep only the first N bytes
bool ParsePolDescription(const std::string& text, SPolFile& out, std::string& error);

// "plovpack mot" description:
//   mot FRAMES                      the header (first statement)
//   magic "TEXT" [nonul] | version N | bonecount N | cut N
//   bone "NAME" ID PARENT           a track; its keys follow
//     key X Y Z [W X Y Z]           the next frame's position and rotation
// Every bone writes FRAMES keys of 44 bytes; together they may take at most 256 MiB.
bool ParseMotDescription(const std::string& text, SMotFile& out, std::string& error);

// "plovpack bone" description:
//   bon                             the header (first statement)
//   magic "TEXT" | version N | bonecount N | groupcount N | cut N
//   bone ENABLED [MINX MINY MINZ MAXX MAXY MAXZ DAMPING MASS FACTOR]
//                                   one settings record (the defaults when only ENABLED is given)
//   group KIND CX CY CZ QX QY QZ RADIUS BONE [MEMBER]...
//   membercount N                   the last group's member count as written
bool ParseBonDescription(const std::string& text, SBonFile& out, std::string& error);

}  // namespace plovpack
