// Writes the benchmarks' sample unit record (the cave troll) to the file named.
#include <cstdio>
#include <exception>

#include "armyfile.h"
#include "samplerecord.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: quorvel-bench-write-sample FILE.arm\n", stderr);
        return 2;
    }
    try {
        army::WriteArmyFile(argv[1], bench::SampleRecord(0));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
