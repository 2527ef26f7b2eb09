#pragma once

// The console reporter of the benchmarks that keeps each run's real time per iteration by
// benchmark name, so that a program can print its figures as ratios of the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace BenchSupport {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.iterations > 0 && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    // The time of the run named name, with or without the options Google Benchmark appends
    // ("BM_X/iterations:3/real_time"); 0 when it did not run.
    double timeOf(const std::string &name) const
    {
        for (const auto &[run, time] : times)
            if (run == name || run.rfind(name + "/", 0) == 0)
                return time;
        return 0;
    }
    std::map<std::string, double> times;
};

} // namespace BenchSupport
