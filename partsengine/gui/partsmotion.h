// Parts motions: named frame-by-frame tables of a part's placement and colour values, defined by
// the game in the main EX data and read once when the GUI engine starts. A motion keeps no play
// state: the caller gives the time on every apply.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class IEXTableReader;

namespace partsengine {

class CGUIComponent;

// The frames all motions together may hold (a frame is some hundred bytes, many times what a
// table row holds): at sixty frames a second, nearly five hours of motion.
inline constexpr int64_t kMaxPartsMotionFrames = int64_t{1} << 20;

// One frame; a column the table lacks keeps its default.
struct SPartsMotionFrame {
    float posX = 0.0f;
    float posY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float angleX = 0.0f;
    float angleY = 0.0f;
    float angleZ = 0.0f;
    int32_t areaX = 0;
    int32_t areaY = 0;
    int32_t areaWidth = 0;
    int32_t areaHeight = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t originType = 1;
    int32_t reverseTB = 0;
    int32_t reverseLR = 0;
    int32_t mulColorR = 255;
    int32_t mulColorG = 255;
    int32_t mulColorB = 255;
    int32_t addColorR = 0;
    int32_t addColorG = 0;
    int32_t addColorB = 0;
    int32_t drawFilterType = 0;
    int32_t textureFilterType = 1;
    int32_t alpha = 255;

    // False when the row lies outside the table.
    bool LoadRow(int32_t row, IEXTableReader* table);
};

// The blended values move from a toward b by t (ints truncated); modes and flags are a's.
SPartsMotionFrame InterpolateMotionFrame(const SPartsMotionFrame& a, const SPartsMotionFrame& b, float t);
// Straight into the part's model (no rate conversion); alpha and colours limited to 0..255.
void ApplyMotionFrame(const SPartsMotionFrame& frame, CGUIComponent& component);

class CPartsMotionData {
public:
    // Frames must start at 0 or above and follow each other by exactly 1; a failure is traced.
    // A table of more than `maxFrames` rows fails as it is.
    bool Load(IEXTableReader* table, int64_t maxFrames = kMaxPartsMotionFrames);
    // The state at the time; a motion without frames, or a rate of 0 or below, leaves the part
    // as it is.
    void Apply(int32_t timeMs, int32_t fps, CGUIComponent& component) const;

    int32_t GetBeginFrame() const { return m_firstFrame; }
    // One past the last frame, held at the int range's top (a one-frame motion may start there).
    int32_t GetEndFrame() const {
        const int64_t end = static_cast<int64_t>(m_firstFrame) + static_cast<int64_t>(m_frames.size());
        return static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX));
    }
    const std::vector<SPartsMotionFrame>& GetFrames() const { return m_frames; }

private:
    int32_t m_firstFrame = 0;
    std::vector<SPartsMotionFrame> m_frames;
};

using PartsMotionMap = std::unordered_map<std::string, CPartsMotionData>;

// Every motion of the main EX data's "Ｅ＿パーツモーション" tree (none without the tree). False
// without a main EX reader list or at the first motion that fails (traced with its name), also
// one that would take the motions held past kMaxPartsMotionFrames; the motions read before it stay.
bool LoadPartsMotions(PartsMotionMap& motions);

}  // namespace partsengine
