// The benchmarks' way of deciding a bound, driven by sides whose costs are given beforehand:
// how many pairs it runs, in which order, and what it decides.
#include "paired.h"
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A side that gives the next of its costs at each run and notes its name in the order of runs.
paired::Side scripted(const std::string& name, std::vector<double> costs, std::string& order) {
    auto at = std::make_shared<std::size_t>(0);
    return {name, [name, costs, at, &order] {
                order += name;
                return costs.at((*at)++);
            }};
}

struct PairCase {
    const char* name;
    std::vector<double> subject, reference; // costs by pair, as many as may be run
    paired::Ratio ratio;
    paired::Bound bound;
    paired::Rounds rounds;
    std::size_t pairs; // run
    bool held, decided;
};

TEST(Paired, ComparisonRunsPairsWhileUndecidedAndHoldsTheMedianRatio) {
    using paired::Bound;
    using paired::Ratio;
    const std::vector<double> tens(9, 10.0);
    const PairCase cases[] = {
        // Every ratio 0.5 against at most 1: decided after the first three pairs.
        {"clearly within",
         {5, 5, 5, 5, 5, 5, 5, 5, 5},
         tens,
         Ratio::Cost,
         Bound::at_most(1),
         {3, 9},
         3,
         true,
         true},
        // Every ratio 2: decided after the first three, missed.
        {"clearly beyond",
         {20, 20, 20, 20, 20, 20, 20, 20, 20},
         tens,
         Ratio::Cost,
         Bound::at_most(1),
         {3, 9},
         3,
         false,
         true},
        // One odd pair keeps the bound inside the quartiles until four pairs within outweigh
        // it; it does not fail the bound.
        {"one odd pair",
         {5, 30, 5, 5, 5, 5, 5, 5, 5},
         tens,
         Ratio::Cost,
         Bound::at_most(1),
         {3, 9},
         5,
         true,
         true},
        // Ratios on both sides of the bound to the end: the most pairs, then the median.
        {"undecided to the end",
         {9, 12, 9, 12, 9, 12, 9, 12, 9},
         tens,
         Ratio::Cost,
         Bound::at_most(1),
         {3, 9},
         9,
         true,
         false},
        {"undecided to the end, missed",
         {12, 8, 12, 8, 12, 8, 12, 8, 12},
         tens,
         Ratio::Cost,
         Bound::at_most(1),
         {3, 9},
         9,
         false,
         false},
        // Speed: the reference's cost over the subject's, 2.5 times as fast against at least 2.
        {"times as fast",
         {4, 4, 4, 4, 4},
         tens,
         Ratio::Speed,
         Bound::at_least(2),
         {3, 9},
         3,
         true,
         true},
        // A range: every ratio inside it.
        {"within a range",
         {10, 10, 10},
         tens,
         Ratio::Cost,
         Bound::between(0.95, 1.05),
         {3, 9},
         3,
         true,
         true},
        // No bound: the first pairs only, printed.
        {"no bound", {9, 11, 9, 11, 9}, tens, Ratio::Cost, Bound::none(), {3, 9}, 3, true, true},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string order;
        const paired::Result r =
            paired::compare({c.name, c.bound, c.rounds}, c.ratio, scripted("S", c.subject, order),
                            scripted("R", c.reference, order));
        EXPECT_EQ(r.values.size(), c.pairs);
        EXPECT_EQ(r.held, c.held) << r.line;
        EXPECT_EQ(r.decided, c.decided) << r.line;
        EXPECT_EQ(r.line.rfind(!c.bound.bounded() ? "figure"
                               : c.held           ? "held"
                                                  : "MISSED",
                               0),
                  0u)
            << r.line;
    }
}

TEST(Paired, PairsAlternateWhichSideGoesFirst) {
    std::string order;
    paired::compare({"order", paired::Bound::none(), {4, 4}}, paired::Ratio::Cost,
                    scripted("S", {1, 1, 1, 1}, order), scripted("R", {1, 1, 1, 1}, order));
    EXPECT_EQ(order, "SRRSSRRS");
}

TEST(Paired, RoundsAreDecidedOnTheirMedian) {
    // An idle share of 0.5 % against at most 2 %, two busy rounds among the first three: more
    // rounds until the quartiles clear the bound, then held on the median.
    const std::vector<double> shares = {0.5, 3.0, 3.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    std::size_t at = 0;
    const paired::Result r = paired::repeat({"idle", paired::Bound::at_most(2), {3, 9}, "%"},
                                            [&] { return shares.at(at++); });
    EXPECT_TRUE(r.held) << r.line;
    EXPECT_TRUE(r.decided) << r.line;
    EXPECT_EQ(r.values.size(), 7u);
    EXPECT_DOUBLE_EQ(r.median, 0.5);
}

TEST(Paired, QuantilesInterpolateBetweenTheOrderedValues) {
    struct Case {
        std::vector<double> values;
        double p, expected;
    };
    const Case cases[] = {
        {{3, 1, 2}, 0.5, 2},        {{4, 1, 3, 2}, 0.5, 2.5}, {{1, 2, 3}, 0.25, 1.5},
        {{1, 2, 3, 4}, 0.75, 3.25}, {{7}, 0.25, 7},           {{1, 5}, 1.0, 5},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(paired::quantile(c.values, c.p), c.expected);
    EXPECT_TRUE(std::isnan(paired::median({})));
}

TEST(Paired, FiguresShowThreeSignificantDigitsWithoutAnExponent) {
    const std::pair<double, const char*> cases[] = {
        {2.41, "2.41"},    {16.84, "16.8"}, {1234.4, "1234"},  {0.000123, "0.000123"},
        {0.99999, "1.00"}, {0.0, "0.00"},   {-0.25, "-0.250"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(paired::number(value), text) << value;
}

} // namespace
