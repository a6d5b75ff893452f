/*
 * Each parameter case clears the run status, raises its kinds in order and expects the furthest
 * one raised to remain. A later Warnings never lowers Errors, and a raised Clean never lowers
 * either. A separate test checks that clearing returns the status to Clean.
 */
#include <gtest/gtest.h>

#include "run/formatter/run_status.h"

namespace {

struct StatusCase {
    std::vector<RunStatus> raised;
    RunStatus expected;
};

// Lets gtest name a failing case as its raised kinds, then "->" and the expected kind, all as
// integers.
void PrintTo(const StatusCase& c, std::ostream* os) {
    for (const RunStatus kind : c.raised) *os << static_cast<int>(kind) << ' ';
    *os << "-> " << static_cast<int>(c.expected);
}

class RaiseStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(RaiseStatusTest, MovesOnlyForward) {
    // The status is shared state, so it must be cleared before each case.
    ClearRunStatus();
    for (const RunStatus kind : GetParam().raised) RaiseStatus(kind);
    EXPECT_EQ(GetParam().expected, RunStatusSoFar);
}

constexpr RunStatus W = RunStatus::Warnings;
constexpr RunStatus E = RunStatus::Errors;
constexpr RunStatus Clean = RunStatus::Clean;

INSTANTIATE_TEST_SUITE_P(Sequences, RaiseStatusTest,
                         testing::Values(StatusCase{{}, Clean}, StatusCase{{W}, W}, StatusCase{{W, W, W}, W},
                                         StatusCase{{E}, E}, StatusCase{{W, E}, E}, StatusCase{{E, W}, E},
                                         StatusCase{{E, Clean}, E}, StatusCase{{W, Clean}, W}));

TEST(RaiseStatusTest, ClearStartsOver) {
    // Raising Errors first means the expected Clean can only come from the clear.
    RaiseStatus(E);
    ClearRunStatus();
    EXPECT_EQ(Clean, RunStatusSoFar);
}

}  // namespace
