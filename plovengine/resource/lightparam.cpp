/*
 * Serialises a scene's light values to and from a tagged block and supplies the shared vector and
 * int-list readers. Bounded readers check the bytes left once, then use unchecked reads for speed.
 * Float reads go through one helper that reuses the int32 reader, so floats and ints share one
 * byte order.
 */
#include "plovengine/resource/lightparam.h"

#include <bit>
#include <string>

namespace plovengine {

namespace {

// Keeps the 32 bits as they are and does no bounds check: 0x3F800000 becomes 1.0f. Callers must
// have checked the remaining bytes.
float ReadFloatUnchecked(fileimage::CFileImageAnalyser& reader) {
    return std::bit_cast<float>(reader.ReadInt32Unchecked());
}

}  // namespace

const CLightParamList::Values& CLightParamList::Defaults() {
    // An initialiser list shorter than kLightParamCount still compiles and fills the tail with
    // 0.0f, so change the count and this table together.
    static const Values defaults = {
        1.0f, 1.0f, 0.22f, 0.3f, 0.1f, 0.2f, 0.01f, 0.3f,  -1.0f, -1.0f,  1.0f,  1.2f,  1.2f, 1.2f,
        0.5f, 0.5f, 0.5f,  0.3f, 0.3f, 0.3f, 0.25f, 1.25f, 0.05f, 140.0f, -1.0f, -1.0f, 1.0f, 1.0f,
        1.0f, 1.0f, 0.5f,  0.5f, 0.5f, 0.0f, 0.0f,  0.0f,  0.0f,  0.0f,   0.0f,  0.0f,  0.0f,
    };
    return defaults;
}

void CLightParamList::SetDefault() { m_values = Defaults(); }

void CLightParamList::Write(fileimage::CFileImageMaker& maker) const {
    maker.WriteText("LITP");
    maker.WriteInt32(0);
    for (float v : m_values) maker.WriteFloat(v);
}

bool CLightParamList::Read(fileimage::CFileImageAnalyser& reader) {
    SetDefault();
    std::string magic;
    int32_t version = 0;
    if (!reader.ReadFixedString(magic, 4) || magic != "LITP") return false;
    if (!reader.ReadInt32(version) || version != 0) return false;
    // This one test, 4 * 41 = 164 bytes, covers all the unchecked reads of the loop below.
    if (reader.GetRemaining() < static_cast<size_t>(4 * kLightParamCount)) return false;
    for (float& v : m_values) v = ReadFloatUnchecked(reader);
    return true;
}

bool ReadVector3(fileimage::CFileImageAnalyser& reader, math3d::S3D& out) {
    if (reader.GetRemaining() < 12) return false;
    ReadVector3Unchecked(reader, out);
    return true;
}

void ReadVector3Unchecked(fileimage::CFileImageAnalyser& reader, math3d::S3D& out) {
    out.x = ReadFloatUnchecked(reader);
    out.y = ReadFloatUnchecked(reader);
    out.z = ReadFloatUnchecked(reader);
}

bool ReadVector4(fileimage::CFileImageAnalyser& reader, SVector4& out) {
    if (reader.GetRemaining() < 16) return false;
    out.x = ReadFloatUnchecked(reader);
    out.y = ReadFloatUnchecked(reader);
    out.z = ReadFloatUnchecked(reader);
    out.w = ReadFloatUnchecked(reader);
    return true;
}

bool ReadIntVector(fileimage::CFileImageAnalyser& reader, std::vector<int32_t>& out) {
    int32_t n = 0;
    if (!reader.ReadInt32(n)) return false;
    // Checked before sizing: a damaged count cannot ask for gigabytes.
    if (n < 0 || static_cast<size_t>(n) > reader.GetRemaining() / 4) return false;
    // With 10 bytes left, 10 / 4 = 2, so a count of 2 gets here and 3 does not.
    out.resize(static_cast<size_t>(n));
    for (int32_t& v : out) v = reader.ReadInt32Unchecked();
    return true;
}

void WriteIntVector(fileimage::CFileImageMaker& maker, const std::vector<int32_t>& values) {
    maker.WriteInt32(static_cast<int32_t>(values.size()));
    for (int32_t v : values) maker.WriteInt32(v);
}

void InterpolateKeyVector4(const SVector4& key, float t, const SVector4& next, int32_t kind, SVector4& out) {
    if (kind == 1 || kind == 2) {
        // t is not clamped: from 2 to 6, t = 0.25 gives 3 and t = 1.5 gives 8.
        out.x = key.x + (next.x - key.x) * t;
        out.y = key.y + (next.y - key.y) * t;
        out.z = key.z + (next.z - key.z) * t;
        out.w = key.w + (next.w - key.w) * t;
    } else {
        out = key;
    }
}

}  // namespace plovengine
