/*
 * Keeps breakpoints as text records on disk and as an armed list that can be tested after each
 * instruction. On the file side, an accepted edit changes the records in memory and rewrites the
 * whole file. On the list side, every edit must end in Rearm, because the fast test reads tables
 * derived from the enabled breakpoints and not the list itself. An offset that passes those tables
 * goes on to the list, where the condition and its mode decide whether to stop.
 */
#include "debug/dpanalysis/breakpoints.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "foundation/fileimage/fileimage.h"
#include "foundation/filesystem/filesystem.h"
#include "platform/files.h"

namespace dpanalysis {

CBreakPointFile::CBreakPointFile() : m_path(filesystem::MakeFullPath("DP\\BreakPointFile.txt")) {}

// Leaves value untouched when it returns false, so callers set it to 0 beforehand. The digits add
// up unsigned, modulo 2^32: "4294967295" gives -1, and "-5" is 0 - 5, which the cast turns into
// -5.
bool ScanInt(const std::string& text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    // Wraps like the 32-bit conversion instead of overflowing.
    uint32_t n = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        n = n * 10 + static_cast<uint32_t>(text[i] - '0');
    value = static_cast<int32_t>(negative ? 0u - n : n);
    return true;
}

void CBreakPointFile::Load() {
    m_points.clear();
    std::string native;
    if (!platform::files::ToNativePath(m_path, native) || !platform::files::IsFile(native)) return;
    std::vector<uint8_t> bytes;
    if (!filesystem::ReadWholeFile(m_path, bytes) || bytes.empty()) return;
    Parse(bytes);
}

void CBreakPointFile::Parse(std::span<const uint8_t> bytes) {
    m_points.clear();
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text.push_back(static_cast<char>(bytes[i]));
    }
    // A line or mode field that starts with no number reads as 0: every line is consumed, so a
    // hand-edited file can never keep the reader on one field.
    std::string line;
    // Counts finished lines, and k % 5 picks the field: the seventh line of the file (k = 6) is
    // the line number of the second record. A record cut short keeps the defaults from case 0, so
    // it is disabled if its third line is absent.
    uint64_t k = 0;
    for (char c : text) {
        if (c != '\n') {
            line.push_back(c);
            continue;
        }
        int32_t number = 0;
        // Tested at the first field of a record, so the last record allowed still gets its other
        // four fields.
        if (k % 5 == 0 && m_points.size() == kMaxPoints) break;
        switch (k % 5) {
        case 0: m_points.push_back(SPoint{line, 0, false, "", 0}); break;
        case 1:
            ScanInt(line, number);
            // The file counts lines from 1 and memory from 0: "12" is stored as 11, and 0 or no
            // number as -1. The unsigned subtraction keeps INT32_MIN from overflowing.
            m_points.back().line = static_cast<int32_t>(static_cast<uint32_t>(number) - 1u);
            break;
        case 2: m_points.back().enabled = line != "0"; break;
        case 3: m_points.back().condition = line; break;
        case 4:
            ScanInt(line, number);
            m_points.back().mode = number;
            break;
        }
        line.clear();
        ++k;
    }
}

void CBreakPointFile::Save() {
    std::string text;
    for (const SPoint& p : m_points) {
        text += p.fileName + "\r\n";
        text += std::to_string(static_cast<int32_t>(static_cast<uint32_t>(p.line) + 1u)) + "\r\n";
        text += p.enabled ? "1\r\n" : "0\r\n";
        text += p.condition + "\r\n";
        text += std::to_string(p.mode) + "\r\n";
    }
    filesystem::WriteWholeFileSafely(m_path, text.data(), static_cast<uint32_t>(text.size()));
}

CBreakPointFile::SPoint* CBreakPointFile::Find(const std::string& fileName, int32_t line) {
    for (SPoint& p : m_points)
        if (p.line == line && p.fileName == fileName) return &p;
    return nullptr;
}

bool CBreakPointFile::Add(const std::string& fileName, int32_t line) {
    if (fileName.find('\n') != std::string::npos || m_points.size() >= kMaxPoints) return false;
    m_points.push_back(SPoint{fileName, line, true, "", 0});
    Save();
    return true;
}

void CBreakPointFile::Remove(const std::string& fileName, int32_t line) {
    SPoint* p = Find(fileName, line);
    if (!p) return;
    m_points.erase(m_points.begin() + (p - m_points.data()));
    Save();
}

void CBreakPointFile::SetEnabled(const std::string& fileName, int32_t line, bool enabled) {
    SPoint* p = Find(fileName, line);
    if (!p) return;
    p->enabled = enabled;
    Save();
}

// A text that does not parse leaves parsed null, and IsConditionMet then answers false.
void SBreakPoint::SetCondition(const std::string& text) {
    condition = text;
    auto expression = std::make_unique<CExpression>();
    if (expression->Parse(text)) {
        parsed = std::move(expression);
        conditionError = false;
    } else {
        parsed.reset();
    }
}

void SBreakPoint::UpdateConditionError(const SVMInterfaces& vm) {
    if (!parsed) return;
    std::string text;
    conditionError = !parsed->EvaluateToString(text, vm);
}

bool SBreakPoint::IsConditionMet(const SVMInterfaces& vm) {
    if (conditionError || !parsed) return false;
    std::string text;
    if (!parsed->EvaluateToString(text, vm)) return false;
    if (mode == 1) return parsed->EvaluateToBool(vm);
    if (mode == 2) {
        // lastValue starts empty, so the first non-empty text counts as a change: the texts "3",
        // "3", "4" give true, false, true.
        if (text == lastValue) return false;
        lastValue = text;
        return true;
    }
    return true;
}

void CBreakPointList::Add(int32_t fileIndex, const std::string& fileName, int32_t line, int32_t codeOffset,
                          bool enabled, const std::string& condition, int32_t mode, bool rearm) {
    SBreakPoint& b = m_points.emplace_back();
    b.fileIndex = fileIndex;
    b.fileName = fileName;
    b.line = line;
    b.codeOffset = codeOffset;
    b.enabled = enabled;
    b.mode = mode;
    b.SetCondition(condition);
    if (rearm) Rearm();
}

SBreakPoint* CBreakPointList::Find(int32_t fileIndex, int32_t line) {
    for (SBreakPoint& b : m_points)
        if (b.fileIndex == fileIndex && b.line == line) return &b;
    return nullptr;
}

bool CBreakPointList::Remove(int32_t fileIndex, int32_t line) {
    for (auto it = m_points.begin(); it != m_points.end(); ++it) {
        if (it->fileIndex == fileIndex && it->line == line) {
            m_points.erase(it);
            Rearm();
            return true;
        }
    }
    return false;
}

bool CBreakPointList::ToggleEnabled(int32_t fileIndex, int32_t line, bool& enabled) {
    SBreakPoint* b = Find(fileIndex, line);
    if (!b) return false;
    b->enabled = !b->enabled;
    enabled = b->enabled;
    // The armed tables hold enabled breakpoints alone, so the flipped flag has no effect until
    // they are rebuilt.
    Rearm();
    return true;
}

void CBreakPointList::Clear() {
    m_points.clear();
    Rearm();
}

void CBreakPointList::Write(fileimage::CFileImageMaker& image) const {
    image.WriteInt32(static_cast<int32_t>(m_points.size()));
    for (const SBreakPoint& b : m_points) {
        image.WriteInt32(b.fileIndex);
        image.WriteInt32(b.line);
        image.WriteByte(b.enabled ? 1 : 0);
    }
}

void CBreakPointList::Rearm() {
    // With m_span at 0 IsHit turns every offset away, which is the state left when nothing is
    // enabled.
    m_armed.clear();
    m_bits.clear();
    m_first = 0;
    m_span = 0;
    for (const SBreakPoint& b : m_points)
        if (b.enabled) m_armed.push_back(b.codeOffset);
    if (m_armed.empty()) return;
    std::sort(m_armed.begin(), m_armed.end());
    m_first = m_armed.front();
    // Inclusive count of offsets, in 64 bits because the difference of two int32 values may not
    // fit in 32. Offsets 100 and 164 give 65, which needs two words of bits below.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(m_armed.back()) - m_first) + 1;
    m_span = static_cast<uint32_t>(std::min<uint64_t>(span, UINT32_MAX));
    // Up to 16 MiB of offsets get a bit each (2 MiB); wider spreads are searched.
    constexpr uint64_t kMaxBits = uint64_t{1} << 24;
    if (span > kMaxBits) return;
    m_bits.assign(static_cast<size_t>((span + 63) / 64), 0);
    for (int32_t offset : m_armed) {
        // The same unsigned distance as in IsHit, so both address the same bit: with m_first 100,
        // offset 170 is at 70, which is word 1, bit 6.
        const uint32_t at = static_cast<uint32_t>(offset) - static_cast<uint32_t>(m_first);
        m_bits[at >> 6] |= uint64_t{1} << (at & 63);
    }
}

bool CBreakPointList::IsHitSlow(int32_t codeOffset, const SVMInterfaces& vm) {
    if (!std::binary_search(m_armed.begin(), m_armed.end(), codeOffset)) return false;
    // The first enabled breakpoint there decides; later ones at the same offset are never asked.
    for (SBreakPoint& b : m_points) {
        if (!b.enabled || b.codeOffset != codeOffset) continue;
        if (b.mode != 0 && !b.condition.empty()) {
            // Must come before IsConditionMet, which answers false while conditionError is set; a
            // stale error would otherwise keep the breakpoint from stopping.
            b.UpdateConditionError(vm);
            return b.IsConditionMet(vm);
        }
        // Mode 0 or an empty condition stops without evaluating anything.
        return true;
    }
    return false;
}

}  // namespace dpanalysis
