/* The floor of a batch commit: what replacing COUNT files of 252 bytes in one folder costs the
 * system when nothing but the durable replace is done. Every temporary file is written beside its
 * target, all of them are made durable, then each is renamed over its target and the folder is
 * synced. How they are made durable is the mode:
 *   syncfs      one syncfs() of the folder's file system after all are written (the floor)
 *   each        fsync() of each file before it is closed, one after the other
 *   threads=K   fsync() and close on K threads while the main thread writes the next files
 *   uring       one io_uring submission of an fsync per file (built with liburing only)
 *   range       sync_file_range() to start each file's writeback, then fsync() of each in turn
 * Plain C, no library of the project's.
 *   quorvel-bench-import-floor MODE FOLDER COUNT
 * FOLDER must hold unitNNNNNN.arm for 0 <= N < COUNT (bench/import-floor makes them). Prints the
 * wall seconds the replace took. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#ifdef QUORVEL_FLOOR_URING
#include <liburing.h>
#endif

static void die(const char* what) {
    perror(what);
    exit(1);
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* The bounded queue of written files that the threads sync and close. */
enum { kQueue = 64 };
static int queue[kQueue];
static int head, tail, done;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t more = PTHREAD_COND_INITIALIZER, room = PTHREAD_COND_INITIALIZER;

static void* syncer(void* unused) {
    (void)unused;
    for (;;) {
        pthread_mutex_lock(&lock);
        while (head == tail && !done)
            pthread_cond_wait(&more, &lock);
        if (head == tail) {
            pthread_mutex_unlock(&lock);
            return NULL;
        }
        const int fd = queue[head++ % kQueue];
        pthread_cond_signal(&room);
        pthread_mutex_unlock(&lock);
        if (fsync(fd) != 0) die("fsync");
        if (close(fd) != 0) die("close");
    }
}

static void put(int fd) {
    pthread_mutex_lock(&lock);
    while (tail - head == kQueue)
        pthread_cond_wait(&room, &lock);
    queue[tail++ % kQueue] = fd;
    pthread_cond_signal(&more);
    pthread_mutex_unlock(&lock);
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s syncfs|each|threads=K|uring FOLDER COUNT\n", argv[0]);
        return 2;
    }
    const char* mode = argv[1];
    const char* folder = argv[2];
    const int count = atoi(argv[3]);
    int threads = 0;
    if (strncmp(mode, "threads=", 8) == 0) threads = atoi(mode + 8);
    const int uring = strcmp(mode, "uring") == 0;
    const int each = strcmp(mode, "each") == 0;
    const int range = strcmp(mode, "range") == 0;
    if (!threads && !uring && !each && !range && strcmp(mode, "syncfs") != 0) {
        fprintf(stderr, "unknown mode %s\n", mode);
        return 2;
    }
#ifndef QUORVEL_FLOOR_URING
    if (uring) {
        fprintf(stderr, "built without liburing\n");
        return 2;
    }
#endif
    int* fds = uring || range ? calloc((size_t)count, sizeof *fds) : NULL;
    unsigned char record[252];
    memset(record, 'x', sizeof record);
    char temp[4096], target[4096];
    pthread_t pool[64];
    if (threads < 0 || threads > 64) threads = 64;

    const double start = now();
    for (int i = 0; i < threads; ++i)
        if (pthread_create(&pool[i], NULL, syncer, NULL) != 0) die("pthread_create");
    for (int i = 0; i < count; ++i) {
        snprintf(temp, sizeof temp, "%s/unit%06d.arm.tmp", folder, i);
        const int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) die(temp);
        record[0] = (unsigned char)i;
        if (pwrite(fd, record, sizeof record, 0) != (ssize_t)sizeof record) die("pwrite");
        if (each && fsync(fd) != 0) die("fsync");
        if (threads) {
            put(fd);
        } else if (uring || range) {
            if (range && sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) != 0) die("sync_file_range");
            fds[i] = fd;
        } else if (close(fd) != 0) {
            die("close");
        }
    }
    if (threads) {
        pthread_mutex_lock(&lock);
        done = 1;
        pthread_cond_broadcast(&more);
        pthread_mutex_unlock(&lock);
        for (int i = 0; i < threads; ++i)
            pthread_join(pool[i], NULL);
    }
#ifdef QUORVEL_FLOOR_URING
    if (uring) {
        struct io_uring ring;
        const unsigned depth = 256;
        if (io_uring_queue_init(depth, &ring, 0) != 0) die("io_uring_queue_init");
        int sent = 0, got = 0;
        while (got < count) {
            while (sent < count && sent - got < (int)depth) {
                struct io_uring_sqe* sqe = io_uring_get_sqe(&ring);
                if (!sqe) break;
                io_uring_prep_fsync(sqe, fds[sent++], 0);
            }
            if (io_uring_submit(&ring) < 0) die("io_uring_submit");
            struct io_uring_cqe* cqe;
            if (io_uring_wait_cqe(&ring, &cqe) != 0) die("io_uring_wait_cqe");
            if (cqe->res < 0) {
                errno = -cqe->res;
                die("fsync");
            }
            io_uring_cqe_seen(&ring, cqe);
            ++got;
        }
        io_uring_queue_exit(&ring);
        for (int i = 0; i < count; ++i)
            if (close(fds[i]) != 0) die("close");
    }
#endif
    if (range) {
        for (int i = 0; i < count; ++i)
            if (fsync(fds[i]) != 0 || close(fds[i]) != 0) die("fsync");
    }
    if (!threads && !uring && !each && !range) {
        const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0 || syncfs(dir) != 0) die("syncfs");
        close(dir);
    }
    for (int i = 0; i < count; ++i) {
        snprintf(temp, sizeof temp, "%s/unit%06d.arm.tmp", folder, i);
        snprintf(target, sizeof target, "%s/unit%06d.arm", folder, i);
        if (rename(temp, target) != 0) die("rename");
    }
    const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || fsync(dir) != 0) die("fsync of the folder");
    close(dir);
    printf("%.3f\n", now() - start);
    free(fds);
    return 0;
}
