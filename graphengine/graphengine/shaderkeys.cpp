/*
 * Packs the shader switches of a draw into a 32-bit key and unpacks such a key into source text.
 * The low three bits name the family and stage; above them lie either single switches and small
 * fields or a filter number. MakeShaderDefines reads the same bit positions that the two key
 * functions write, so they have to change together.
 */
#include "graphengine/graphengine/shaderkeys.h"

#include "foundation/common/format.h"

namespace graphengine {

namespace {

// The position in this table is the filter number and so part of the key: "ps_shadeoff3.fx" at 4
// gives key 0x45. Reordering entries would make existing archive keys mean other filters.
constexpr const char* kFilterFiles[kFilterCount + 1] = {
    nullptr,
    "ps_bicubic.fx",
    "ps_ssao.fx",
    "ps_dof.fx",
    "ps_shadeoff3.fx",
    "ps_shadeoff3w.fx",
    "ps_shadeoff5.fx",
    "ps_shadeoff5g.fx",
    "ps_shadeoff5w.fx",
    "ps_shadeoff7.fx",
    "ps_shadeoff9.fx",
    "ps_shadeoff11.fx",
    "ps_shadeoff11w.fx",
    "ps_shadeoff15w.fx",
};

uint32_t Bit(bool on, int bit) { return on ? 1u << bit : 0u; }
// A number field of `bits` bits at `shift` (a value beyond the field is cut to it).
uint32_t Field(int32_t value, int shift, int bits) {
    // With 2 bits at shift 17, a value of 5 is cut to 1 and gives 0x20000.
    return (static_cast<uint32_t>(value) & ((1u << bits) - 1)) << shift;
}
uint32_t FilterKey(const std::string& file) {
    // An unlisted file, such as "ps_shadeoff9w.fx", gives key 0, which carries none of the tags.
    const int32_t number = FilterNumberOf(file);
    return number ? static_cast<uint32_t>(number) << 4 | kTagFilterPixel : 0u;
}

}  // namespace

const char* FilterFileName(int32_t number) {
    return number >= 1 && number <= kFilterCount ? kFilterFiles[number] : nullptr;
}

int32_t FilterNumberOf(const std::string& file) {
    // Starts at 1 because entry 0 is null and must not be compared with a string.
    for (int32_t n = 1; n <= kFilterCount; ++n)
        if (file == kFilterFiles[n]) return n;
    return 0;
}

std::string ShadeOffFileName(bool g, bool w, int32_t width) {
    return common::FormatString("ps_shadeoff%d%s.fx", width, g ? "g" : (w ? "w" : ""));
}

// ALPHATEST is left out, so draws that differ only in it share a vertex shader. A skinned,
// instanced caster gets 2 | 0x4000 | 0x2000000 = 0x02004002.
uint32_t MakeVertexKey(const CShaderParam& p) {
    if (p.m_subKind == 1) return kTagShadowVertex | Bit(p.nVertexOperation, 14) | Bit(p.DRAWINSTANCING, 25);
    if (p.m_subKind >= 2 && p.m_subKind <= 5) return kTagFilterVertex;
    return kTagModelVertex | Bit(p.nZ, 3) | Bit(p.nTexture, 4) | Bit(p.nLighting, 7) | Bit(p.nEnvMapping, 8) |
           Bit(p.nFog, 13) | Bit(p.nVertexOperation, 14) | Bit(p.SkyDome, 15) | Bit(p.nSoftFogEdge, 16) |
           Field(p.nBumpMode, 17, 2) | Bit(p.ZOffset, 19) | Bit(p.nShadowMode, 20) | Bit(p.nSpecularMode, 22) |
           Bit(p.Edge, 23) | Bit(p.DRAWINSTANCING, 25);
}

// A blur with g set and width 5 names "ps_shadeoff5g.fx", number 7, and gets key 0x75.
uint32_t MakePixelKey(const CShaderParam& p) {
    switch (p.m_subKind) {
    case 1: return kTagShadowPixel | Bit(p.ALPHATEST, 24);
    case 2: return FilterKey(ShadeOffFileName(p.m_shadeOffG != 0, p.m_shadeOffW != 0, p.m_shadeOffWidth));
    case 3: return FilterKey("ps_dof.fx");
    case 4: return FilterKey("ps_ssao.fx");
    case 5: return FilterKey("ps_bicubic.fx");
    default: break;
    }
    return kTagModelPixel | Bit(p.nZ, 3) | Bit(p.nTexture, 4) | Field(p.TextureLapping, 5, 2) | Bit(p.nLighting, 7) |
           Field(p.nDebug, 9, 3) | Bit(p.nLightMap, 12) | Bit(p.nSoftFogEdge, 16) | Field(p.nBumpMode, 17, 2) |
           Bit(p.nShadowMode, 20) | Bit(p.Grayscale, 21) | Bit(p.nSpecularMode, 22) | Bit(p.ALPHATEST, 24);
}

std::string MakeShaderDefines(uint32_t key) {
    struct Line {
        const char* text;
        int shift;
        uint32_t mask;
    };
    // Shift and mask must match the Bit and Field calls above. For key 0x00060007, nBumpMode reads
    // (key >> 17) & 3 = 3.
    static constexpr Line kLines[] = {
        {"static int nShadowMode\t\t= %d;\r\n", 20, 1}, {"static int nBumpMode\t\t= %d;\r\n", 17, 3},
        {"static int nSpecularMode\t= %d;\r\n", 22, 1}, {"static int nFog\t\t\t\t= %d;\r\n", 13, 1},
        {"static int nLightMap\t\t= %d;\r\n", 12, 1},   {"static int nZ\t\t\t\t= %d;\r\n", 3, 1},
        {"static int nLighting\t\t= %d;\r\n", 7, 1},    {"static int nSoftFogEdge\t\t= %d;\r\n", 16, 1},
        {"static int TextureLapping\t= %d;\r\n", 5, 3}, {"static int nTexture\t\t\t= %d;\r\n", 4, 1},
        {"static int nDebug\t\t\t= %d;\r\n", 9, 7},     {"static int nVertexOperation\t= %d;\r\n", 14, 1},
        {"static int nEnvMapping\t\t= %d;\r\n", 8, 1},  {"static int SkyDome\t\t\t= %d;\r\n", 15, 1},
        {"static int ZOffset\t\t\t= %d;\r\n", 19, 1},   {"static int Grayscale\t\t\t= %d;\r\n", 21, 1},
        {"static int Edge\t\t\t\t= %d;\r\n", 23, 1},
    };
    std::string out;
    for (const Line& l : kLines) out += common::FormatString(l.text, static_cast<int32_t>((key >> l.shift) & l.mask));
    // The preprocessor cannot test a static int, so these switches become macros; bit 16 is given
    // in both forms.
    if (key & (1u << 24)) out += "\r\n#define ALPHATEST\r\n";
    if (key & (1u << 25)) out += "\r\n#define DRAWINSTANCING\r\n";
    if (key & (1u << 16)) out += "\r\n#define SOFTFOGEDGE\r\n";
    return out;
}

}  // namespace graphengine
