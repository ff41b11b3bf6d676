/*
 * Keeps a text's lines as compact records and makes line sprites from them on demand. An entry
 * refers either to a run, whose text lies in one shared string, or to a line break, which needs
 * only a style. PushLine takes the measures from a finished sprite, and the sprite may then be
 * dropped, its reveal state saved in the run's flags, and made again by Made. Layout goes through
 * the runs in order with one highlight sweep, skips hidden rows and drops sprites left without
 * glyphs. Runs that a record cannot describe are pinned and keep their sprite.
 */
#include "partsengine/sprites/text/textlinelist.h"

#include <algorithm>
#include <limits>

namespace partsengine {

namespace {

int32_t ListToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Greater than a run index can be, so the range check in ReleasePushed also rejects it.
constexpr size_t kNone = ~size_t{0};

}  // namespace

// ---- Highlight shares ------------------------------------------------------------------------

CHighlightSweep::CHighlightSweep(const std::vector<CTextHighlightModel>& records)
    : m_records(records), m_byStart(records.size()) {
    // Sorts indices, not records, because a record's index is its rank when highlights overlap.
    for (size_t k = 0; k < m_byStart.size(); ++k) m_byStart[k] = k;
    std::stable_sort(m_byStart.begin(), m_byStart.end(),
                     [this](size_t a, size_t b) { return m_records[a].start < m_records[b].start; });
}

// Call this once per run, in text order, since m_at carries the character position on; a null
// share only moves past the run. Take record 0 over characters 0 to 9, record 1 over 5 to 14, and
// two runs of 8. The first run gets record 0 alone, which comes first even from character 5 on.
// The second, starting at 8, gets record 0 for its characters 0 and 1, and record 1 for 0 to 6,
// where record 0 still wins the overlap.
void CHighlightSweep::Next(int64_t characters, std::vector<CTextHighlightModel>* share) {
    // A run draws a character in the first of its records that holds it, so it gets a copy of each
    // highlight that comes first at some character of its range, and no other: the runs and the
    // records are swept together once, not each run against every record.
    const int64_t d = m_at, n = characters;
    m_at += n;
    if (share) share->clear();
    if (m_records.empty()) return;
    m_firsts.clear();
    for (int64_t p = d; p < d + n;) {
        while (m_next < m_byStart.size() && m_records[m_byStart[m_next]].start <= p) m_begun.push(m_byStart[m_next++]);
        while (!m_begun.empty() && m_records[m_begun.top()].last < p) m_begun.pop();
        // The next p is the nearest place where the first record can change: the start of one not
        // yet begun, the end of the current one, or the end of the run. Each of these lies past p,
        // so the loop always moves on.
        int64_t stop = d + n;
        if (m_next < m_byStart.size()) stop = std::min<int64_t>(stop, m_records[m_byStart[m_next]].start);
        if (!m_begun.empty()) {
            const size_t first = m_begun.top();
            if (m_firsts.empty() || m_firsts.back() != first) m_firsts.push_back(first);
            stop = std::min<int64_t>(stop, int64_t{m_records[first].last} + 1);
        }
        p = stop;
    }
    if (!share) return;
    // The check against the last entry catches only neighbours. If record 1 covers 0 to 9 and
    // record 0 covers 3 to 5, the list is 1, 0, 1. Sorting also restores the record order that
    // settles overlaps.
    std::sort(m_firsts.begin(), m_firsts.end());
    m_firsts.erase(std::unique(m_firsts.begin(), m_firsts.end()), m_firsts.end());
    share->reserve(m_firsts.size());
    for (size_t k : m_firsts) {
        const CTextHighlightModel& h = m_records[k];
        const int64_t first = std::max<int64_t>(h.start, d), end = std::min<int64_t>(d + n, int64_t{h.last} + 1);
        // Positions are relative to the run: characters 8 and 9 of the text, in a run that starts
        // at 8, become start 0, count 2, last 1.
        share->emplace_back(ListToInt32(first - d), ListToInt32(end - first), ListToInt32(end - d - 1), h.red, h.green,
                            h.blue);
    }
}

// ---- The list --------------------------------------------------------------------------------

const CTextLineList::SStyle& CTextLineList::StyleOfEntry(size_t i) const {
    if (IsBreak(i)) return m_styles[m_entries[i] >> 1];
    return m_styles[m_runs[m_entries[i] >> 1].style];
}

// Only the last style is compared, so a text that goes from style A to B and back to A stores
// three.
uint32_t CTextLineList::StyleOf(const CTextDecoration& decoration, int32_t alignment) {
    // Lines in a row of the same markup state share the style before them.
    if (m_styles.empty() || m_styles.back().alignment != alignment || m_styles.back().decoration != decoration)
        m_styles.push_back({decoration, alignment});
    return static_cast<uint32_t>(m_styles.size() - 1);
}

// The reference points into a map, so it holds only until that run or style is dropped, truncated
// or cleared.
const CTextLineList::Line& CTextLineList::operator[](size_t i) const {
    auto* self = const_cast<CTextLineList*>(this);
    const size_t index = static_cast<size_t>(m_entries[i] >> 1);
    if (IsBreak(i)) {
        // The breaks of one style are one object.
        if (const auto it = m_breakLines.find(index); it != m_breakLines.end()) return it->second;
        auto line = std::make_shared<CTextLineSprite>();
        line->MakeGlyphsWhenShown();
        if (m_textureSuspend) line->SuspendTexture();
        line->SetDecoration(m_styles[index].decoration);
        int32_t cursor = 0;
        line->SetText(kLineBreak, std::string(), m_dashJoining, 0, cursor);
        line->SetAlignment(m_styles[index].alignment);
        return m_breakLines.emplace(index, std::move(line)).first->second;
    }
    if (m_runs[index].flags & kMade) return m_made.find(index)->second;
    const Line& line = self->Made(index);
    // A run's share depends on the characters before it, so the sweep has to start from the first
    // run again. It makes no sprites and leaves the reference valid.
    if (m_highlights && !m_highlights->empty()) self->DistributeHighlights(*m_highlights);
    return line;
}

// Rebuilds a run's sprite from its record, or returns the one it has. Pinned runs have no text in
// m_text, so they depend on never losing their sprite.
const CTextLineList::Line& CTextLineList::Made(size_t r) const {
    auto* self = const_cast<CTextLineList*>(this);
    SRun& run = self->m_runs[r];
    if (run.flags & kMade) return m_made.find(r)->second;
    const SStyle& style = m_styles[run.style];
    auto line = std::make_shared<CTextLineSprite>();
    line->MakeGlyphsWhenShown();
    if (m_textureSuspend) line->SuspendTexture();
    line->SetDecoration(style.decoration);
    int32_t cursor = run.start;
    line->SetText(m_text.substr(run.text, run.length), std::string(), m_dashJoining, run.step, cursor, m_pages,
                  m_bridges);
    line->SetAlignment(style.alignment);
    // Comes after SetText, which is given the run's original step; a run already shown whole would
    // otherwise start revealing again.
    if (run.flags & kWhole) line->ShowAll();
    // Only runs that existed at the last SetTextureOption take the option; a negative m_option
    // means none was set.
    if (m_option >= 0 && r < m_optionRuns) line->SetTextureOption(static_cast<uint8_t>(m_option));
    run.flags |= kMade;
    ++self->m_makes;
    return m_made.emplace(r, std::move(line)).first->second;
}

// The run must have a sprite. A time per character of 0 is saved as kWhole, which Made turns back
// into ShowAll, and the pool is offered the sprite before it is erased.
void CTextLineList::Drop(size_t r, CGlyphBridgePool* pool) {
    const auto it = m_made.find(r);
    SRun& run = m_runs[r];
    if (it->second->GetTimePerCharacter() == 0)
        run.flags |= kWhole;
    else
        run.flags &= static_cast<uint8_t>(~kWhole);
    if (pool) pool->Keep(*it->second);
    m_made.erase(it);
    run.flags &= static_cast<uint8_t>(~kMade);
}

// Drops a sprite only when it has no glyphs, ruby glyphs or highlight bars, so nothing on display
// is lost.
void CTextLineList::DropIfBare(size_t r) {
    const SRun& run = m_runs[r];
    if ((run.flags & kPinned) || !(run.flags & kMade)) return;
    const CTextLineSprite& line = *m_made.find(r)->second;
    if (line.Glyphs().empty() && line.RubyGlyphs().empty() && line.HighlightBars().empty()) Drop(r, m_bridges);
}

// Both pointers are kept for sprites made or dropped later, so their targets must outlive that use
// or be replaced by another StartBuild.
void CTextLineList::StartBuild(bool dashJoining, bool textureSuspend, CGlyphPageCache* pages,
                               CGlyphBridgePool* bridges) {
    m_dashJoining = dashJoining;
    m_textureSuspend = textureSuspend;
    m_pages = pages;
    m_bridges = bridges;
    m_lastPushed = kNone;
}

// The run pushed last keeps its sprite until the next push, so that an append right after it need
// not rebuild the sprite.
void CTextLineList::ReleasePushed() {
    if (m_lastPushed < m_runs.size()) DropIfBare(m_lastPushed);
    m_lastPushed = kNone;
}

void CTextLineList::PushBreak(const CTextDecoration& decoration, int32_t alignment) {
    ReleasePushed();
    // The low bit tells the two kinds of entry apart: a break with style 3 is stored as 7, run 3
    // as 6.
    m_entries.push_back(uint64_t{StyleOf(decoration, alignment)} << 1 | 1);
}

void CTextLineList::PushLine(Line line) {
    ReleasePushed();
    if (line->IsLineBreak()) {
        PushBreak(line->GetDecoration(), line->GetAlignment());
        return;
    }
    const std::string& text = line->GetText();
    SRun run;
    run.characters = static_cast<uint32_t>(std::max(0, CountCharacters(text)));
    run.style = StyleOf(line->GetDecoration(), line->GetAlignment());
    // With the measures copied, Width and Height can answer without a sprite.
    run.width = line->GetTextWidth();
    run.height = line->GetTextHeight();
    run.start = line->GetStartTime();
    run.step = line->GetTimePerCharacter();
    run.flags = kMade;
    if (line->CountGlyphs() == 0) run.flags |= kNoGlyphs;
    if (!line->GetRuby().empty()) run.flags |= kRuby;
    // Ruby reaches past the row, and characters drawn over each other are found only by walking
    // them: such runs keep their objects, as does one too long for a record.
    if ((run.flags & kRuby) || line->GetDecoration().characterSpacing < 0 || run.width < 0 ||
        m_text.size() + text.size() > UINT32_MAX || !line->IsMakingGlyphsWhenShown()) {
        run.flags |= kPinned;
    } else {
        run.text = static_cast<uint32_t>(m_text.size());
        run.length = static_cast<uint32_t>(text.size());
        m_text += text;
    }
    const size_t r = m_runs.size();
    m_runs.push_back(run);
    m_entries.push_back(uint64_t{r} << 1);
    m_made.emplace(r, std::move(line));
    m_lastPushed = r;
}

STextLineMark CTextLineList::Mark() const {
    return STextLineMark{m_entries.size(), m_runs.size(), m_text.size(), m_styles.size()};
}

// Sprites past the mark go to the pool before their runs disappear. The minimums keep a resize
// from growing a list that has become shorter than the mark.
void CTextLineList::Truncate(const STextLineMark& mark, CGlyphBridgePool& pool) {
    for (auto it = m_made.lower_bound(mark.runs); it != m_made.end();) {
        pool.Keep(*it->second);
        it = m_made.erase(it);
    }
    // Break sprites are keyed by style index, so the cut follows the style count, not the entry
    // count.
    for (auto it = m_breakLines.lower_bound(mark.styles); it != m_breakLines.end();) it = m_breakLines.erase(it);
    m_entries.resize(std::min(mark.entries, m_entries.size()));
    m_runs.resize(std::min(mark.runs, m_runs.size()));
    m_text.resize(std::min(mark.text, m_text.size()));
    m_styles.resize(std::min(mark.styles, m_styles.size()));
    m_optionRuns = std::min(m_optionRuns, m_runs.size());
    m_lastPushed = kNone;
}

void CTextLineList::Clear() {
    m_entries = {};
    m_runs = {};
    m_text = {};
    m_styles = {};
    m_made.clear();
    m_breakLines.clear();
    // The option itself stays, but new runs do not take it until SetTextureOption is called again.
    m_optionRuns = 0;
    m_lastPushed = kNone;
}

int32_t CTextLineList::Width(size_t i) const {
    // A break's width is that of no glyphs: the spacing taken once too often.
    if (IsBreak(i)) return ListToInt32(-int64_t{m_styles[m_entries[i] >> 1].decoration.characterSpacing});
    return m_runs[m_entries[i] >> 1].width;
}

int32_t CTextLineList::Height(size_t i) const {
    if (IsBreak(i)) return m_styles[m_entries[i] >> 1].decoration.property.GetTextHeight();
    return m_runs[m_entries[i] >> 1].height;
}

bool CTextLineList::LastIsPlainRun(std::string_view text) const {
    if (m_entries.empty() || IsBreak(m_entries.size() - 1)) return false;
    const size_t r = static_cast<size_t>(m_entries.back() >> 1);
    const SRun& run = m_runs[r];
    if (run.flags & kRuby) return false;
    // The sprite is asked first because a pinned run has no copy of its text in m_text.
    if (run.flags & kMade) return m_made.find(r)->second->GetText() == text;
    return std::string_view(m_text).substr(run.text, run.length) == text;
}

// The last entry must be a run, which a true result from LastIsPlainRun establishes; an empty list
// or a break has no run to return.
CTextLineSprite& CTextLineList::LastLine() { return *Made(static_cast<size_t>(m_entries.back() >> 1)); }

// Needs a run as the last entry, like LastLine. On false the record is unchanged.
bool CTextLineList::AppendToLast(const std::string& text, int32_t timePerCharacter, int32_t& cursor,
                                 CGlyphPageCache* pages) {
    const size_t r = static_cast<size_t>(m_entries.back() >> 1);
    CTextLineSprite& line = *Made(r);
    SRun& run = m_runs[r];
    const bool pinned = (run.flags & kPinned) != 0;
    // Checked before the sprite is touched, so that sprite and record cannot come to differ in
    // text. Offsets into m_text are 32-bit.
    if (!pinned && uint64_t{m_text.size()} + text.size() > UINT32_MAX) return false;
    if (!line.AppendText(text, timePerCharacter, cursor, pages)) return false;
    // The record keeps up with the run: it is the text's last, so its text ends m_text.
    if (!pinned) {
        m_text += text;
        run.length += static_cast<uint32_t>(text.size());
    }
    run.characters = static_cast<uint32_t>(
        std::min<int64_t>(int64_t{run.characters} + CountCharacters(text), std::numeric_limits<uint32_t>::max()));
    if (line.CountGlyphs() == 0)
        run.flags |= kNoGlyphs;
    else
        run.flags &= static_cast<uint8_t>(~kNoGlyphs);
    run.width = line.GetTextWidth();
    run.height = line.GetTextHeight();
    run.step = line.GetTimePerCharacter();
    // The added characters may still have to reveal, so an earlier whole state no longer holds.
    run.flags &= static_cast<uint8_t>(~kWhole);
    return true;
}

// The entry must be a run, not a break. Both paths call the sweep exactly once, so the runs after
// this one get the right highlights whether or not this one has a sprite.
void CTextLineList::LayoutRun(size_t i, CHighlightSweep& sweep, const CDrawState& state, int32_t x, int32_t y,
                              int32_t ox, int32_t oy, const common::CRect& window, int32_t elapsed) {
    const auto r = static_cast<size_t>(m_entries[i] >> 1);
    SRun& run = m_runs[r];
    if (!(run.flags & kMade)) {
        // A row wholly hidden shows nothing: only its reveal moves on, as its object's would.
        const float bottom = static_cast<float>(int64_t{y} + run.height);
        if (CTextLineSprite::IsRowHidden(state, x, bottom, run.width, run.height, ox, oy, window)) {
            sweep.Next(run.characters, nullptr);
            const int32_t step = (run.flags & kWhole) ? 0 : run.step;
            // Characters reveal in order: the last one shown means all are.
            if ((run.flags & kNoGlyphs) || run.characters == 0 ||
                RevealFactor(step, run.start, step, static_cast<int32_t>(run.characters - 1), elapsed) >= 1.0f)
                run.flags |= kWhole;
            return;
        }
        Made(r);
    }
    CTextLineSprite& line = *m_made.find(r)->second;
    std::vector<CTextHighlightModel> share;
    sweep.Next(run.characters, &share);
    line.SetHighlights(std::move(share));
    line.LayoutText(state, x, y, ox, oy, window, elapsed);
    line.LayoutRuby(state, x, y, ox, oy, window, elapsed);
    // The text's last run keeps its object: appends lengthen it.
    if (i + 1 < m_entries.size()) DropIfBare(r);
}

void CTextLineList::DistributeHighlights(const std::vector<CTextHighlightModel>& highlights) {
    CHighlightSweep sweep(highlights);
    std::vector<CTextHighlightModel> share;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (IsBreak(i)) continue;
        const auto r = static_cast<size_t>(m_entries[i] >> 1);
        if (!(m_runs[r].flags & kMade)) {
            // Runs without a sprite still have to be counted, or the shares of later runs would
            // shift; breaks hold no counted characters.
            sweep.Next(m_runs[r].characters, nullptr);
            continue;
        }
        sweep.Next(m_runs[r].characters, &share);
        m_made.find(r)->second->SetHighlights(std::move(share));
        share = {};
    }
}

// The sprites are told as well as the flags because Drop works the flag out again from the sprite.
void CTextLineList::ShowAll() {
    for (SRun& run : m_runs) run.flags |= kWhole;
    for (auto& [r, line] : m_made) line->ShowAll();
}

// A sprite's own timing decides while there is one, since its run's flag is only brought up to
// date when it is dropped.
bool CTextLineList::IsRevealing() const {
    for (size_t r = 0; r < m_runs.size(); ++r) {
        const SRun& run = m_runs[r];
        if (run.flags & kMade) {
            if (m_made.find(r)->second->GetTimePerCharacter() > 0) return true;
        } else if (!(run.flags & kWhole) && run.step > 0) {
            return true;
        }
    }
    return false;
}

// The callback must not drop the run it is handed, as that would erase the map element the loop
// stands on.
void CTextLineList::ForEachMade(const std::function<void(CTextLineSprite&)>& f) {
    for (auto& [r, line] : m_made) f(*line);
}

bool CTextLineList::AnyMade(const std::function<bool(CTextLineSprite&)>& f) {
    for (auto& [r, line] : m_made)
        if (f(*line)) return true;
    return false;
}

void CTextLineList::SetTextureOption(uint8_t option) {
    m_option = option;
    // Remembers how many runs the option covers, so that Made gives it again to these runs and not
    // to ones pushed later.
    m_optionRuns = m_runs.size();
    for (auto& [r, line] : m_made) line->SetTextureOption(option);
}

void CTextLineList::SetTextureSuspend(bool suspend) {
    // Kept for sprites made later, which start out suspended while this is set.
    m_textureSuspend = suspend;
    for (auto& [r, line] : m_made) {
        if (suspend)
            line->SuspendTexture();
        else
            line->ResumeTexture();
    }
}

}  // namespace partsengine
