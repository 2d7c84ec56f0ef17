// The floor of `quorvel-arm export FOLDER`: the least a program must do to read every army file
// of a folder. It lists the folder once and, for each entry whose name ends in ".arm" (in any
// case), opens it, reads its 252 bytes and closes it; nothing is sorted, checked or printed.
// Plain C and the C++ standard library only, none of the project's own.
//   quorvel-bench-export-floor FOLDER
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: quorvel-bench-export-floor FOLDER\n", stderr);
        return 2;
    }
    DIR* dir = ::opendir(argv[1]);
    if (!dir) {
        std::perror(argv[1]);
        return 1;
    }
    const int folder = ::dirfd(dir);
    unsigned char record[252];
    long read = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::size_t length = std::strlen(entry->d_name);
        if (length <= 4 || ::strcasecmp(entry->d_name + length - 4, ".arm") != 0) continue;
        const int fd = ::openat(folder, entry->d_name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        if (::read(fd, record, sizeof record) == static_cast<ssize_t>(sizeof record)) ++read;
        ::close(fd);
    }
    ::closedir(dir);
    // The count, so that a run over the wrong folder shows; nothing per file.
    std::fprintf(stderr, "%ld records\n", read);
    return read > 0 ? 0 : 1;
}
