// The least a program does: it starts and ends. Under Wine its time is Wine's own cost of
// starting and ending a Windows process, which every program pays before its first line; with
// QUORVEL_BENCH_PEAK_MEMORY set it prints its peak memory, the memory of a process that holds
// only what Wine and the C++ runtime bring (peakmemory.h).
#include "peakmemory.h"

int main() {
    bench::ReportPeakMemory();
    return 0;
}
