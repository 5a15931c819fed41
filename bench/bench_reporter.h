#pragma once
// The reporter of the benchmark programs that check a bound after the run: the console's
// report as usual, and the real time of each benchmark kept by name for the check.
#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

class TimesReporter : public benchmark::ConsoleReporter {
  public:
    // Nanoseconds of real time an iteration, by benchmark name (of its last run).
    std::map<std::string, double> ns_per_iteration;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                ns_per_iteration[r.benchmark_name()] =
                    r.real_accumulated_time * 1e9 / double(r.iterations);
    }
};
