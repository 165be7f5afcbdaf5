/* The floor an opened sketch's tape is measured against: a bare C program that reads a
 * "tape.f32" into a fresh buffer the way the app fills a tape, and nothing else. The buffer is
 * one anonymous mapping of the tape's frames plus two minutes at 48 kHz, huge pages asked for;
 * each 8 MiB piece's pages are made in one call (where the kernel can) before read() fills it.
 * With "plain" as the second argument it fills a calloc'd buffer instead, page fault by page
 * fault, for comparison. Like the app's, it marks the file as read in order (a longer
 * read-ahead). Prints "name: value unit" lines: when the first piece was in and when all of it
 * was, in seconds from the start; the seconds spent making the pages and reading into them,
 * summed over the pieces; and the process's pages in huge pages and its minor faults at the end.
 *   bench_bare_tape_reader tape.f32 [plain]
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

static double seconds_since(const struct timespec* start)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - start->tv_sec) + (double)(now.tv_nsec - start->tv_nsec) / 1e9;
}

/* The process's pages in huge pages and its minor faults so far, from /proc/self. */
static void print_memory(const char* name)
{
    long huge_kb = -1;
    char line[256];
    FILE* smaps = fopen("/proc/self/smaps_rollup", "r");
    while (smaps && fgets(line, sizeof line, smaps))
        if (sscanf(line, "AnonHugePages: %ld kB", &huge_kb) == 1)
            break;
    if (smaps)
        fclose(smaps);
    unsigned long minor_faults = 0;
    FILE* stat = fopen("/proc/self/stat", "r");
    /* The command's name (2nd field) holds no spaces here: the 10th field is the minor faults. */
    if (stat && fscanf(stat, "%*d %*s %*c %*d %*d %*d %*d %*d %*u %lu", &minor_faults) != 1)
        minor_faults = 0;
    if (stat)
        fclose(stat);
    printf("%s_huge_pages: %ld MB\n%s_minor_faults: %lu faults\n", name, huge_kb * 1024 / 1000000, name,
           minor_faults);
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: bench_bare_tape_reader tape.f32 [plain]\n");
        return 2;
    }
    const int plain = argc > 2 && strcmp(argv[2], "plain") == 0;
    const char* name = plain ? "bare_plain" : "bare";
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        perror(argv[1]);
        return 1;
    }
    const size_t bytes = (size_t)st.st_size / 8 * 8;
    const size_t piece = (size_t)8 << 20;
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const size_t capacity = bytes + (size_t)48000 * 120 * 8;
    char* buffer;
    if (plain) {
        buffer = calloc(capacity, 1);
    } else {
        buffer = mmap(NULL, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (buffer == MAP_FAILED)
            buffer = NULL;
        else
            madvise(buffer, capacity, MADV_HUGEPAGE);
    }
    if (!buffer) {
        perror("buffer");
        return 1;
    }
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    double first = -1.0;
    double making = 0.0;
    double reading = 0.0;
    size_t got = 0;
    while (got < bytes) {
        const size_t want = bytes - got < piece ? bytes - got : piece;
        struct timespec made;
        clock_gettime(CLOCK_MONOTONIC, &made);
        if (!plain) {
            const uintptr_t from = (uintptr_t)(buffer + got) & ~(page - 1);
            madvise((void*)from, (uintptr_t)(buffer + got + want) - from, MADV_POPULATE_WRITE);
            making += seconds_since(&made);
            clock_gettime(CLOCK_MONOTONIC, &made);
        }
        size_t filled = 0;
        while (filled < want) {
            const ssize_t n = read(fd, buffer + got + filled, want - filled);
            if (n <= 0) {
                perror("read");
                return 1;
            }
            filled += (size_t)n;
        }
        reading += seconds_since(&made);
        got += want;
        if (first < 0.0)
            first = seconds_since(&start);
    }
    const double loaded = seconds_since(&start);
    printf("%s_first_piece: %.3f s\n%s_loaded: %.3f s\n", name, first, name, loaded);
    printf("%s_making: %.3f s\n%s_reading: %.3f s\n", name, making, name, reading);
    print_memory(name);
    return 0;
}
