/*
 * Counts calls and measures time for script functions and library functions, and prints the result
 * as a table sorted by time. Build makes one entry per function in the code model's order, so a
 * function's number is its index. Enter pushes a started timer onto the entry; Leave pops it, adds
 * the elapsed ticks to the entry's total and credits the same ticks to the calling script function
 * as callee time. StartProfiling clears the figures and marks the start; StopProfiling marks the
 * end and then writes the report to the trace output.
 */
#include "vm/profiler.h"

#include <algorithm>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "vm/codemodel.h"
#include "vm/vm.h"

namespace vormelvm {

namespace {

// Ticks → whole milliseconds, truncated; split so that long runs cannot overflow the product.
uint64_t ToMilliseconds(int64_t ticks) {
    // Zero or negative tick counts give 0, so the casts below never see a negative value.
    if (ticks <= 0) return 0;
    const auto t = static_cast<uint64_t>(ticks);
    const auto f = static_cast<uint64_t>(win32only::CHighResolutionTimer::Frequency());
    // With 10,000,000 ticks per second, 12,345,678 ticks give 1 * 1000 + 2,345,678 * 1000 /
    // 10,000,000 = 1234.
    return t / f * 1000 + t % f * 1000 / f;
}

void ResetEntry(SProfileEntry& entry) {
    entry.calls = 0;
    entry.total = 0;
    entry.callees = 0;
    entry.timers.clear();
}

// One timer per running call, the innermost last, so a recursive function keeps a separate start
// for each level.
void EnterEntry(SProfileEntry* entry) {
    if (!entry) return;
    ++entry->calls;
    entry->timers.emplace_back().Start();
}

}  // namespace

// The width covers the separators too: 1234567 at width 12 leaves the groups 567 and 234 and the
// lead 1, padded to 12 - 4 * 2 = 4 columns, giving "   1,234,567". A number too long for the width
// is printed whole.
std::string FormatWithSeparators(uint64_t value, int32_t width) {
    // The groups of three digits below the leading group, least significant first.
    std::vector<uint32_t> groups;
    uint64_t lead = value;
    while (lead > 999) {
        groups.push_back(static_cast<uint32_t>(lead % 1000));
        lead /= 1000;
    }
    const int32_t leadWidth =
        groups.empty() ? width : std::max<int32_t>(1, width - 4 * static_cast<int32_t>(groups.size()));
    std::string out = common::FormatString("%*llu", leadWidth, static_cast<unsigned long long>(lead));
    for (size_t i = groups.size(); i-- > 0;) out += common::FormatString(",%03u", groups[i]);
    return out;
}

// Destroys the old entries, so pointers obtained earlier from the Get...Entry methods are dead
// afterwards.
void CProfiler::Build(const CCodeModel& model) {
    m_functions.clear();
    m_libraries.clear();
    for (const SFunctionInfo& function : model.GetFunctions()) {
        SProfileEntry& entry = m_functions.emplace_back();
        entry.name = function.signature;
    }
    const auto& libraries = model.GetHllLibraries();
    for (size_t l = 0; l < libraries.size(); ++l) {
        const std::string prefix =
            libraries[l].name.empty() ? common::FormatString("HLL[%d]", static_cast<int32_t>(l)) : libraries[l].name;
        auto& entries = m_libraries.emplace_back();
        for (const SHllFunctionInfo& function : libraries[l].functions)
            entries.emplace_back().name = prefix + "." + function.name;
    }
}

// Names stay; running timers are dropped along with the figures.
void CProfiler::Reset() {
    for (auto& entry : m_functions) ResetEntry(entry);
    for (auto& library : m_libraries)
        for (auto& entry : library) ResetEntry(entry);
}

SProfileEntry* CProfiler::GetFunctionEntry(int32_t function) {
    if (function < 0 || static_cast<size_t>(function) >= m_functions.size()) return nullptr;
    return &m_functions[static_cast<size_t>(function)];
}

SProfileEntry* CProfiler::GetLibraryEntry(int32_t library, int32_t function) {
    if (library < 0 || static_cast<size_t>(library) >= m_libraries.size()) return nullptr;
    auto& entries = m_libraries[static_cast<size_t>(library)];
    if (function < 0 || static_cast<size_t>(function) >= entries.size()) return nullptr;
    return &entries[static_cast<size_t>(function)];
}

void CProfiler::Enter(int32_t function) { EnterEntry(GetFunctionEntry(function)); }

void CProfiler::EnterLibrary(int32_t library, int32_t function) { EnterEntry(GetLibraryEntry(library, function)); }

void CProfiler::Leave(SProfileEntry* entry, int32_t caller) {
    if (!entry) return;
    int64_t elapsed = 0;
    // A call entered before the last Reset has no timer left: it adds no time here and none to its
    // caller.
    if (!entry->timers.empty()) {
        elapsed = win32only::CHighResolutionTimer::Now() - entry->timers.back().GetCount();
        entry->total += elapsed;
        entry->timers.pop_back();
    }
    // Looked up after the pop, so a function that calls itself is credited only if an outer call
    // is still running. With 10 ticks outside and 4 inside, its total is 14, callees 4 and own
    // time 10.
    SProfileEntry* callerEntry = GetFunctionEntry(caller);
    if (callerEntry && !callerEntry->timers.empty()) callerEntry->callees += elapsed;
}

std::vector<std::string> CProfiler::MakeReport() const {
    std::vector<std::string> lines;
    const uint64_t measured = ToMilliseconds(m_stop.GetCount() - m_start.GetCount());
    lines.push_back(common::Cp932("総時間リスト\n"));
    lines.push_back(common::FormatString(common::Cp932("総時間 = %d ms\n\n"), measured));

    std::vector<const SProfileEntry*> entries;
    for (const auto& entry : m_functions) entries.push_back(&entry);
    for (const auto& library : m_libraries)
        for (const auto& entry : library) entries.push_back(&entry);
    // Stable, so that equal times keep the table order (functions first).
    std::stable_sort(entries.begin(), entries.end(), [](const SProfileEntry* a, const SProfileEntry* b) {
        // Compared in whole milliseconds, the unit printed, so entries that differ by less count
        // as equal.
        return ToMilliseconds(a->total) > ToMilliseconds(b->total);
    });

    lines.push_back(common::Cp932(
        "           時間 | 割合 |            回数 |          １回の時間 |        関数単体の時間 | 関数名\n"));
    lines.push_back(std::string(95, '=') + "\n");
    const std::string format = common::Cp932("%s ms | %3d%% | %s 回 | %s μs/回 | %s ns/回 | %s\n");
    for (const SProfileEntry* entry : entries) {
        // Also keeps the divisions by the call count below from dividing by zero.
        if (entry->calls == 0) continue;
        const uint64_t ms = ToMilliseconds(entry->total);
        const auto calls = static_cast<uint64_t>(static_cast<uint32_t>(entry->calls));
        // Totals include callees, so the shares of nested functions overlap and can add up to more
        // than 100.
        const uint64_t share = measured ? ms * 100 / measured : 0;
        // Widened to 64 bits: in 32 bits a few seconds per call already wrapped around.
        const uint64_t perCallUs = ms * 1000 / calls;
        // Callee time can exceed the total while a call is still running: its finished callees are
        // credited already, its own time only on Leave.
        const uint64_t selfMs = entry->callees > entry->total ? 0 : ToMilliseconds(entry->total - entry->callees);
        const uint64_t selfPerCallNs = selfMs * 1000000 / calls;
        lines.push_back(common::FormatString(format, FormatWithSeparators(ms, 12), static_cast<int64_t>(share),
                                             FormatWithSeparators(calls, 12), FormatWithSeparators(perCallUs, 12),
                                             FormatWithSeparators(selfPerCallNs, 15), entry->name));
    }
    return lines;
}

void CProfiler::Report() const {
    for (const std::string& line : MakeReport()) common::TraceOutput(line);
}

// False when a run is already under way, whose figures then stay untouched.
bool StartProfiling(CPellamVM& vm, bool byHotKey) {
    if (vm.Profiling()) return false;
    vm.Profiling() = true;
    vm.ProfileOption() = byHotKey ? 1 : 0;
    vm.Profiler().Reset();
    vm.Profiler().MarkStart();
    return true;
}

bool StopProfiling(CPellamVM& vm, bool byHotKey) {
    if (!vm.Profiling()) return false;
    // The hot key stops only what it started itself.
    if (byHotKey && vm.ProfileOption() == 0) return false;
    // The end is marked before the report is built, so formatting and printing do not count as
    // measured time.
    vm.Profiler().MarkStop();
    vm.Profiler().Report();
    vm.Profiling() = false;
    vm.ProfileOption() = 0;
    return true;
}

}  // namespace vormelvm
