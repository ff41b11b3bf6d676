/*
 * Cuts marked-up text into runs and lays them out row by row, as the text of one sprite. Changes
 * to the text or its styles end in BuildFrom, which fills m_lines and notes a resume point, so
 * that AddText can lengthen the last run or start again part way. ApplyDrawState then measures,
 * aligns and places those runs against the surface area and the elapsed time, and HitTest repeats
 * that layout before it answers. The plain setters in the header do not rebuild, so RebuildText
 * has to follow them. Save and Load share one field order and must change together.
 */
#include "partsengine/sprites/text/textsprite.h"

#include <algorithm>
#include <cmath>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "partsengine/sprites/llparts.h"
#include "partsengine/sprites/loadbudget.h"
#include "partsengine/sprites/projection.h"
#include "partsengine/sprites/text/textmarkup.h"

namespace partsengine {

namespace {

// Bytes of one highlight in the parts save image: start, count, red, green, blue.
constexpr size_t kHighlightRecordSize = 20;
constexpr int32_t kDefaultRubySize = 10;

// Saturates instead of wrapping: 3000000000 becomes 2147483647. Sizes and positions are summed in
// 64 bits and narrowed here at the end.
int32_t ToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Positions run 1 to 9 in rows of three from the top left, so 8 is centre column, bottom row. Left
// column and top row have no test of their own: they are what remains, and a value outside 1 to 9
// ends up there too.
bool IsCentreColumn(int32_t p) { return p == 2 || p == 5 || p == 8; }
bool IsRightColumn(int32_t p) { return p == 3 || p == 6 || p == 9; }
bool IsMiddleRow(int32_t p) { return p == 4 || p == 5 || p == 6; }
bool IsBottomRow(int32_t p) { return p == 7 || p == 8 || p == 9; }

common::CInterfacePtr<CSprite> MakeTextSprite(const SSpriteKindContext&) {
    return common::CInterfacePtr<CSprite>(new CTextSprite());
}

}  // namespace

bool RegisterTextSpriteKind() { return RegisterSpriteKind(kKindText, MakeTextSprite); }

CTextSprite::CTextSprite() {
    m_rubyDecoration.property.size = kDefaultRubySize;
    // The list is given the address of the member vector. m_highlights is declared before m_lines,
    // so it is destroyed after it, and copying the sprite is deleted, which keeps that address
    // right.
    m_lines.SetHighlightSource(&m_highlights);
}

CTextSprite::~CTextSprite() = default;

// ---- Text and styles -------------------------------------------------------------------------

std::vector<std::string> CTextSprite::SplitChunks(const std::string& text) const {
    return partsengine::SplitChunks(text, m_tags, m_showLineBreaks);
}

// A snapshot of what shapes the lines, taken afresh for each build and for the check in AddText.
// The two pools go in as pointers to this sprite's own members, so they are the same in every
// snapshot.
STextBuildSettings CTextSprite::BuildSettings() {
    STextBuildSettings settings;
    settings.text = m_decoration;
    settings.ruby = m_rubyDecoration;
    settings.position = m_textPosition;
    settings.timePerCharacter = m_timePerCharacter;
    settings.dashJoining = m_dashJoining;
    settings.textureSuspend = m_textureSuspend;
    settings.tags = m_tags;
    settings.showLineBreaks = m_showLineBreaks;
    settings.pages = &m_glyphPages;
    settings.bridges = &m_glyphBridges;
    return settings;
}

// Decides whether lines already made can stay. The setters that do not rebuild are caught here:
// after SetDashJoining changes the flag, the next AddText finds a mismatch and builds from the
// start. The pool pointers are left out because they cannot differ.
bool CTextSprite::SResume::Fits(const STextBuildSettings& s, bool lineBreaks) const {
    return valid && settings.text == s.text && settings.ruby == s.ruby && settings.position == s.position &&
           settings.timePerCharacter == s.timePerCharacter && settings.dashJoining == s.dashJoining &&
           settings.textureSuspend == s.textureSuspend && settings.tags == s.tags && showLineBreaks == lineBreaks;
}

// Makes the lines from the resume point to the end of m_text, so m_text must already hold the new
// text. With `resume` false, or styles that no longer fit, the resume point is reset to offset 0
// and every line is made again.
void CTextSprite::BuildFrom(bool resume) {
    // Lines shown at once by ShowAllText are made again as the text has them, every one.
    if (m_shownAll) resume = false;
    m_shownAll = false;
    const STextBuildSettings settings = BuildSettings();
    if (!resume || !m_resume.Fits(settings, m_showLineBreaks)) {
        m_resume = SResume();
        m_resume.state = STextBuildState(settings);
    }
    m_resume.valid = true;
    m_resume.settings = settings;
    m_resume.showLineBreaks = m_showLineBreaks;
    // The lines made from the text after the resume point give their bridges to the new ones.
    m_lines.Truncate(m_resume.lines, m_glyphBridges);
    // Lines before this count survive from earlier builds. The test for an extendable last line
    // compares against it, so that only a line made by this build qualifies.
    const size_t keep = m_lines.size();

    // The offset is held to the text size because substr throws when it starts past the end; at
    // the end itself it gives an empty view and nothing is added.
    const std::string_view rest = std::string_view(m_text).substr(std::min(m_resume.offset, m_text.size()));
    m_lines.StartBuild(settings.dashJoining, settings.textureSuspend, settings.pages, settings.bridges);
    // Worked on as a copy: m_resume.state has to stay as it was at the resume point, since the
    // next append starts from there again if this build finds no later one.
    STextBuildState state = m_resume.state;
    STextResumePoint point;
    STextChunk lastChunk;
    // A lead byte dropped at the end is in no chunk: the next byte would join it.
    const std::string_view last =
        ContinueTextLines(rest, settings, state, m_lines, &point, &lastChunk) && lastChunk.End() == rest.size()
            ? lastChunk.In(rest)
            : std::string_view();
    // The last line is the text's last run, which text without a line feed or a tag would only
    // lengthen.
    m_extendLast = !last.empty() && last != kLineBreak && GetTagName(last, m_tags).empty() && !state.inRuby &&
                   m_lines.size() > keep && m_lines.LastIsPlainRun(last) &&
                   (!m_tags || last.find('$') == std::string::npos);
    // Read from the run itself, not from m_timePerCharacter, so that appended characters go on at
    // the step the run already has.
    if (m_extendLast) m_extendTime = m_lines.LastLine().GetTimePerCharacter();
    // The found offset counts from the start of `rest`, so it is added: resuming at 100 and
    // finding a point at 40 gives 140. The line mark and state replace the old ones whole. Without
    // a new point the old one stays valid, and the next append covers more text.
    if (point.found) {
        m_resume.offset += point.offset;
        m_resume.lines = point.lines;
        m_resume.state = std::move(point.state);
    }
    // The pool serves the glyphs the next layout makes, then goes.
    m_glyphPages.Sweep();
    m_changed = true;
}

// Always a full build, because the resume point describes a prefix of the old text. Equal text
// returns early and so also leaves lines shown by ShowAllText as they are.
void CTextSprite::SetText(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    BuildFrom(false);
}

void CTextSprite::AddText(const std::string& text) {
    // Text that only lengthens the last run is laid on after it; else only the text after the last
    // line feed the earlier build could start again from is made again: appends cost what they
    // add, not the whole text (or the whole row) each time.
    if (m_extendLast && !m_shownAll && (!m_tags || text.find('$') == std::string::npos) &&
        m_resume.Fits(BuildSettings(), m_showLineBreaks)) {
        int32_t cursor = 0;
        // On success the resume point stays put and only m_text grows, so a later build from that
        // point sees the added bytes. On refusal m_text is still untouched, and the code below
        // appends the text just once.
        if (m_lines.AppendToLast(text, m_extendTime, cursor, &m_glyphPages)) {
            m_text += text;
            m_changed = true;
            return;
        }
    }
    m_text += text;
    BuildFrom(true);
}

// The flag outlives this call: it shuts the short path in AddText and makes the next BuildFrom
// start at the beginning, which clears it.
void CTextSprite::ShowAllText() {
    m_lines.ShowAll();
    m_shownAll = true;
    m_changed = true;
}

void CTextSprite::RebuildText() { BuildFrom(false); }

// "ab\ncd" becomes "cd"; text without a line feed is left whole. A CP932 trail byte is never 0x0A,
// so the byte search cannot cut a character in two. The build is a full one because all later
// offsets have moved.
void CTextSprite::DeleteFirstLine() {
    const size_t lf = m_text.find('\n');
    if (lf == std::string::npos) return;
    m_text.erase(0, lf + 1);
    RebuildText();
}

// The area only affects placing and clipping, so a change marks the sprite changed but does not
// rebuild the lines.
bool CTextSprite::SetSurfaceArea(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (x < 0 || y < 0 || w < 0 || h < 0) return false;
    const common::CRect area(x, y, w, h);
    if (area == m_area) return true;
    m_area = area;
    m_changed = true;
    return true;
}

void CTextSprite::SetTextProperty(const textsurface::CTextSurfaceProperty& property) {
    if (property == m_decoration.property) return;
    m_decoration.property = property;
    RebuildText();
}

// Works on a copy and hands it to SetTextProperty, whose comparison needs the old value intact: a
// colour that is already set costs no rebuild.
void CTextSprite::SetFontColour(int32_t r, int32_t g, int32_t b) {
    textsurface::CTextSurfaceProperty p = m_decoration.property;
    p.colour.SetRGB(r, g, b);
    SetTextProperty(p);
}

void CTextSprite::SetEdgeColour(int32_t r, int32_t g, int32_t b) {
    textsurface::CTextSurfaceProperty p = m_decoration.property;
    p.edgeColour.SetRGB(r, g, b);
    SetTextProperty(p);
}

void CTextSprite::SetRubyProperty(const textsurface::CTextSurfaceProperty& property) {
    if (property == m_rubyDecoration.property) return;
    m_rubyDecoration.property = property;
    RebuildText();
}

// The third value is the last character covered, inclusive: start 5 and count 3 give 7, and count
// 0 gives an end before the start. The sum is wide, so a start near INT32_MAX saturates. No
// rebuild is needed, as the highlights are dealt out during layout.
void CTextSprite::AddHighlight(int32_t start, int32_t count, int32_t r, int32_t g, int32_t b) {
    m_highlights.emplace_back(start, count, ToInt32(int64_t{start} + count - 1), r, g, b);
    m_changed = true;
}

void CTextSprite::ClearHighlights() {
    m_highlights.clear();
    m_changed = true;
}

// ---- Measure and layout ----------------------------------------------------------------------

common::CSize CTextSprite::Measure() const {
    // Width is the widest row; height is the sum of the tallest run in each row plus the line
    // spacing of each break. Runs of height 20 and 30 with a break of spacing 4 between them give
    // 20 + 4 + 30 = 54.
    int64_t width = 0, height = 0, rowWidth = 0, rowHeight = 0;
    bool emptyRow = true;
    const size_t count = m_lines.size();
    for (size_t i = 0; i < count; ++i) {
        if (m_lines.IsBreak(i)) {
            // A row without runs would have height 0, so it takes the height of its break and
            // blank lines keep their room.
            height += (emptyRow ? std::max<int64_t>(rowHeight, m_lines.Height(i)) : rowHeight) +
                      m_lines.Decoration(i).lineSpacing;
            rowWidth = rowHeight = 0;
            emptyRow = true;
        } else {
            rowWidth += m_lines.Width(i);
            rowHeight = std::max<int64_t>(rowHeight, m_lines.Height(i));
            emptyRow = false;
        }
        width = std::max(width, rowWidth);
    }
    // The last row has no break to close it, so it is added here. When the text ends in a break,
    // the empty row after it counts with that break's height: a run of 20, then a break of height
    // 20 and spacing 4, gives 20 + 4 + 20 = 44.
    if (rowHeight > 0)
        height += rowHeight;
    else if (emptyRow && count > 0)
        height += m_lines.Height(count - 1);
    return common::CSize(ToInt32(width), ToInt32(height));
}

void CTextSprite::DistributeHighlights() { m_lines.DistributeHighlights(m_highlights); }

// Uses two independent alignments: state.originMode shifts the whole shown block around the part's
// origin, while each run's own alignment places it within the natural size. The results also feed
// m_shownWidth and m_shownHeight, which HitTest reads.
void CTextSprite::ApplyDrawState(CDrawState& state) {
    const common::CSize natural = Measure();
    const int64_t W = natural.width, H = natural.height;

    const int64_t ax = m_area.position.x, ay = m_area.position.y, aw = m_area.size.width, ah = m_area.size.height;
    int64_t shownW = W, shownH = H;
    if (aw >= 1 || ah >= 1) {
        const int64_t x = std::max<int64_t>(ax, 0), y = std::max<int64_t>(ay, 0);
        // The shown part is what the text still has right of the area's left edge, at most the
        // area's width. With a natural width of 300 and an area width of 200, x = 50 shows 200 and
        // x = 150 shows only 150. Height follows the same rule.
        shownW = W < aw + x ? W - x : aw;
        shownH = H < ah + y ? H - y : ah;
    }
    const int32_t mode = state.originMode;
    // The offsets are zero or negative, moving the block left and up: mode 5 with a shown size of
    // 200 by 60 gives -100 and -30.
    const int64_t ox = IsCentreColumn(mode) ? -(shownW / 2) : (IsRightColumn(mode) ? -shownW : 0);
    const int64_t oy = IsMiddleRow(mode) ? -(shownH / 2) : (IsBottomRow(mode) ? -shownH : 0);
    const common::CRect window(ToInt32(ax + ox), ToInt32(ay + oy), m_area.size.width, m_area.size.height);

    // Each run takes its share of the highlights as the layout reaches it.
    CHighlightSweep sweep(m_highlights);
    // Remembered so that the end of the layout can tell whether it turned any line records into
    // objects, and sweeps the page pool only then.
    const size_t makes = m_lines.Makes();
    int64_t cx = ox, cy = oy, rowWidth = 0, rowHeight = 0;
    bool rowKnown = false;
    const size_t count = m_lines.size();
    for (size_t i = 0; i < count; ++i) {
        // Aligning the first run already needs the whole row's width and height, so the row is
        // scanned ahead once and the result kept until its break. That keeps the layout linear in
        // the number of lines.
        if (!rowKnown) {
            rowWidth = rowHeight = 0;
            for (size_t j = i; j < count; ++j) {
                const bool brk = m_lines.IsBreak(j);
                if (!brk) rowWidth += m_lines.Width(j);
                // Breaks count towards the height though not the width, so a row made of a break
                // alone still moves the pen down.
                rowHeight = std::max<int64_t>(rowHeight, m_lines.Height(j));
                if (brk) break;
            }
            rowKnown = true;
        }
        if (m_lines.IsBreak(i)) {
            // A break shows nothing and keeps no time.
            cx = ox;
            cy += rowHeight + m_lines.Decoration(i).lineSpacing;
            rowKnown = false;
            continue;
        }
        const int32_t position = m_lines.Alignment(i);
        const int64_t lineHeight = m_lines.Height(i);
        // Horizontal alignment is against the natural width W, not the surface area. For W = 101
        // and a row of 50, centring gives 25.5, cut to 25, and right alignment gives 51.
        const int64_t dx = IsCentreColumn(position)
                               ? static_cast<int64_t>(std::trunc(static_cast<double>(W - rowWidth) * 0.5))
                               : (IsRightColumn(position) ? W - rowWidth : 0);
        // Runs of different height share a row: in a row of height 30, a run of height 20 moves
        // down 5 in the middle and 10 at the bottom.
        const int64_t dy = IsMiddleRow(position)
                               ? static_cast<int64_t>(std::trunc(static_cast<double>(rowHeight - lineHeight) * 0.5))
                               : (IsBottomRow(position) ? rowHeight - lineHeight : 0);
        const int32_t x = ToInt32(cx + dx), y = ToInt32(cy + dy);
        m_lines.LayoutRun(i, sweep, state, x, y, ToInt32(ox), ToInt32(oy), window, m_elapsed);
        // The pen moves on by the bare width; dx stays out of cx because it is added again for
        // each run.
        cx += m_lines.Width(i);
    }
    m_shownWidth = ToInt32(shownW);
    m_shownHeight = ToInt32(shownH);
    // Bridges that no line took up during this layout are dropped, which leaves the pool empty for
    // the next build.
    m_glyphBridges.Clear();
    // Runs made by this layout asked for pages and glyphs: those no line holds go.
    if (m_lines.Makes() != makes) m_glyphPages.Sweep();
}

// Measured afresh, so it is right before any layout has run. Unlike the shown width, it ignores
// where the area starts: for a natural width of 300 and an area of width 200 at x = 150 this gives
// 200, while the layout stores 150.
int32_t CTextSprite::GetWidth() {
    const int32_t natural = Measure().width;
    return m_area.size.width > 0 && m_area.size.height > 0 ? std::min(m_area.size.width, natural) : natural;
}

int32_t CTextSprite::GetHeight() {
    const int32_t natural = Measure().height;
    return m_area.size.width > 0 && m_area.size.height > 0 ? std::min(m_area.size.height, natural) : natural;
}

// The layout runs on a copy, so the caller's state is unchanged, but the lines and the shown size
// are brought up to date. Without pixelTest the whole shown rectangle counts; with it some made
// line has to be hit.
bool CTextSprite::HitTest(int32_t x, int32_t y, const CDrawState& state, bool pixelTest) {
    CDrawState copy = state;
    ApplyDrawState(copy);
    if (!pixelTest)
        return HitTestPartRect(static_cast<float>(x), static_cast<float>(y), copy, m_shownWidth, m_shownHeight);
    return m_lines.AnyMade([&](CTextLineSprite& line) { return line.HitTest(x, y, true); });
}

// ---- Per frame -------------------------------------------------------------------------------

void CTextSprite::Update() {
    // Limited to lines that exist as objects, so that a frame update does not make the rest.
    m_lines.ForEachMade([](CTextLineSprite& line) { line.Update(); });
}

void CTextSprite::SetTextureOption(uint8_t option) { m_lines.SetTextureOption(option); }

// The flag is kept as well as passed on, so lines built later start out the same way. It is part
// of the build settings, so the first append after a switch makes every line again.
void CTextSprite::SuspendTexture() {
    m_textureSuspend = true;
    m_lines.SetTextureSuspend(true);
}

void CTextSprite::ResumeTexture() {
    m_textureSuspend = false;
    m_lines.SetTextureSuspend(false);
}

// Summed in 64 bits and saturated, so a sprite left running stays at INT32_MAX instead of turning
// negative.
void CTextSprite::AdvanceTime(int32_t milliseconds) { m_elapsed = ToInt32(int64_t{m_elapsed} + milliseconds); }

void CTextSprite::CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) {
    m_lines.ForEachMade([&](CTextLineSprite& line) { line.CollectEngineSprites(out); });
}

// ---- Records ---------------------------------------------------------------------------------

int64_t StoredTextRecords(const std::string& text) {
    // "ab\n${x}" costs 3: one to begin with, one for the line feed, one for "${". Plain text of
    // 130 bytes also costs 3, one plus 130 / 64. A '$' as the last byte is not counted.
    if (text.size() > kMaxStoredTextBytes) return -1;
    int64_t splits = 1;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{')) ++splits;
    return splits + static_cast<int64_t>(text.size() / 64);
}

bool IsStorableText(const std::string& text) {
    const int64_t records = StoredTextRecords(text);
    return records >= 0 && records <= kPartsImageMaxRecords;
}

// The length is checked before the first write, so a refused save adds nothing to the image.
bool CTextSprite::Save(fileimage::CFileImageMaker& out) {
    // A record the load would refuse is not written: the save fails instead.
    if (!IsStorableText(m_text)) {
        common::TraceOutput(common::FormatString(
            common::Cp932("テキストが長すぎるため保存できません（%d バイト、上限 %d バイト・%d 記録）\n"),
            ToInt32(static_cast<int64_t>(std::min<size_t>(m_text.size(), INT32_MAX))),
            static_cast<int32_t>(kMaxStoredTextBytes), static_cast<int32_t>(kPartsImageMaxRecords)));
        return false;
    }
    m_decoration.Save(out);
    m_rubyDecoration.Save(out);
    out.WriteBool(m_showLineBreaks);
    out.WriteInt32(m_elapsed);
    out.WriteInt32(m_timePerCharacter);
    out.WriteByte(m_textPosition);
    WriteArea(out, m_area);
    out.WriteInt32(static_cast<int32_t>(m_highlights.size()));
    // Five values of four bytes, the 20 bytes that Load counts on. The end index is not written,
    // since AddHighlight works it out again.
    for (const CTextHighlightModel& h : m_highlights)
        for (int32_t v : {h.start, h.count, h.red, h.green, h.blue}) out.WriteInt32(v);
    out.WriteString(m_text);
    out.WriteBool(m_tags);
    out.WriteBool(m_dashJoining);
    return true;
}

// Drops the old lines and the resume point first. A failed read returns at once and leaves the
// fields read so far in place, so the caller must not take the sprite as unchanged after false.
bool CTextSprite::Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in, bool textureSuspend) {
    DeleteLines();
    m_textureSuspend = textureSuspend;
    if (!m_decoration.Load(in) || !m_rubyDecoration.Load(in)) return false;
    bool showLineBreaks = false;
    if (!in.ReadBool(showLineBreaks)) return false;
    if (showLineBreaks != m_showLineBreaks) {
        m_showLineBreaks = showLineBreaks;
        RebuildText();
    }
    if (!in.ReadInt32(m_elapsed) || !in.ReadInt32(m_timePerCharacter)) return false;
    // Older records hold the position as a 32-bit value, of which the low byte is kept: 263
    // becomes 7.
    if (dataVersion < kPartsDataByteFieldsVersion) {
        int32_t position = 0;
        if (!in.ReadInt32(position)) return false;
        m_textPosition = static_cast<uint8_t>(position & 0xFF);
    } else if (!in.ReadByte(m_textPosition)) {
        return false;
    }
    common::CRect area;
    if (!ReadArea(in, area)) return false;
    // The result is not looked at: an area with a negative value is refused there, and loading
    // goes on with the area the sprite had.
    SetSurfaceArea(area.position.x, area.position.y, area.size.width, area.size.height);
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    // Checked against what is left before anything is reserved.
    if (count < 0 || !in.HasRoomFor(static_cast<uint64_t>(count), kHighlightRecordSize)) return false;
    ClearHighlights();
    m_highlights.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t v[5];
        for (int32_t& x : v)
            if (!in.ReadInt32(x)) return false;
        AddHighlight(v[0], v[1], v[2], v[3], v[4]);
    }
    std::string text;
    // The order matters: the size rule comes first, so the -1 of an overlong text never reaches
    // the record budget.
    if (!in.ReadString(text) || !IsStorableText(text) || !TakePartsImageRecords(StoredTextRecords(text))) return false;
    m_text = std::move(text);
    // Both flags follow the text in the record and change how it is cut, so the build has to wait
    // until they are read.
    if (!in.ReadBool(m_tags) || !in.ReadBool(m_dashJoining)) return false;
    RebuildText();
    m_changed = true;
    return true;
}

bool CTextSprite::WriteText(const std::string& prefix, std::string& output) {
    CTextLineWriter w(prefix, output);
    w.WriteLine(common::FormatString(common::Cp932("改行を表示する = %d"), m_showLineBreaks ? 1 : 0));
    w.WriteLine(common::FormatString(common::Cp932("一文字辺りの表示時間 = %d"), m_timePerCharacter));
    w.WriteLine(common::FormatString(common::Cp932("テキスト位置 = %d"), int32_t{m_textPosition}));
    w.WriteLine(AreaLine("サーフェイスエリア", m_area));
    w.WriteLine(common::Cp932("テキスト = \"") + EscapeTextValue(m_text) + "\"");
    w.WriteLine(common::FormatString(common::Cp932("タグ処理有効 = %d"), m_tags ? 1 : 0));
    w.WriteLine(common::FormatString(common::Cp932("ダッシュ結合有効 = %d"), m_dashJoining ? 1 : 0));
    w.WriteLine(common::Cp932("ハイライト"));
    for (size_t i = 0; i < m_highlights.size(); ++i) {
        const CTextHighlightModel& h = m_highlights[i];
        w.WriteLine(common::FormatString(common::Cp932("*\t要素%d"), static_cast<int32_t>(i)));
        w.WriteLine(common::FormatString(common::Cp932("*\t*\t開始位置 = %d"), h.start));
        w.WriteLine(common::FormatString(common::Cp932("*\t*\t文字数 = %d"), h.count));
        w.WriteLine(common::FormatString(common::Cp932("*\t*\t色 = [%d, %d, %d]"), h.red, h.green, h.blue));
    }
    // The decorations write straight to `output` with a prefix one level deeper, so they land
    // under the heading written just before each of them.
    const std::string inner = prefix + "*\t";
    w.WriteLine(common::Cp932("テキスト装飾"));
    m_decoration.WriteText(inner, output);
    w.WriteLine(common::Cp932("ルビ装飾"));
    m_rubyDecoration.WriteText(inner, output);
    return true;
}

// Missing keys fall back to defaults and this always returns true. Flags are on only for exactly
// 1. Members are assigned directly, so the RebuildText at the end is what brings the lines into
// step.
bool CTextSprite::LoadFromEX(int32_t, const common::CEXTreeReader& reader, bool textureSuspend) {
    DeleteLines();
    m_textureSuspend = textureSuspend;
    common::CRect area;
    if (!ReadAreaArray(reader, common::Cp932("サーフェイスエリア"), area)) area = common::CRect(0, 0, 0, 0);
    SetSurfaceArea(area.position.x, area.position.y, area.size.width, area.size.height);
    const bool showLineBreaks = reader.GetInt(common::Cp932("改行を表示する"), 0) == 1;
    if (showLineBreaks != m_showLineBreaks) {
        m_showLineBreaks = showLineBreaks;
        RebuildText();
    }
    m_timePerCharacter = reader.GetInt(common::Cp932("一文字辺りの表示時間"), 0);
    // A missing key gives 0 here, not the 7 a new sprite starts with.
    m_textPosition = static_cast<uint8_t>(reader.GetInt(common::Cp932("テキスト位置"), 0) & 0xFF);
    m_text = reader.GetString(common::Cp932("テキスト"), std::string());
    m_tags = reader.GetInt(common::Cp932("タグ処理有効"), 0) == 1;
    m_dashJoining = reader.GetInt(common::Cp932("ダッシュ結合有効"), 0) == 1;
    ClearHighlights();
    const common::CEXTreeReader highlights(reader.GetTree(common::Cp932("ハイライト")));
    // The names of the subtrees serve only to fetch them. Their order is kept, and it matters:
    // where highlights overlap, the earlier one wins.
    for (int32_t i = 0; i < highlights.CountTrees(); ++i) {
        const common::CEXTreeReader h(highlights.GetTree(highlights.GetTreeName(i)));
        const common::CEXArrayReader colour(h.GetArray(common::Cp932("色")));
        AddHighlight(h.GetInt(common::Cp932("開始位置"), 0), h.GetInt(common::Cp932("文字数"), 0), colour.GetInt(0, 0),
                     colour.GetInt(1, 0), colour.GetInt(2, 0));
    }
    m_decoration.LoadFromEX(common::CEXTreeReader(reader.GetTree(common::Cp932("テキスト装飾"))));
    m_rubyDecoration.LoadFromEX(common::CEXTreeReader(reader.GetTree(common::Cp932("ルビ装飾"))));
    RebuildText();
    m_changed = true;
    return true;
}

}  // namespace partsengine
