// The text sprite (kind 19): a block of laid-out text shown by a part. It keeps its whole source
// text (tags included), cuts it into runs through the markup whenever the text or a style
// changes (one text line per run, kept as a small record until it shows), and each frame measures
// the rows, aligns them, and has every line that may show place, reveal and clip its glyphs and
// paint its highlight bars. Rows end only at line feeds and where the markup changes the
// horizontal alignment: there is no wrapping.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/common/values.h"
#include "partsengine/sprites/sprite.h"
#include "partsengine/sprites/text/textdecoration.h"
#include "partsengine/sprites/text/textlinelist.h"
#include "partsengine/sprites/text/textlinesprite.h"
#include "partsengine/sprites/text/textmarkup.h"

namespace partsengine {

// A text sprite's record holds at most this many bytes of text.
inline constexpr size_t kMaxStoredTextBytes = size_t{1} << 20;
// What a stored text costs the load budget of a parts image (a line sprite for each line break
// and tag, and a unit for every 64 bytes); -1 past kMaxStoredTextBytes, which is never stored.
int64_t StoredTextRecords(const std::string& text);
// The one rule both the record's writer and its reader keep: the text is within the byte bound
// and its records within the whole budget of an image.
bool IsStorableText(const std::string& text);

// Registers the text sprite's kind with the low-level part (the parts engine's start calls it).
bool RegisterTextSpriteKind();

class CTextSprite final : public common::SuicideRefCounter<CSprite> {
public:
    CTextSprite();
    ~CTextSprite() override;
    CTextSprite(const CTextSprite&) = delete;
    CTextSprite& operator=(const CTextSprite&) = delete;

    // ---- The sprite contract

    int32_t GetType() override { return kKindText; }
    bool IsChanged() override { return m_changed; }
    void ClearChanged() override { m_changed = false; }
    void Update() override;
    // Measures, hands the highlights to the lines and lays them out.
    void ApplyDrawState(CDrawState& state) override;
    void SetTextureOption(uint8_t option) override;
    bool HasEngineSprite() override { return !m_lines.empty(); }
    bool HitTest(int32_t x, int32_t y, const CDrawState& state, bool pixelTest) override;
    // The natural size, held to the surface area when both its sides are set.
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    void SuspendTexture() override;
    void ResumeTexture() override;
    void AdvanceTime(int32_t milliseconds) override;
    void ResetTime() override { m_elapsed = 0; }
    bool Save(fileimage::CFileImageMaker& out) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in, bool textureSuspend) override;
    bool WriteText(const std::string& prefix, std::string& output) override;
    bool LoadFromEX(int32_t dataVersion, const common::CEXTreeReader& reader, bool textureSuspend) override;
    void CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) override;

    // ---- Text and styles

    // Nothing when equal; else the text replaced and the lines rebuilt.
    void SetText(const std::string& text);
    // Appended: the last run lengthened when the text only adds to it, else the lines rebuilt from
    // the last line feed a build may start again from (every line after ShowAllText); the same
    // lines as setting the whole text.
    void AddText(const std::string& text);
    void RebuildText();
    // Every line shown at once; the next text change makes every line again.
    void ShowAllText();
    // Drops everything up to and including the first line feed.
    void DeleteFirstLine();
    // False, with nothing changed, when any value is negative; width and height below 1 show the
    // whole text.
    bool SetSurfaceArea(int32_t x, int32_t y, int32_t w, int32_t h);
    // The style of the body text (the spacings stay); rebuilds when it differs.
    void SetTextProperty(const textsurface::CTextSurfaceProperty& property);
    void SetFontColour(int32_t r, int32_t g, int32_t b);
    void SetEdgeColour(int32_t r, int32_t g, int32_t b);
    void SetRubyProperty(const textsurface::CTextSurfaceProperty& property);
    void AddHighlight(int32_t start, int32_t count, int32_t r, int32_t g, int32_t b);
    void ClearHighlights();

    // Written directly by the part views, which call RebuildText afterwards.
    void SetShowLineBreaks(bool on) { m_showLineBreaks = on; }
    void SetTextPosition(uint8_t position) { m_textPosition = position; }
    void SetTagProcessing(bool on) { m_tags = on; }
    void SetDashJoining(bool on) { m_dashJoining = on; }
    void SetTimePerCharacter(int32_t ms) { m_timePerCharacter = ms; }
    void SetCharacterSpacing(int32_t pixels) { m_decoration.characterSpacing = pixels; }
    void SetLineSpacing(int32_t pixels) { m_decoration.lineSpacing = pixels; }
    void SetRubyCharacterSpacing(int32_t pixels) { m_rubyDecoration.characterSpacing = pixels; }
    // Redrawn without a new layout.
    void MarkChanged() { m_changed = true; }

    const std::string& GetText() const { return m_text; }
    const CTextDecoration& GetDecoration() const { return m_decoration; }
    const CTextDecoration& GetRubyDecoration() const { return m_rubyDecoration; }
    const std::vector<CTextHighlightModel>& GetHighlights() const { return m_highlights; }
    const common::CRect& GetSurfaceArea() const { return m_area; }
    bool IsShowLineBreaks() const { return m_showLineBreaks; }
    uint8_t GetTextPosition() const { return m_textPosition; }
    bool IsTagProcessing() const { return m_tags; }
    bool IsDashJoining() const { return m_dashJoining; }
    int32_t GetTimePerCharacter() const { return m_timePerCharacter; }
    int32_t GetElapsedTime() const { return m_elapsed; }
    // The lines, each made as an object when asked for.
    const CTextLineList& Lines() const { return m_lines; }
    // Some character of the text still to be revealed.
    bool IsRevealing() const { return m_lines.IsRevealing(); }
    const CGlyphPageCache& GlyphPages() const { return m_glyphPages; }
    int32_t GetShownWidth() const { return m_shownWidth; }
    int32_t GetShownHeight() const { return m_shownHeight; }

    // The natural size of the laid-out text.
    common::CSize Measure() const;
    // Each run's share of the highlights, in its own character indices: a copy of every highlight
    // that is the first (in order) to hold some character of the run, kept in that order; one
    // shadowed there by earlier ones would never be drawn and gets no copy.
    void DistributeHighlights();
    // The markup: chunks of the whole text.
    std::vector<std::string> SplitChunks(const std::string& text) const;

private:
    void DeleteLines() {
        m_lines.Clear();
        m_resume.valid = false;
        m_extendLast = false;
    }
    STextBuildSettings BuildSettings();
    // The lines made again from the resume point when `resume` and the styles are those it was
    // found with, else from the start.
    void BuildFrom(bool resume);

    CTextDecoration m_decoration;
    CTextDecoration m_rubyDecoration;
    std::vector<CTextHighlightModel> m_highlights;
    int32_t m_shownWidth = 0;
    int32_t m_shownHeight = 0;
    // The pages of the last build, for the next one (laying out the same runs again).
    CGlyphPageCache m_glyphPages;
    // The glyph bridges of the last build, renewed by the next one; empty between builds.
    CGlyphBridgePool m_glyphBridges;
    CTextLineList m_lines;
    common::CRect m_area{0, 0, 0, 0};
    bool m_showLineBreaks = false;
    int32_t m_elapsed = 0;
    int32_t m_timePerCharacter = 0;
    uint8_t m_textPosition = 7;
    bool m_changed = true;
    std::string m_text;
    bool m_tags = false;
    bool m_dashJoining = true;
    bool m_textureSuspend = false;
    // Where the last build may start again, and the styles it was made with.
    struct SResume {
        bool valid = false;
        size_t offset = 0;
        STextLineMark lines;
        STextBuildState state;
        STextBuildSettings settings;
        bool showLineBreaks = false;
        bool Fits(const STextBuildSettings& s, bool lineBreaks) const;
    };
    SResume m_resume;
    // The last line is a plain run that appended text may lengthen in place.
    bool m_extendLast = false;
    // The step that run was made with.
    int32_t m_extendTime = 0;
    // ShowAllText since the last build.
    bool m_shownAll = false;
};

}  // namespace partsengine
