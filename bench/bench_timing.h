// The best wall-clock time of repeated in-process runs, for the benchmarks
// that time a library call rather than a whole process.
#ifndef QF_BENCH_TIMING_H
#define QF_BENCH_TIMING_H

#include <algorithm>
#include <chrono>

namespace qfbench {

// The shortest of runs timings of f(), in seconds: the least disturbed run
// is the closest to what the code itself costs.
template <class F> double bestSeconds(int runs, F f)
{
    typedef std::chrono::steady_clock Clock;
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        Clock::time_point t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

} // namespace qfbench

#endif
