/*
 * Reads motion tables from the main EX data into lists of frames, and later writes the state for a
 * given time into a part's model. LoadPartsMotions walks the tree and has CPartsMotionData::Load
 * check and read each table, with the column positions looked up once per table. Apply turns a
 * time into a frame index and a fraction, blends two neighbouring frames where needed and hands
 * the result to ApplyMotionFrame. Apply relies on the unbroken frame numbering that Load enforces,
 * since it finds a frame by subtraction alone.
 */
#include "partsengine/gui/partsmotion.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "exfile/exreader.h"
#include "exfile/exreaderwrap.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "partsengine/construction/raster/coverage.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/guimodel.h"

namespace partsengine {

namespace {

// The value columns in frame field order, each found once per table: a table is read row by row,
// and a search by name for every cell made the read cost rows × columns × 25.
struct SColumn {
    const char* name;
    // Exactly one of the two member pointers is set in an entry: ReadRow tests this one and
    // otherwise goes through intField unchecked.
    float SPartsMotionFrame::*floatField;
    int32_t SPartsMotionFrame::*intField;
};
using F = SPartsMotionFrame;
// An entry here only gets a value read. A new field also needs a line in ApplyMotionFrame to reach
// the part, and one in InterpolateMotionFrame if it is to blend.
constexpr SColumn kColumns[] = {
    {"PosX", &F::posX, nullptr},
    {"PosY", &F::posY, nullptr},
    {"ScaleX", &F::scaleX, nullptr},
    {"ScaleY", &F::scaleY, nullptr},
    {"AngleX", &F::angleX, nullptr},
    {"AngleY", &F::angleY, nullptr},
    {"AngleZ", &F::angleZ, nullptr},
    {"AreaX", nullptr, &F::areaX},
    {"AreaY", nullptr, &F::areaY},
    {"AreaWidth", nullptr, &F::areaWidth},
    {"AreaHeight", nullptr, &F::areaHeight},
    {"OriginX", nullptr, &F::originX},
    {"OriginY", nullptr, &F::originY},
    {"OriginType", nullptr, &F::originType},
    {"ReverseTB", nullptr, &F::reverseTB},
    {"ReverseLR", nullptr, &F::reverseLR},
    {"MulColorR", nullptr, &F::mulColorR},
    {"MulColorG", nullptr, &F::mulColorG},
    {"MulColorB", nullptr, &F::mulColorB},
    {"AddColorR", nullptr, &F::addColorR},
    {"AddColorG", nullptr, &F::addColorG},
    {"AddColorB", nullptr, &F::addColorB},
    {"DrawFilterType", nullptr, &F::drawFilterType},
    {"TextureFilterType", nullptr, &F::textureFilterType},
    {"Alpha", nullptr, &F::alpha},
};

using ColumnIndices = std::array<int32_t, std::size(kColumns)>;

ColumnIndices FindColumns(IEXTableReader* table) {
    ColumnIndices at{};
    // A negative index is kept as the mark of a missing column, which ReadRow skips.
    for (size_t i = 0; i < std::size(kColumns); ++i) at[i] = table->FindColumn(kColumns[i].name);
    return at;
}

// A column the table lacks keeps the frame's value.
void ReadRow(IEXTableReader* table, int32_t row, const ColumnIndices& at, SPartsMotionFrame& frame) {
    for (size_t i = 0; i < std::size(kColumns); ++i) {
        if (at[i] < 0) continue;
        const SColumn& c = kColumns[i];
        if (c.floatField)
            frame.*c.floatField = table->GetFloat(row, at[i], frame.*c.floatField);
        else
            frame.*c.intField = table->GetInt(row, at[i], frame.*c.intField);
    }
}

namespace partsmotion {

float Lerp(float a, float b, float t) { return a + (b - a) * t; }
// In float throughout: two far values differ by more than an int holds, and a float at the top
// of the range rounds past it, so the result is held at the range's ends.
int32_t Lerp(int32_t a, int32_t b, float t) {
    // Going from 10 to 20 at t = 0.25 gives 12.5, stored as 12. A float holds whole numbers
    // exactly only up to 16777216, so larger values may come out slightly off even at t = 0.
    const float fa = static_cast<float>(a);
    return TruncToInt(static_cast<double>(fa + (static_cast<float>(b) - fa) * t));
}

}  // namespace partsmotion

}  // namespace

bool SPartsMotionFrame::LoadRow(int32_t row, IEXTableReader* table) {
    if (!table || row < 0 || row >= table->GetRowCount()) return false;
    // The columns are searched again on every call, so reading a whole table is left to
    // CPartsMotionData::Load, which searches once.
    ReadRow(table, row, FindColumns(table), *this);
    return true;
}

SPartsMotionFrame InterpolateMotionFrame(const SPartsMotionFrame& a, const SPartsMotionFrame& b, float t) {
    // The copy is what carries originType, both reverse flags and the two filter types: they have
    // no line below, so they change only when the next whole frame is reached. A field added
    // without a line here would step in the same way.
    SPartsMotionFrame f = a;
    f.posX = partsmotion::Lerp(a.posX, b.posX, t);
    f.posY = partsmotion::Lerp(a.posY, b.posY, t);
    f.scaleX = partsmotion::Lerp(a.scaleX, b.scaleX, t);
    f.scaleY = partsmotion::Lerp(a.scaleY, b.scaleY, t);
    f.angleX = partsmotion::Lerp(a.angleX, b.angleX, t);
    f.angleY = partsmotion::Lerp(a.angleY, b.angleY, t);
    f.angleZ = partsmotion::Lerp(a.angleZ, b.angleZ, t);
    f.areaX = partsmotion::Lerp(a.areaX, b.areaX, t);
    f.areaY = partsmotion::Lerp(a.areaY, b.areaY, t);
    f.areaWidth = partsmotion::Lerp(a.areaWidth, b.areaWidth, t);
    f.areaHeight = partsmotion::Lerp(a.areaHeight, b.areaHeight, t);
    f.originX = partsmotion::Lerp(a.originX, b.originX, t);
    f.originY = partsmotion::Lerp(a.originY, b.originY, t);
    f.mulColorR = partsmotion::Lerp(a.mulColorR, b.mulColorR, t);
    f.mulColorG = partsmotion::Lerp(a.mulColorG, b.mulColorG, t);
    f.mulColorB = partsmotion::Lerp(a.mulColorB, b.mulColorB, t);
    f.addColorR = partsmotion::Lerp(a.addColorR, b.addColorR, t);
    f.addColorG = partsmotion::Lerp(a.addColorG, b.addColorG, t);
    f.addColorB = partsmotion::Lerp(a.addColorB, b.addColorB, t);
    f.alpha = partsmotion::Lerp(a.alpha, b.alpha, t);
    return f;
}

void ApplyMotionFrame(const SPartsMotionFrame& frame, CGUIComponent& component) {
    CGUIModel& m = component.GetModel();
    m.x = frame.posX;
    m.y = frame.posY;
    m.originX = frame.originX;
    m.originY = frame.originY;
    // The cast keeps the low eight bits, so a table value of 256 would arrive as 0; the two filter
    // types below are narrowed likewise.
    m.originMode = static_cast<uint8_t>(frame.originType);
    m.alpha = std::clamp(frame.alpha, 0, 255);
    m.SetAddColor(frame.addColorR, frame.addColorG, frame.addColorB);
    m.SetMulColor(frame.mulColorR, frame.mulColorG, frame.mulColorB);
    m.drawFilter = static_cast<uint8_t>(frame.drawFilterType);
    m.textureFiltering = static_cast<uint8_t>(frame.textureFilterType);
    m.scaleX = frame.scaleX;
    m.scaleY = frame.scaleY;
    m.rotationX = frame.angleX;
    m.rotationY = frame.angleY;
    m.rotationZ = frame.angleZ;
    m.showArea = common::CRect{frame.areaX, frame.areaY, frame.areaWidth, frame.areaHeight};
    m.flipTopBottom = frame.reverseTB != 0;
    m.flipLeftRight = frame.reverseLR != 0;
}

bool CPartsMotionData::Load(IEXTableReader* table, int64_t maxFrames) {
    // A null table counts as one with no rows: with a limit of 0 or more the load succeeds and
    // leaves a motion without frames, which Apply ignores.
    const int32_t rows = table ? std::max(table->GetRowCount(), 0) : 0;
    m_firstFrame = 0;
    // The old frames go before any check, so a failed load never keeps them. A failure part way
    // leaves the rows read so far, which is why LoadPartsMotions reads into a local object.
    m_frames.clear();
    if (rows > maxFrames) return false;
    const int32_t frameColumn = table ? table->FindColumn("Frame") : -1;
    const ColumnIndices columns = table ? FindColumns(table) : ColumnIndices{};
    // Frames are made as their rows are read: a frame is many times what its table row holds.
    for (int32_t i = 0; i < rows; ++i) {
        // Without a "Frame" column every row counts as -1, so such a table fails at its first row,
        // while one without rows still loads.
        const int32_t f = frameColumn < 0 ? -1 : table->GetInt(i, frameColumn, -1);
        if (f < 0) {
            common::TraceOutput(common::Cp932("【パーツモーション】０フレーム以下の指定データがあります\n"));
            return false;
        }
        if (i == 0) m_firstFrame = f;
        // Compared in 64 bits: a first frame near the top of the range must not wrap.
        if (static_cast<int64_t>(f) != static_cast<int64_t>(m_firstFrame) + i) {
            common::TraceOutput(
                common::Cp932("【パーツモーション】フレーム指定が不正です。フレームは１ずつ増やしてください。\n"));
            return false;
        }
        // Each row fills a newly made frame, so a missing column gives the field's default and not
        // the value of the row before.
        ReadRow(table, i, columns, m_frames.emplace_back());
    }
    return true;
}

void CPartsMotionData::Apply(int32_t timeMs, int32_t fps, CGUIComponent& component) const {
    if (m_frames.empty() || fps <= 0) return;
    // The time counts from frame 0, not from the motion's first frame. At 50 frames a second a
    // frame lasts 20 ms, so 50 ms gives position 2.5: whole 2, fraction 0.5. In a motion starting
    // at frame 0 with at least four frames, that blends frames 2 and 3 half and half.
    const float position = static_cast<float>(timeMs) / (1000.0f / static_cast<float>(fps));
    const float whole = std::trunc(position);
    const float fraction = position - whole;
    const int64_t last = static_cast<int64_t>(m_frames.size()) - 1;
    // Clamped in 64 bits: the time of a script may lie far outside the motion.
    const int64_t h = whole >= 2147483647.0f    ? INT64_C(2147483647)
                      : whole <= -2147483648.0f ? INT64_C(-2147483648)
                                                : static_cast<int64_t>(whole);
    const size_t index = static_cast<size_t>(std::clamp<int64_t>(h - m_firstFrame, 0, last));
    // The last frame has no successor to blend with, so from there on it is applied as it stands,
    // whatever the fraction.
    if (fraction != 0.0f && static_cast<int64_t>(index) + 1 <= last)
        ApplyMotionFrame(InterpolateMotionFrame(m_frames[index], m_frames[index + 1], fraction), component);
    else
        ApplyMotionFrame(m_frames[index], component);
}

bool LoadPartsMotions(PartsMotionMap& motions) {
    const common::CInterfacePtr<IEXReaderList> list = mainexfile::GetEXReaderList();
    if (!list.IsValid()) return false;
    IEXTreeReader* root = GetEXTreeFace(list.Get());
    IEXTreeReader* tree = root ? root->GetTree(common::Cp932("Ｅ＿パーツモーション").c_str()) : nullptr;
    // A game without the tree is no failure: the map stays as it was.
    if (!tree) return true;
    std::vector<std::string> names;
    const common::CEXTreeReader reader(tree);
    const int32_t count = tree->CountValues();
    for (int32_t i = 0; i < count; ++i) names.push_back(reader.GetValueName(i));
    // Frames held by the map, the motions it had before included.
    int64_t held = 0;
    for (const auto& [name, motion] : motions) held += static_cast<int64_t>(motion.GetFrames().size());
    for (const std::string& name : names) {
        const auto old = motions.find(name);
        // A motion of the same name is about to be replaced, so its frames are given back to the
        // allowance. With 1000 frames held, 200 of them under this name, the new table may have up
        // to kMaxPartsMotionFrames - 800 rows.
        const int64_t replaced = old == motions.end() ? 0 : static_cast<int64_t>(old->second.GetFrames().size());
        CPartsMotionData motion;
        if (!motion.Load(tree->GetTable(name.c_str()), kMaxPartsMotionFrames - held + replaced)) {
            common::TraceOutput(common::Cp932("【パーツモーション】読み込みに失敗しました ") + name + "\n");
            return false;
        }
        // Only the difference is added, which keeps the total right when a name occurs twice in
        // the tree and the later table replaces the earlier.
        held += static_cast<int64_t>(motion.GetFrames().size()) - replaced;
        // The map is touched only after a successful load, so a table that fails leaves an earlier
        // motion of that name in place.
        motions[name] = std::move(motion);
    }
    return true;
}

}  // namespace partsengine
