// The 41 light values a 3-D scene renders with, their "LITP" block, and the small binary readers
// and writers of vectors and int lists that the 3-D file and state code shares.
//
// LITP block, little-endian: "LITP" (no terminator), int32 version 0, then the 41 values in index
// order as IEEE-754 single floats: 172 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/fileimage/fileimage.h"
#include "foundation/math3d/math3d.h"

namespace plovengine {

inline constexpr int32_t kLightParamCount = 41;
inline constexpr int32_t kLightParamBlockSize = 8 + 4 * kLightParamCount;

class CLightParamList {
public:
    using Values = std::array<float, kLightParamCount>;

    CLightParamList() { SetDefault(); }

    // Every value back to its default.
    void SetDefault();
    // Appends the block.
    void Write(fileimage::CFileImageMaker& maker) const;
    // Resets to the defaults, then takes the block; on any failure (another magic, a version
    // other than 0, fewer than 164 value bytes) false with the defaults in place: no value is
    // taken before the whole block is known to be there.
    bool Read(fileimage::CFileImageAnalyser& reader);

    // Range checks are the users' (the script library refuses, the render parameters read 0).
    Values& GetValues() { return m_values; }
    const Values& GetValues() const { return m_values; }

    static const Values& Defaults();

private:
    Values m_values;
};

// Four floats: a colour key's value, or any four-component vector of the 3-D files.
struct SVector4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// Each false without reading when fewer bytes remain than the value needs.
bool ReadVector3(fileimage::CFileImageAnalyser& reader, math3d::S3D& out);
bool ReadVector4(fileimage::CFileImageAnalyser& reader, SVector4& out);
// For loops whose caller has checked the bytes left for every vector in advance.
void ReadVector3Unchecked(fileimage::CFileImageAnalyser& reader, math3d::S3D& out);
// int32 count n, then n int32 values. A negative count, or n above the bytes left / 4, fails
// before the vector is sized (out is left as it was).
bool ReadIntVector(fileimage::CFileImageAnalyser& reader, std::vector<int32_t>& out);
void WriteIntVector(fileimage::CFileImageMaker& maker, const std::vector<int32_t>& values);

// Interpolation kinds 1 and 2: key + (next - key) * t per component; any other kind: the key.
void InterpolateKeyVector4(const SVector4& key, float t, const SVector4& next, int32_t kind, SVector4& out);

}  // namespace plovengine
