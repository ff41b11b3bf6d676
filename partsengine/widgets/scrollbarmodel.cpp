/*
 * Holds a scroll bar's sizes, amounts, position and picture names, and works out the bar's length
 * and offset from them. Position and rate form a pair: setting one derives the other from the
 * range, and a change of the amounts runs the position through SetScrollPosition again. Setters
 * that affect the look raise m_layoutNeeded only on a real change. LoadImage and ReadEX write the
 * fields directly, with no clamping, and raise the flag themselves. SaveImage and LoadImage share
 * one field order, and WriteText and ReadEX share one set of keys, so each pair has to change
 * together.
 */
#include "partsengine/widgets/scrollbarmodel.h"

#include <algorithm>
#include <cmath>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "partsengine/construction/raster/coverage.h"
#include "partsengine/gui/partstypes.h"

namespace partsengine {

namespace {

// Saturates instead of wrapping: a length of INT32_MIN less two buttons of 24 stays INT32_MIN.
int32_t Cap(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// An override is a complete name and replaces base and word together. Otherwise base "sb" with
// word "バー" gives "sb／バー"; an empty word leaves the name ending in the separator.
std::string CGUIScrollbarModel::Derived(const std::string& base, const std::string& override, const std::string& word) {
    if (base.empty()) return {};
    if (!override.empty()) return override;
    return base + common::Cp932("／") + word;
}

// The words for bar and background are fixed here, while the two buttons use the names set by
// SetPrevButtonName and SetNextButtonName.
std::string CGUIScrollbarModel::GetBarCGName() const {
    return Derived(m_cgName, m_overrideCG[kBar], common::Cp932("バー"));
}
std::string CGUIScrollbarModel::GetBackgroundCGName() const {
    return Derived(m_cgName, m_overrideCG[kBackground], common::Cp932("背景"));
}
std::string CGUIScrollbarModel::GetBarFlatName() const {
    return Derived(m_flatName, m_overrideFlat[kBar], common::Cp932("バー"));
}
std::string CGUIScrollbarModel::GetBackgroundFlatName() const {
    return Derived(m_flatName, m_overrideFlat[kBackground], common::Cp932("背景"));
}

void CGUIScrollbarModel::SetName(std::string& field, const std::string& value) {
    if (field == value) return;
    field = value;
    m_layoutNeeded = true;
}

// The part links go through here too, so a new link also asks for a layout.
void CGUIScrollbarModel::SetValue(int32_t& field, int32_t value) {
    if (field == value) return;
    field = value;
    m_layoutNeeded = true;
}

void CGUIScrollbarModel::SetSize(int32_t width, int32_t length) {
    SetValue(m_width, width);
    SetValue(m_length, length);
}
void CGUIScrollbarModel::SetPrevSize(int32_t size) { SetValue(m_prevSize, size); }
void CGUIScrollbarModel::SetNextSize(int32_t size) { SetValue(m_nextSize, size); }

void CGUIScrollbarModel::SetTotalScrollAmount(int32_t amount) {
    // Leaving early protects a rate held between two positions, because Reclamp works the rate out
    // again from the whole position. With range 10, rate 0.55 and position 5, it would fall back
    // to 0.5.
    if (amount == m_total) return;
    SetValue(m_total, amount);
    Reclamp();
}

void CGUIScrollbarModel::SetDisplayAmount(int32_t amount) {
    if (amount == m_display) return;
    SetValue(m_display, amount);
    // A larger display shortens the range: with total 100 and position 95, a display of 20 gives
    // range 80, position 80 and rate 1.0.
    Reclamp();
}

// The same position again: it moves only when it left the new range, but the rate follows.
void CGUIScrollbarModel::Reclamp() { SetScrollPosition(m_position); }

void CGUIScrollbarModel::SetScrollPosition(int32_t position) {
    const int32_t range = GetRange();
    const int32_t clamped = std::max(0, std::min(position, range));
    // The range is the divisor, so 0 is handled apart.
    const float rate =
        range == 0 ? 1.0f : std::clamp(static_cast<float>(clamped) / static_cast<float>(range), 0.0f, 1.0f);
    // Both are compared because the rate can move alone: position 50 is 0.5 of range 100 but 0.25
    // of range 200, and the bar has to be placed anew.
    if (clamped == m_position && rate == m_rate) return;
    m_position = clamped;
    m_rate = rate;
    m_layoutNeeded = true;
}

void CGUIScrollbarModel::SetScrollRate(float rate) {
    // Comparisons with a NaN are false, so the clamp alone would let it through into the position.
    const float clamped = std::isnan(rate) ? 1.0f : std::clamp(rate, 0.0f, 1.0f);
    const int32_t range = GetRange();
    // The product in float as the bar works it out, truncated into the int range.
    const int32_t position =
        std::max(0, std::min(TruncToInt(static_cast<double>(clamped * static_cast<float>(range))), range));
    // Rates 0.50 and 0.55 both give position 5 in a range of 10, yet GetBarOffset places the bar
    // by the rate, so a change of rate alone still needs a layout.
    if (position == m_position && clamped == m_rate) return;
    m_position = position;
    // With an empty range the given rate stays, unlike in SetScrollPosition, which then stores
    // 1.0.
    m_rate = clamped;
    m_layoutNeeded = true;
}

// The two button names are in neither the save image nor the activity text, so a loaded model
// keeps the ones it had.
void CGUIScrollbarModel::SetPrevButtonName(const std::string& name) { SetName(m_prevButton, name); }
void CGUIScrollbarModel::SetNextButtonName(const std::string& name) { SetName(m_nextButton, name); }
void CGUIScrollbarModel::SetCGName(const std::string& name) { SetName(m_cgName, name); }
void CGUIScrollbarModel::SetOverridePrevCGName(const std::string& name) { SetName(m_overrideCG[kPrev], name); }
void CGUIScrollbarModel::SetOverrideNextCGName(const std::string& name) { SetName(m_overrideCG[kNext], name); }
void CGUIScrollbarModel::SetOverrideBarCGName(const std::string& name) { SetName(m_overrideCG[kBar], name); }
void CGUIScrollbarModel::SetOverrideBackgroundCGName(const std::string& name) {
    SetName(m_overrideCG[kBackground], name);
}
void CGUIScrollbarModel::SetFlatName(const std::string& name) { SetName(m_flatName, name); }
void CGUIScrollbarModel::SetOverridePrevFlatName(const std::string& name) { SetName(m_overrideFlat[kPrev], name); }
void CGUIScrollbarModel::SetOverrideNextFlatName(const std::string& name) { SetName(m_overrideFlat[kNext], name); }
void CGUIScrollbarModel::SetOverrideBarFlatName(const std::string& name) { SetName(m_overrideFlat[kBar], name); }
void CGUIScrollbarModel::SetOverrideBackgroundFlatName(const std::string& name) {
    SetName(m_overrideFlat[kBackground], name);
}
void CGUIScrollbarModel::SetTotalAmountLink(int32_t part) { SetValue(m_totalLink, part); }
void CGUIScrollbarModel::SetDisplayAmountLink(int32_t part) { SetValue(m_displayLink, part); }

int32_t CGUIScrollbarModel::GetRange() const {
    // Scripts may set any amounts: the difference is worked out wide.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_total} - m_display, 0, INT32_MAX));
}

// Can be negative: a length of 40 with two buttons of 24 gives -8.
int32_t CGUIScrollbarModel::GetTrack() const { return Cap(int64_t{m_length} - m_nextSize - m_prevSize); }

int32_t CGUIScrollbarModel::GetDefaultBarLength() const {
    // A length of 0 stands for no bar, which is why the minimum is not applied here.
    if (GetRange() == 0) return 0;
    // A total <= 0 with something to scroll (a negative display) has no share to draw.
    if (m_total <= 0) return kMinimumBarLength;
    // The total is above 0 here, so the division holds. With the default track of 208 and total
    // 100, a display of 50 gives 104, while a display of 1 gives 2 and is raised to 16.
    const float share = static_cast<float>(GetTrack()) / static_cast<float>(m_total) * static_cast<float>(m_display);
    return std::max(kMinimumBarLength, TruncToInt(static_cast<double>(share)));
}

int32_t CGUIScrollbarModel::GetBarOffset(int32_t barLength) const {
    // The minimum bar can be longer than a short track; the free space is then negative and the
    // offset ends at 0. With track 208, bar 104 and rate 0.5 the offset is 52.
    const float free = static_cast<float>(int64_t{GetTrack()} - barLength);
    return std::max(0, TruncToInt(static_cast<double>(free * m_rate)));
}

bool CGUIScrollbarModel::SaveImage(fileimage::CFileImageMaker& out) const {
    // This order is the record's format, without tags or lengths for the fields, and LoadImage has
    // to read it the same way.
    for (int32_t v : {m_length, m_width, m_prevSize, m_nextSize, m_total, m_display, m_position}) out.WriteInt32(v);
    out.WriteFloat(m_rate);
    out.WriteInt32(m_clickStep);
    out.WriteString(m_cgName);
    for (const auto& name : m_overrideCG) out.WriteString(name);
    out.WriteString(m_flatName);
    for (const auto& name : m_overrideFlat) out.WriteString(name);
    // Links are stored as part numbers here, but as part names in WriteText.
    out.WriteInt32(m_totalLink);
    out.WriteInt32(m_displayLink);
    return true;
}

bool CGUIScrollbarModel::LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) {
    // Raised before the first read, since a load that fails midway has already changed some
    // fields.
    m_layoutNeeded = true;
    for (int32_t* v : {&m_length, &m_width, &m_prevSize, &m_nextSize, &m_total, &m_display, &m_position})
        if (!in.ReadInt32(*v)) return false;
    if (!in.ReadFloat(m_rate) || !in.ReadInt32(m_clickStep) || !in.ReadString(m_cgName)) return false;
    // Governs both groups of overrides. Reading them from an older record would take the following
    // fields for names and shift the rest.
    const bool overrides = dataVersion >= 37;
    if (overrides)
        for (auto& name : m_overrideCG)
            if (!in.ReadString(name)) return false;
    if (!in.ReadString(m_flatName)) return false;
    if (overrides)
        for (auto& name : m_overrideFlat)
            if (!in.ReadString(name)) return false;
    return in.ReadInt32(m_totalLink) && in.ReadInt32(m_displayLink);
}

bool CGUIScrollbarModel::WriteText(const std::string& prefix, std::string& output,
                                   const IActivityContext* context) const {
    CTextLineWriter writer(prefix, output);
    const auto line = [&writer](const char* key, const std::string& value) {
        // Only the key is converted; values are appended as they are, so names must already be in
        // the output's encoding.
        writer.WriteLine(common::Cp932(key) + " = " + value);
    };
    const auto number = [](int32_t v) { return common::FormatString("%d", v); };
    const auto quoted = [](const std::string& v) { return "\"" + EscapeTextValue(v) + "\""; };
    const auto link = [&](int32_t part) { return quoted(context ? context->GetPartsName(part) : std::string()); };
    line("長さ", number(m_length));
    line("幅", number(m_width));
    line("前サイズ", number(m_prevSize));
    line("次サイズ", number(m_nextSize));
    line("全体スクロール量", number(m_total));
    line("表示量", number(m_display));
    line("スクロール位置", number(m_position));
    // Six decimals are kept, so a rate of one third comes back as 0.333333.
    line("スクロールレート", common::FormatString("%f", m_rate));
    line("ボタンクリック移動量", number(m_clickStep));
    line("ＣＧ名", quoted(m_cgName));
    line("上書き前ＣＧ名", quoted(m_overrideCG[kPrev]));
    line("上書き次ＣＧ名", quoted(m_overrideCG[kNext]));
    line("上書きバーＣＧ名", quoted(m_overrideCG[kBar]));
    line("上書き背景ＣＧ名", quoted(m_overrideCG[kBackground]));
    line("フラット名", quoted(m_flatName));
    line("上書き前フラット名", quoted(m_overrideFlat[kPrev]));
    line("上書き次フラット名", quoted(m_overrideFlat[kNext]));
    line("上書きバーフラット名", quoted(m_overrideFlat[kBar]));
    line("上書き背景フラット名", quoted(m_overrideFlat[kBackground]));
    line("全体スクロール量サイズ連動", link(m_totalLink));
    line("表示量サイズ連動", link(m_displayLink));
    return true;
}

bool CGUIScrollbarModel::ReadEX(const common::CEXTreeReader& reader, const IActivityContext* context) {
    const auto key = [](const char* utf8) { return common::Cp932(utf8); };
    // The fallback replaces the member's default: a missing length becomes 0, not 256.
    const auto integer = [&](const char* utf8) { return reader.GetInt(key(utf8), 0); };
    const auto text = [&](const char* utf8) { return reader.GetString(key(utf8), std::string()); };
    const auto link = [&](const char* utf8) {
        const std::string name = text(utf8);
        // An empty name means no link and is not looked up, matching what WriteText puts out
        // without a context.
        return context && !name.empty() ? context->GetPartsNumber(name) : 0;
    };
    m_length = integer("長さ");
    m_width = integer("幅");
    m_prevSize = integer("前サイズ");
    m_nextSize = integer("次サイズ");
    m_total = integer("全体スクロール量");
    m_display = integer("表示量");
    m_position = integer("スクロール位置");
    // Read on its own and not derived from the position, so a rate between two positions survives
    // the text form.
    m_rate = reader.GetFloat(key("スクロールレート"), 0.0f);
    m_clickStep = integer("ボタンクリック移動量");
    m_cgName = text("ＣＧ名");
    m_overrideCG[kPrev] = text("上書き前ＣＧ名");
    m_overrideCG[kNext] = text("上書き次ＣＧ名");
    m_overrideCG[kBar] = text("上書きバーＣＧ名");
    m_overrideCG[kBackground] = text("上書き背景ＣＧ名");
    m_flatName = text("フラット名");
    m_overrideFlat[kPrev] = text("上書き前フラット名");
    m_overrideFlat[kNext] = text("上書き次フラット名");
    m_overrideFlat[kBar] = text("上書きバーフラット名");
    m_overrideFlat[kBackground] = text("上書き背景フラット名");
    m_totalLink = link("全体スクロール量サイズ連動");
    m_displayLink = link("表示量サイズ連動");
    // The assignments above bypass SetValue and SetName, so the flag has to be raised here.
    m_layoutNeeded = true;
    return true;
}

}  // namespace partsengine
