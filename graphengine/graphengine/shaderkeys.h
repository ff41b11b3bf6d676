// Variant keys of the shader builder's shaders: which 3-D, shadow-map or filter shader a draw
// needs, computed from its shader-switch record; the key is also how the shader archive, the
// compiled-in bicubic shaders and the native programs find a variant. And the define header a key
// becomes when shaders are compiled from source.
#pragma once

#include <cstdint>
#include <string>

#include "graphengine/graphengine/shaderparam.h"

namespace graphengine {

// The low three bits of a key.
enum ShaderKeyTag : uint32_t {
    kTagFilterVertex = 1,  // the one vertex shader of every filter (key exactly 1)
    kTagShadowVertex = 2,
    kTagModelVertex = 3,
    kTagFilterPixel = 5,  // bits 4 to 7: the filter number
    kTagShadowPixel = 6,
    kTagModelPixel = 7,
};

// Filter numbers, the index of each filter's pixel-shader file.
enum FilterNumber : int32_t { kFilterBicubic = 1, kFilterAmbientOcclusion = 2, kFilterDepthOfField = 3 };
inline constexpr int32_t kFilterCount = 13;
// The file of filter number 1..13; null for any other number.
const char* FilterFileName(int32_t number);
// The number of a filter file ("ps_bicubic.fx" ...); 0 when it is none of them.
int32_t FilterNumberOf(const std::string& file);

// "ps_shadeoff<width>g.fx" with g set, else "...w.fx" with w set, else "ps_shadeoff<width>.fx".
std::string ShadeOffFileName(bool g, bool w, int32_t width);

uint32_t MakeVertexKey(const CShaderParam& params);
// The record's ALPHATEST switch is part of the pixel key.
uint32_t MakePixelKey(const CShaderParam& params);

// The text put in front of a shader's source: one "static int" line per switch with the key's
// value, then a #define for each of ALPHATEST, DRAWINSTANCING and SOFTFOGEDGE that the key sets.
// CR LF line ends, no NUL.
std::string MakeShaderDefines(uint32_t key);

}  // namespace graphengine
