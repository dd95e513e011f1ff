#pragma once

#include "Registry.h"

#include <map>
#include <optional>
#include <string>

namespace kivora::bench {

// Registers every benchmark of every section (a baseline shared by several comparisons
// once), each with `repetitions` repetitions reported by their aggregates.
void registerSections(int repetitions);

struct Timing {
    double realMs = 0;
    double cpuMs = 0;
    double lines = 0; // the counter "lines", 0 when the benchmark sets none
};

// Console output as usual, and the median times of every benchmark kept for the summary.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    explicit RecordingReporter(OutputOptions options) : ConsoleReporter(options) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    std::optional<Timing> timing(const std::string& name) const;

private:
    std::map<std::string, Timing> timings_;
};

// Peak memory of the real program, with a process that only reads the same files and one
// that loads nothing for comparison (kB, -1 when not measured).
struct PeakMemory {
    long programKb = -1, readKb = -1, idleKb = -1;
    int customers = 0;
};

void printSummary(const RecordingReporter& recorder, const PeakMemory& peak);

} // namespace kivora::bench
