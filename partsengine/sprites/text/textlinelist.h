// The lines of a text sprite, kept small: a line break is its style's number, and a run that shows
// nothing is a record of what the layout needs (its text, style, size and reveal time) rather than
// a line object. A run's object is made when a layout finds its row inside the window and on the
// screen (or a caller asks for it) and dropped when it shows nothing again, as its glyphs are; a
// run with ruby or with characters drawn over each other, and the text's last run, keep theirs.
// Seen from outside it is a list of line objects, each made when asked for.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "partsengine/sprites/text/textlinesprite.h"
#include "partsengine/sprites/text/textmarkup.h"

namespace partsengine {

// Each run's share of a text sprite's highlights, runs taken in order: a copy of every highlight
// that is the first (in order) to hold some character of the run, in that order.
class CHighlightSweep {
public:
    explicit CHighlightSweep(const std::vector<CTextHighlightModel>& records);
    // The share of the next run of `characters` (when `share` is given); moves past it.
    void Next(int64_t characters, std::vector<CTextHighlightModel>* share);

private:
    const std::vector<CTextHighlightModel>& m_records;
    std::vector<size_t> m_byStart;
    // Records begun by the position, the first in order on top; those ended are dropped as met.
    std::priority_queue<size_t, std::vector<size_t>, std::greater<>> m_begun;
    size_t m_next = 0;
    int64_t m_at = 0;
    std::vector<size_t> m_firsts;
};

class CTextLineList {
public:
    using Line = std::shared_ptr<CTextLineSprite>;

    CTextLineList() = default;
    CTextLineList(const CTextLineList&) = delete;
    CTextLineList& operator=(const CTextLineList&) = delete;

    // ---- As a list of line objects (each made when asked for, and kept while it shows)

    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // Line i's object, made when it has none; a run's stays in the list until a layout finds it
    // showing nothing or a build drops it (hold a copy to keep it longer).
    const Line& operator[](size_t i) const;
    class const_iterator {
    public:
        const_iterator(const CTextLineList* list, size_t i) : m_list(list), m_i(i) {}
        const Line& operator*() const { return (*m_list)[m_i]; }
        const_iterator& operator++() {
            ++m_i;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return m_i != o.m_i; }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }

    private:
        const CTextLineList* m_list;
        size_t m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // ---- Building

    // What the lines made from now on take: the build's dash joining, texture state, pages and
    // bridges.
    void StartBuild(bool dashJoining, bool textureSuspend, CGlyphPageCache* pages, CGlyphBridgePool* bridges);
    void PushBreak(const CTextDecoration& decoration, int32_t alignment);
    // A run made by the markup; kept as a record once a later run is pushed, unless it keeps its
    // object.
    void PushLine(Line line);
    STextLineMark Mark() const;
    // The lines from the mark on dropped, the bridges of their objects given to the pool.
    void Truncate(const STextLineMark& mark, CGlyphBridgePool& pool);
    void Clear();
    // The highlights a line made on request takes its share of.
    void SetHighlightSource(const std::vector<CTextHighlightModel>* highlights) { m_highlights = highlights; }

    // ---- What layout reads

    bool IsBreak(size_t i) const { return (m_entries[i] & 1) != 0; }
    int32_t Width(size_t i) const;
    int32_t Height(size_t i) const;
    int32_t Alignment(size_t i) const { return StyleOfEntry(i).alignment; }
    const CTextDecoration& Decoration(size_t i) const { return StyleOfEntry(i).decoration; }
    // The last line is a run without ruby whose text is `text`.
    bool LastIsPlainRun(std::string_view text) const;
    // The last run's object, made.
    CTextLineSprite& LastLine();
    // Text appended to the last run as CTextLineSprite::AppendText does, the record kept with it.
    bool AppendToLast(const std::string& text, int32_t timePerCharacter, int32_t& cursor, CGlyphPageCache* pages);

    // Lays line i (a run) out from (x, y) as CTextLineSprite::LayoutText and LayoutRuby do, its
    // share of the highlights taken from the sweep: its object made when its row may show, and
    // dropped when it shows nothing.
    void LayoutRun(size_t i, CHighlightSweep& sweep, const CDrawState& state, int32_t x, int32_t y, int32_t ox,
                   int32_t oy, const common::CRect& window, int32_t elapsed);
    // Each made line's share, the records swept once.
    void DistributeHighlights(const std::vector<CTextHighlightModel>& highlights);
    // Every run shown at once.
    void ShowAll();
    // Some character still to be revealed.
    bool IsRevealing() const;
    // The made lines, in order.
    void ForEachMade(const std::function<void(CTextLineSprite&)>& f);
    bool AnyMade(const std::function<bool(CTextLineSprite&)>& f);
    void SetTextureOption(uint8_t option);
    void SetTextureSuspend(bool suspend);
    size_t CountMade() const { return m_made.size(); }
    // Objects made for runs so far.
    size_t Makes() const { return m_makes; }

private:
    struct SStyle {
        CTextDecoration decoration;
        int32_t alignment = kDefaultTextPosition;
    };
    // A run as layout needs it (36 bytes). The text of one without its own object lies in m_text.
    struct SRun {
        uint32_t text = 0, length = 0;
        uint32_t characters = 0;
        uint32_t style = 0;
        int32_t width = 0, height = 0;
        int32_t start = 0, step = 0;  // the reveal time and the step it was made with
        uint8_t flags = 0;
    };
    static_assert(sizeof(SRun) <= 36, "a run that shows nothing stays a small record");
    static constexpr uint8_t kWhole = 1;      // shown at once (step 0 since)
    static constexpr uint8_t kMade = 2;       // its object is in m_made
    static constexpr uint8_t kPinned = 4;     // its object is never dropped
    static constexpr uint8_t kRuby = 8;       // it has ruby
    static constexpr uint8_t kNoGlyphs = 16;  // its glyph pages could not be made: it shows nothing

    const SStyle& StyleOfEntry(size_t i) const;
    uint32_t StyleOf(const CTextDecoration& decoration, int32_t alignment);
    // The run's object, made when it has none.
    const Line& Made(size_t run) const;
    void Drop(size_t run, CGlyphBridgePool* pool);
    // Dropped when it shows nothing and may be made again.
    void DropIfBare(size_t run);
    // The run pushed last gives up its object unless it keeps one.
    void ReleasePushed();

    // A break is (style << 1) | 1, a run (run << 1). Blocks, not one array: growing copies nothing
    // and holds no spare room.
    std::deque<uint64_t> m_entries;
    std::deque<SRun> m_runs;
    std::string m_text;
    std::vector<SStyle> m_styles;
    mutable std::map<size_t, Line> m_made;
    // The break objects asked for, one a style.
    mutable std::map<size_t, Line> m_breakLines;
    size_t m_lastPushed = ~size_t{0};
    size_t m_makes = 0;

    bool m_dashJoining = true;
    bool m_textureSuspend = false;
    CGlyphPageCache* m_pages = nullptr;
    CGlyphBridgePool* m_bridges = nullptr;
    // The last texture option set and the runs there were then: runs made later never had it.
    int32_t m_option = -1;
    size_t m_optionRuns = 0;
    const std::vector<CTextHighlightModel>* m_highlights = nullptr;
};

}  // namespace partsengine
