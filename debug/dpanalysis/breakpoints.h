// Breakpoints in two forms: the records of "DP/BreakPointFile.txt" the tool edits (file name,
// line, enabled, condition, mode; five CR LF lines each), and the armed list the machine's trace
// asks after every instruction, each resolved to the code offset of its line.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "debug/dpanalysis/expression.h"

namespace fileimage {
class CFileImageMaker;
}

namespace dpanalysis {

class CBreakPointFile {
public:
    struct SPoint {
        std::string fileName;
        int32_t line = 0;
        bool enabled = false;
        std::string condition;
        int32_t mode = 0;
    };

    // The file in the game folder's "DP" folder.
    CBreakPointFile();
    explicit CBreakPointFile(std::string path) : m_path(std::move(path)) {}

    // Breakpoints a file may hold (each is set by hand in the debugger); records beyond are not
    // read.
    static constexpr size_t kMaxPoints = 65536;

    // Reads the records; a missing, empty or unreadable file gives none.
    void Load();
    // The records of the file's bytes (CR LF or LF lines; bytes after the last line end ignored),
    // the first kMaxPoints of them.
    void Parse(std::span<const uint8_t> bytes);
    // Writes every record; a failure (no "DP" folder) is not reported.
    void Save();
    // False, taking nothing, for a name holding a line end (it would shift every field after it)
    // or when the file holds kMaxPoints already (the next load would drop the point).
    bool Add(const std::string& fileName, int32_t line);
    // The first record with that name and line; nothing (no save) when none matches.
    void Remove(const std::string& fileName, int32_t line);
    void SetEnabled(const std::string& fileName, int32_t line, bool enabled);

    const std::vector<SPoint>& Points() const { return m_points; }
    const std::string& Path() const { return m_path; }

private:
    SPoint* Find(const std::string& fileName, int32_t line);

    std::string m_path;
    std::vector<SPoint> m_points;
};

// The number a decimal field starts with ("%d": leading white space skipped, the rest ignored);
// false when it starts with no number.
bool ScanInt(const std::string& text, int32_t& value);

// Condition modes: 0 always, 1 when the condition is true, 2 when its text changed, others when
// it evaluates at all.
struct SBreakPoint {
    int32_t fileIndex = -1;
    std::string fileName;
    int32_t line = -1;
    int32_t codeOffset = -1;
    bool enabled = true;
    int32_t mode = 0;
    std::string condition;
    std::string lastValue;
    std::unique_ptr<CExpression> parsed;
    bool conditionError = false;

    void SetCondition(const std::string& text);
    void UpdateConditionError(const SVMInterfaces& vm);
    bool IsConditionMet(const SVMInterfaces& vm);
};

class CBreakPointList {
public:
    // A batch of adds passes `rearm` false and calls Rearm once after the last.
    void Add(int32_t fileIndex, const std::string& fileName, int32_t line, int32_t codeOffset, bool enabled,
             const std::string& condition, int32_t mode, bool rearm = true);
    // Rebuilds what IsHit tests from the enabled breakpoints.
    void Rearm();
    // The first breakpoint with that file index and line.
    bool Remove(int32_t fileIndex, int32_t line);
    void Clear();
    // The first breakpoint with that file index and line; null when none.
    SBreakPoint* Find(int32_t fileIndex, int32_t line);
    // Inverts the enabled flag of the first breakpoint there; false when none.
    bool ToggleEnabled(int32_t fileIndex, int32_t line, bool& enabled);
    // Count, then file index, line and enabled byte of each breakpoint in list order.
    void Write(fileimage::CFileImageMaker& image) const;
    // Whether the first enabled breakpoint at that offset stops the script. Runs after every
    // instruction: offsets that no enabled breakpoint has are turned away by one bit test.
    bool IsHit(int32_t codeOffset, const SVMInterfaces& vm) {
        const uint32_t at = static_cast<uint32_t>(codeOffset) - static_cast<uint32_t>(m_first);
        if (at >= m_span) return false;
        if (!m_bits.empty() && !(m_bits[at >> 6] & (uint64_t{1} << (at & 63)))) return false;
        return IsHitSlow(codeOffset, vm);
    }

    const std::list<SBreakPoint>& Points() const { return m_points; }
    size_t Count() const { return m_points.size(); }

private:
    bool IsHitSlow(int32_t codeOffset, const SVMInterfaces& vm);

    std::list<SBreakPoint> m_points;
    // Sorted offsets of the enabled breakpoints; one bit per offset from the first to the last
    // (none when they lie too far apart: then the sorted offsets are searched).
    std::vector<int32_t> m_armed;
    int32_t m_first = 0;
    uint32_t m_span = 0;
    std::vector<uint64_t> m_bits;
};

}  // namespace dpanalysis
