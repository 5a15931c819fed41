#pragma once
// The one way the benchmarks measure and decide a bound.
//
// A comparison runs the thing measured and its reference in pairs, alternating which goes
// first (A B, B A, A B ...), so that a change of the machine's load during the run touches
// both sides alike; each pair gives one ratio of the two costs. A figure held to an absolute
// limit (an idle processor share, bytes a second) is measured in rounds; each round gives one
// value. Either way:
//
// - the decision is on the median of the ratios (or values), against the bound;
// - it starts with `first` pairs and adds one pair at a time while it is undecided, up to
//   `most`: undecided means the bound lies within the interquartile range of the ratios so far
//   (from the first to the third quartile, interpolated), so that one odd pair neither holds
//   nor fails the bound and a clear result stops early;
// - it prints one line, the same for every bound:
//
//   held   WHAT: 2.41 (quartiles 2.30 to 2.52, 3 pairs), bound at least 2 [glyphex 0.251 s, ...]
//
//   starting with "held", "MISSED" or, for a figure without a bound, "figure".
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace paired {

// Held when low <= median <= high; none() is a figure that is only printed.
struct Bound {
    double low = -INFINITY, high = INFINITY;
    static Bound at_least(double v) { return {v, INFINITY}; }
    static Bound at_most(double v) { return {-INFINITY, v}; }
    static Bound between(double low, double high) { return {low, high}; }
    static Bound none() { return {}; }
    bool bounded() const { return std::isfinite(low) || std::isfinite(high); }
};

struct Rounds {
    int first = 3; // pairs (or rounds) run before the first decision
    int most = 9;  // the most run while undecided
};

struct Measure {
    std::string what; // the report line's name of the figure
    Bound bound = Bound::none();
    Rounds rounds{};
    std::string unit = "s"; // of each side's cost (comparisons) or of the value (rounds)
};

// One side of a comparison: runs once and gives its cost in the measure's unit.
struct Side {
    std::string name;
    std::function<double()> run;
};

// Which way a comparison's ratio goes: the subject's cost over the reference's (at most so
// many times), or the reference's over the subject's (so many times as fast).
enum class Ratio { Cost, Speed };

struct Result {
    std::vector<double> values;             // each pair's ratio, or each round's value
    std::vector<double> subject, reference; // each side's costs by pair (comparisons)
    double median = NAN, q1 = NAN, q3 = NAN;
    bool held = true;     // true for a figure without a bound
    bool decided = false; // false when `most` ran out with the bound still inside the quartiles
    std::string line;     // the report line as printed
};

// The subject and the reference in alternating pairs, decided on the median ratio.
Result compare(const Measure& m, Ratio ratio, const Side& subject, const Side& reference);
// One figure in rounds, decided on the median value.
Result repeat(const Measure& m, const std::function<double()>& round);
// Values taken elsewhere (beside another measure's runs), decided and reported the same way;
// no more are taken.
Result judge(const Measure& m, const std::vector<double>& values);

// The p-quantile of the values (0.5 the median), linearly interpolated between the ordered
// values; NAN for none.
double quantile(std::vector<double> values, double p);
inline double median(const std::vector<double>& values) {
    return quantile(values, 0.5);
}
// Three significant figures and no exponent: 0.000123, 2.41, 16.8, 1234.
std::string number(double v);

// --- timing a round

// Processor time (user and system) of this thread, and of this process, in seconds.
double thread_cpu_seconds();
double process_cpu_seconds();
// The steady clock in seconds.
double wall_seconds();

// What a child program took.
struct ChildRun {
    int status = -1;   // exit status, or -1 when it did not exit normally or could not run
    double cpu = 0;    // processor time, user and system
    double wall = 0;   // from start to end
    long peak_kib = 0; // peak resident size
    bool ok() const { return status == 0; }
};
// Runs argv[0] (a path, or a name looked up on the PATH) in cwd (empty: this folder) with
// standard input from `in` and standard output to `out` (empty: this process's).
ChildRun run_child(const std::vector<std::string>& argv, const std::string& cwd = "",
                   const std::string& in = "", const std::string& out = "");

// A cost of nanoseconds an iteration, in batches: body(n) runs n iterations. The first call
// finds n so that a batch takes about `batch_seconds` of this thread's processor time (which
// warms the caches too); every call then times one batch.
std::function<double()> per_iteration(std::function<void(std::size_t n)> body,
                                      double batch_seconds = 0.02);

// A round of a processor share: `seconds` of waiting between two readings of ticks(), a
// process's processor time in clock ticks; the share in per cent of one processor.
std::function<double()> processor_share(std::function<long()> ticks, double seconds);

// Keeps the compiler from dropping a computation whose result is otherwise unused.
template <class T> inline void keep(const T& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}
// Makes the compiler assume that all memory was read and written here.
inline void clobber() {
    asm volatile("" : : : "memory");
}

} // namespace paired
