// The process's own peak memory, read by the process itself: on Linux its peak resident set
// (getrusage's ru_maxrss), on Windows its peak working set (GetProcessMemoryInfo's
// PeakWorkingSetSize). Under Wine the second is the peak resident set of the one Linux process
// that is the Windows program, so it leaves out wineserver and Wine's helper processes, which
// serve every program of the Wine prefix; timing wine with /usr/bin/time would count what the
// wine launcher and a wineserver it starts do instead.
#pragma once

#ifdef _WIN32
#include <windows.h>
// windows.h first: psapi.h needs its types.
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <cstdio>
#include <cstdlib>

namespace bench {

// The peak in kB, or -1 when the system does not say.
inline long PeakMemoryKb() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
    return usage.ru_maxrss;
#endif
}

// With QUORVEL_BENCH_PEAK_MEMORY set in the environment, prints the peak on standard error as
// "peak_memory_kb N" (the start-up programs call it as they end); otherwise prints nothing.
inline void ReportPeakMemory() {
    if (!std::getenv("QUORVEL_BENCH_PEAK_MEMORY")) return;
    std::fprintf(stderr, "peak_memory_kb %ld\n", PeakMemoryKb());
    std::fflush(stderr);
}

}  // namespace bench
