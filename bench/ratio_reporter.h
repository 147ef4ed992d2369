// A console reporter that keeps each benchmark's time, for the guard and context lines the
// benchmarks print after their table.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

// Each benchmark's real time by its full name: the median of its repetitions when it is
// repeated (--benchmark_repetitions=N, best with --benchmark_enable_random_interleaving on a
// busy machine), else its one run. Runs that failed are left out.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                times[name] = r.GetAdjustedRealTime();
                medians.insert(name);
            } else if (r.run_type == Run::RT_Iteration && !medians.count(name)) {
                times[name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;

    // A guard against regressions: what the benchmark named `what` took beside its yardstick,
    // and whether the ratio stays below `bound`. Nothing when either did not run.
    void Guard(const char* label, const std::string& what, const char* yardstickLabel, const std::string& yardstick,
               double bound, const char* unit) {
        if (!times.count(what) || !times.count(yardstick)) return;
        const double ratio = times[what] / times[yardstick];
        std::printf("guard: %-18s %10.3f %s vs %-16s %10.3f %s: %.2f, bound below %.2f: %s\n", label, times[what],
                    unit, yardstickLabel, times[yardstick], unit, ratio, bound, ratio < bound ? "held" : "BROKEN");
    }
    // A figure beside another for context, with no bound.
    void Context(const char* label, const std::string& what, const char* otherLabel, const std::string& other,
                 const char* unit) {
        if (!times.count(what) || !times.count(other)) return;
        std::printf("context: %-16s %10.3f %s vs %-16s %10.3f %s: %.2f\n", label, times[what], unit, otherLabel,
                    times[other], unit, times[what] / times[other]);
    }

private:
    std::set<std::string> medians;
};
