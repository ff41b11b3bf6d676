// The script profiler: while a measurement runs, counts the calls of every script function and
// every library function and the counter ticks spent in each (with and without its callees), and
// at the end of the measurement writes a table sorted by time to the trace output.
//
// The tables are built only in debug mode (Build); a function or library index outside them is
// not timed. Timing is done only while the machine's profiling flag is on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/win32only/highrestimer.h"

namespace vormelvm {

class CCodeModel;
class CPellamVM;

struct SProfileEntry {
    std::string name;
    int32_t calls = 0;
    int64_t total = 0;    // ticks inside, callees included
    int64_t callees = 0;  // ticks in what it called while it was itself timed
    // One timer per activation being timed, the most recent last.
    std::vector<win32only::CHighResolutionTimer> timers;
};

// v with thousands separated by commas, right-aligned in `width` characters ("   1,234,567" for
// 1234567 in 12). Values above 32 bits get further groups in the same way.
std::string FormatWithSeparators(uint64_t value, int32_t width);

class CProfiler {
public:
    // One entry per function (named by its signature) and, per library, one per declared
    // function ("library.function"; a library without a name is "HLL[n]"). Counts start at 0.
    void Build(const CCodeModel& model);
    bool IsBuilt() const { return !m_functions.empty() || !m_libraries.empty(); }
    // Counts and times become 0 and every timer stack is emptied.
    void Reset();

    // Null outside the tables.
    SProfileEntry* GetFunctionEntry(int32_t function);
    SProfileEntry* GetLibraryEntry(int32_t library, int32_t function);

    // Counts the call and starts a timer on the entry (nothing outside the tables).
    void Enter(int32_t function);
    void EnterLibrary(int32_t library, int32_t function);
    // Stops the entry's newest timer and adds the time to its total and, when the caller
    // (a function number, -1 for none) is itself being timed, to the caller's callees.
    void Leave(SProfileEntry* entry, int32_t caller);

    // The measurement's start and stop counter values.
    void MarkStart() { m_start.Start(); }
    void MarkStop() { m_stop.Start(); }

    // The report's lines (cp932, each ending in a line end) as Report writes them.
    std::vector<std::string> MakeReport() const;
    // Writes MakeReport's lines to the trace output.
    void Report() const;

    const std::vector<SProfileEntry>& GetFunctionEntries() const { return m_functions; }

private:
    std::vector<SProfileEntry> m_functions;
    std::vector<std::vector<SProfileEntry>> m_libraries;
    win32only::CHighResolutionTimer m_start;
    win32only::CHighResolutionTimer m_stop;
};

// Starts a measurement on the machine: false when one runs already; otherwise the profiling flag
// goes on (the started-by-hot-key flag too when byHotKey), the counts are reset and the start
// time is taken.
bool StartProfiling(CPellamVM& vm, bool byHotKey);
// Stops the running measurement: false when none runs, and for the hot key also when the
// measurement was not started by the hot key. Otherwise takes the stop time, writes the report
// and clears the flags.
bool StopProfiling(CPellamVM& vm, bool byHotKey);

}  // namespace vormelvm
