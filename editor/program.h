// The editor as a program: the names it goes by and what --help prints.
#pragma once

#include "startup.h"

namespace editor {

inline constexpr qtfront::Program kProgram{
    "quorvel-unit-editor",
    "Quorvel Unit Editor",
    "org.quorvel.UnitEditor",
    "Usage: quorvel-unit-editor [FILE.arm]\n"
    "Edit the unit definition in a Quorvel army file.\n"
    "\n"
    "  FILE.arm     the army file to open at start\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Any other first argument, even one starting with '-', is the file to open.\n",
};

// Names the application: its program name, the title shown in captions and error boxes
// ("Quorvel Unit Editor"), its version and its desktop entry.
inline void NameApplication(const char* version) {
    qtfront::NameApplication(kProgram, version);
}

}  // namespace editor
