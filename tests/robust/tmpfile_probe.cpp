// Says whether a directory's file system makes unnamed files (open with O_TMPFILE), which the
// safe save uses for its temporary file: prints "yes" or "no: <reason>". Exit status 0 either
// way, 2 on a wrong command line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tmpfile_probe DIRECTORY\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::printf("no: %s\n", std::strerror(errno));
        return 0;
    }
    ::close(fd);
    std::printf("yes\n");
    return 0;
}
