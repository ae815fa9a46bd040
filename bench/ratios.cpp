// The ratio table after a benchmark run: medians of repeated runs, subject over peer.
#include "ratios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

#include <unistd.h>

namespace {

// Keeps each benchmark's median real time (or its one run's) while the console shows the
// usual table.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;

    // Colours only on a terminal: make bench's log keeps plain text.
    FigureReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            bool single = run.run_type == Run::RT_Iteration && !seconds.count(run.run_name.str());
            if (!run.error_occurred && (median || single))
                seconds[run.run_name.str()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double median(const std::string& name) const {
        auto found = seconds.find(name);
        return found == seconds.end() ? -1 : found->second;
    }
};

std::string showTime(double seconds) {
    char text[32];
    if (seconds < 1e-3)
        std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    else if (seconds < 1)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

}  // namespace

int runFigures(int argc, char** argv, const std::vector<Figure>& figures) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    // Repetitions of all the benchmarks in a random order: on a shared machine a slow spell
    // then falls on both sides of a figure, not on one.
    std::string interleaved = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions.data(), aggregates.data(), interleaved.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n");
    for (const Figure& figure : figures) {
        double subject = reporter.median(figure.subject);
        double peer = reporter.median(figure.peer);
        if (subject <= 0 || peer <= 0) {
            std::printf("FIGURE %-34s not measured (%s, %s)\n", figure.name.c_str(),
                        figure.subject.c_str(), figure.peer.c_str());
            continue;
        }
        double ratio = subject / peer;
        std::printf("FIGURE %-34s %10s / %10s = %6.2f  (target <= %.2f)  %s\n", figure.name.c_str(),
                    showTime(subject).c_str(), showTime(peer).c_str(), ratio, figure.target,
                    ratio <= figure.target ? "met" : "MISSED");
    }
    return 0;
}
