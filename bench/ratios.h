// Runs the registered benchmarks and prints each figure as a ratio of two of them, measured
// in the same run: the subject against its bound or peer.
#pragma once
#include <string>
#include <vector>

struct Figure {
    std::string name;     // what the figure says, e.g. "page draw / memset"
    std::string subject;  // benchmark name of the measured path
    std::string peer;     // benchmark name of the bound or peer
    double target;        // the ratio must stay at or below this
};

// Google Benchmark's own flags are accepted; repetitions default to 5, interleaved at random
// across the benchmarks, and each figure takes the median of its two benchmarks. Prints a
// table of figures; returns 0.
int runFigures(int argc, char** argv, const std::vector<Figure>& figures);
