/* compare_run: runs commands interleaved and prints, for each, the median
 * wall-clock time and the median peak resident size of its runs.
 *
 *   compare_run RUNS LIST
 *
 * LIST holds one command a line, its words separated by tabs. One round
 * runs every command once, the order turning by one from round to round;
 * a first round warms the caches and is not counted. Every command's
 * standard output and error go to /dev/null. Printed, one line a command
 * in LIST order: MEDIAN_SECONDS MEDIAN_PEAK_KB WORST_EXIT_STATUS.
 *
 * The runner is a small C program on purpose: a child's peak resident size
 * counts the memory of the process it was started from, which must stay
 * below that of any tool measured. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kMaxCommands = 256, kMaxWords = 64, kMaxRuns = 1000 };

static char* words[kMaxCommands][kMaxWords + 1];
static double seconds[kMaxCommands][kMaxRuns];
static double peaks[kMaxCommands][kMaxRuns];
static int worst[kMaxCommands];

static int compare(const void* a, const void* b)
{
    double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

static double median(double* v, int n)
{
    qsort(v, (size_t)n, sizeof *v, compare);
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/* Runs one command; its wall-clock seconds, peak resident KB and status. */
static void runOnce(char** argv, double* wall, double* peakKb, int* status)
{
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(argv[0], argv);
        _exit(127);
    }
    int st = 0;
    struct rusage ru;
    memset(&ru, 0, sizeof ru);
    if (pid < 0 || wait4(pid, &st, 0, &ru) < 0) {
        *status = 126;
        return;
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    *wall = (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9;
    *peakKb = (double)ru.ru_maxrss;
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: compare_run RUNS LIST\n");
        return 2;
    }
    int runs = atoi(argv[1]);
    if (runs < 1 || runs > kMaxRuns) {
        fprintf(stderr, "compare_run: RUNS must be 1 to %d\n", kMaxRuns);
        return 2;
    }
    FILE* list = fopen(argv[2], "r");
    if (!list) {
        fprintf(stderr, "compare_run: cannot read %s\n", argv[2]);
        return 2;
    }
    int n = 0;
    char* line = NULL;
    size_t cap = 0;
    while (getline(&line, &cap, list) > 0 && n < kMaxCommands) {
        line[strcspn(line, "\n")] = '\0';
        if (!*line)
            continue;
        int w = 0;
        for (char *save = NULL, *tok = strtok_r(line, "\t", &save); tok && w < kMaxWords;
             tok = strtok_r(NULL, "\t", &save))
            words[n][w++] = strdup(tok);
        words[n][w] = NULL;
        ++n;
    }
    free(line);
    fclose(list);
    for (int round = -1; round < runs; ++round) {
        for (int k = 0; k < n; ++k) {
            int i = (k + (round < 0 ? 0 : round)) % n;
            double wall = 0, peak = 0;
            int status = 0;
            runOnce(words[i], &wall, &peak, &status);
            if (round < 0)
                continue;
            seconds[i][round] = wall;
            peaks[i][round] = peak;
            if (status > worst[i])
                worst[i] = status;
        }
    }
    for (int i = 0; i < n; ++i)
        printf("%.6f %.0f %d\n", median(seconds[i], runs), median(peaks[i], runs), worst[i]);
    return 0;
}
