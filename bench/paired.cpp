/*
 * Collects measured values until their quartiles settle against a bound, then prints a verdict on
 * the median. In compare and repeat, run_rounds calls a step that appends one value to the Result,
 * and settle recomputes the statistics from all values so far; judge settles a ready list once.
 * All three end in report, which needs the settled Result. The rest supplies the costs: clock
 * readings, a child process run with its resource usage, and two factories returning callables
 * that can serve as a round or a side's run.
 */
#include "paired.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace paired {
namespace {

bool inside(double v, const Bound& b) {
    return v >= b.low && v <= b.high;
}

// The quartiles both inside the bound, or both beyond the same end of it.
bool clear_of(const Bound& b, double q1, double q3) {
    if (!b.bounded()) return true;
    // Quartiles on opposite sides of a range are undecided too, though neither lies inside it.
    return (inside(q1, b) && inside(q3, b)) || q3 < b.low || q1 > b.high;
}

// Held follows the median even while undecided, so a run that reaches its limit still gets a
// verdict.
void settle(Result& r, const Bound& b) {
    r.median = median(r.values);
    r.q1 = quantile(r.values, 0.25);
    r.q3 = quantile(r.values, 0.75);
    r.decided = clear_of(b, r.q1, r.q3);
    r.held = !b.bounded() || inside(r.median, b);
}

// A bound's figures as they were written: 2, 0.25, 16384.
std::string bound_text(const Bound& b) {
    auto figure = [](double v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", v);
        return std::string(buffer);
    };
    if (std::isfinite(b.low) && std::isfinite(b.high))
        return "bound " + figure(b.low) + " to " + figure(b.high);
    if (std::isfinite(b.low)) return "bound at least " + figure(b.low);
    return "bound at most " + figure(b.high);
}

std::string with_unit(double v, const std::string& unit) {
    return unit.empty() ? number(v) : number(v) + " " + unit;
}

// The report line: verdict, name, median and spread, how many rounds, the bound, and extra.
void report(Result& r, const Measure& m, const std::string& name, const std::string& round,
            const std::string& unit, const std::string& extra) {
    // The three words are padded to six characters so that the names after them line up.
    const char* verdict = !m.bound.bounded() ? "figure" : r.held ? "held  " : "MISSED";
    r.line = std::string(verdict) + " " + name + ": " + with_unit(r.median, unit) + " (quartiles " +
             number(r.q1) + " to " + number(r.q3) + ", " + std::to_string(r.values.size()) + " " +
             round + (r.values.size() == 1 ? "" : "s") + (r.decided ? "" : ", still undecided") +
             ")";
    if (m.bound.bounded()) r.line += ", " + bound_text(m.bound);
    if (!extra.empty()) r.line += " [" + extra + "]";
    std::printf("%s\n", r.line.c_str());
    std::fflush(stdout);
}

// Runs step until `first` values are in and the result is decided, or `most` are in.
template <class Step> void run_rounds(Result& r, const Measure& m, Step step) {
    // The clamp to 1 comes before the cast, since a negative int would turn into a huge size_t. It
    // also ensures that at least one value exists to settle.
    const std::size_t first = std::size_t(std::max(1, m.rounds.first));
    const std::size_t most = std::max(first, std::size_t(std::max(1, m.rounds.most)));
    // With at most 1 and ratios 0.5, 3, 0.5 the quartiles are 0.5 and 1.75, so a fourth pair runs.
    // Another 0.5 brings the upper one to 1.125, and a fifth value of 0.5 brings it to 0.5, which
    // decides.
    while (r.values.size() < first || (!r.decided && r.values.size() < most)) {
        // Each step has to append to r.values, because the loop's progress is counted by its size.
        step();
        settle(r, m.bound);
    }
}

} // namespace

// Takes a copy, so sorting leaves the caller's values in the order they were run.
double quantile(std::vector<double> values, double p) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    // For 1, 2, 3, 4 and p = 0.75 the position is 2.25: a quarter of the way from 3 to 4, giving
    // 3.25.
    const double at = p * double(values.size() - 1);
    const std::size_t below = std::size_t(at);
    if (below + 1 >= values.size()) return values.back();
    return values[below] + (at - double(below)) * (values[below + 1] - values[below]);
}

std::string number(double v) {
    if (!std::isfinite(v)) return std::to_string(v);
    // The decimals of the value rounded to three figures, so that 0.9999 shows as 1.00.
    char rounded[32];
    std::snprintf(rounded, sizeof rounded, "%.2e", v);
    const double magnitude = std::fabs(std::strtod(rounded, nullptr));
    // 0.000123 has a logarithm near -3.9, floored to -4, so it gets 6 decimals; 1234.4 would get
    // -1.
    int decimals = magnitude == 0 ? 2 : 2 - int(std::floor(std::log10(magnitude)));
    // printf treats a negative precision as if none were given and would print six decimals, hence
    // the floor of 0.
    decimals = std::clamp(decimals, 0, 12);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

Result compare(const Measure& m, Ratio ratio, const Side& subject, const Side& reference) {
    Result r;
    // The size is read before this pair's ratio is appended, so it is the pair's index from 0.
    run_rounds(r, m, [&] {
        double a = 0, b = 0;
        // The subject goes first in the even pairs, the reference in the odd ones.
        if (r.values.size() % 2 == 0) {
            a = subject.run();
            b = reference.run();
        } else {
            b = reference.run();
            a = subject.run();
        }
        r.subject.push_back(a);
        r.reference.push_back(b);
        // Costs of 4 for the subject and 10 for the reference give 0.4 as Cost and 2.5 as Speed.
        r.values.push_back(ratio == Ratio::Cost ? a / b : b / a);
    });
    const std::string name = m.what + ", " +
                             (ratio == Ratio::Cost ? subject.name + " / " + reference.name
                                                   : reference.name + " / " + subject.name);
    // A ratio has no unit, so m.unit goes to the side medians in the brackets. Those are for the
    // reader; the verdict rests on the median of the pair ratios, which can differ from the ratio
    // of these medians.
    report(r, m, name, "pair", "",
           subject.name + " " + with_unit(median(r.subject), m.unit) + ", " + reference.name + " " +
               with_unit(median(r.reference), m.unit));
    return r;
}

Result repeat(const Measure& m, const std::function<double()>& round) {
    Result r;
    run_rounds(r, m, [&] { r.values.push_back(round()); });
    report(r, m, m.what, "round", m.unit, "");
    return r;
}

// m.rounds plays no part here. An empty list under a bound has NAN quartiles and is reported as
// MISSED and undecided.
Result judge(const Measure& m, const std::vector<double>& values) {
    Result r;
    r.values = values;
    settle(r, m.bound);
    report(r, m, m.what, "round", m.unit, "");
    return r;
}

namespace {
double clock_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
} // namespace

double thread_cpu_seconds() {
    return clock_seconds(CLOCK_THREAD_CPUTIME_ID);
}
double process_cpu_seconds() {
    return clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
}
// The clock's starting point is arbitrary, so only differences between two readings mean anything.
double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ChildRun run_child(const std::vector<std::string>& argv, const std::string& cwd,
                   const std::string& in, const std::string& out) {
    ChildRun r;
    if (argv.empty()) return r;
    // Built before the fork because allocating memory in the child is not safe if another thread
    // held the allocator's lock. The pointers refer to argv's own strings.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const double start = wall_seconds();
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        // The directory has already changed, so relative paths for input and output are resolved
        // against cwd.
        if (!in.empty()) {
            const int fd = open(in.c_str(), O_RDONLY);
            if (fd < 0 || dup2(fd, 0) < 0) _exit(126);
            close(fd);
        }
        if (!out.empty()) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
            close(fd);
        }
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers
        // inherited from the parent, which would otherwise run or be written twice.
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    pid_t waited;
    // A signal can interrupt the wait while the child is still running, so it is retried.
    while ((waited = wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    r.wall = wall_seconds() - start;
    if (waited != pid) return r;
    r.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.peak_kib = usage.ru_maxrss;
    // A child ended by a signal has no exit status and keeps -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::function<double()> per_iteration(std::function<void(std::size_t n)> body,
                                      double batch_seconds) {
    struct Batch {
        std::function<void(std::size_t)> body;
        double target;
        std::size_t n = 0;
        double time(std::size_t count) {
            const double start = thread_cpu_seconds();
            body(count);
            return thread_cpu_seconds() - start;
        }
    };
    // Shared because copying a std::function copies its callable: all copies then use the one
    // calibrated n.
    auto batch = std::make_shared<Batch>(Batch{std::move(body), batch_seconds});
    return [batch] {
        if (batch->n == 0) {
            // Double the batch until it takes a quarter of the target, then scale it up to it.
            std::size_t n = 1;
            double t = batch->time(n);
            while (t < batch->target / 4 && n < (std::size_t(1) << 40)) t = batch->time(n *= 2);
            // If 1024 iterations took 0.006 s against a target of 0.02 s, n becomes 3413. The 1e-9
            // avoids dividing by zero when no time was measured, and the minimum of 1 covers an
            // iteration longer than the target.
            batch->n = std::max<std::size_t>(
                1, std::size_t(double(n) * batch->target / std::max(t, 1e-9)));
        }
        return batch->time(batch->n) * 1e9 / double(batch->n);
    };
}

std::function<double()> processor_share(std::function<long()> ticks, double seconds) {
    return [ticks = std::move(ticks), seconds] {
        const long before = ticks();
        const double start = wall_seconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const long used = ticks() - before;
        // Divides by the time that really passed, since a sleep may overrun. At 100 ticks a
        // second, 5 ticks used over 1 s are 5 per cent.
        return 100.0 * double(used) / double(sysconf(_SC_CLK_TCK)) / (wall_seconds() - start);
    };
}

} // namespace paired
