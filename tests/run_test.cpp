#include <gtest/gtest.h>

#include "run/run_status.h"

namespace {

struct StatusCase {
    std::vector<const char*> raised;
    const char* expected;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    for (const char* kind : c.raised) *os << (kind ? kind : "null") << ' ';
    *os << "-> " << c.expected;
}

class RaiseStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(RaiseStatusTest, MovesOnlyForward) {
    sRunStatus.clear();
    for (const char* kind : GetParam().raised) RaiseStatus(kind);
    EXPECT_EQ(GetParam().expected, sRunStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, RaiseStatusTest,
    testing::Values(StatusCase{{}, ""},
                    StatusCase{{"W"}, "W"},
                    StatusCase{{"W", "W", "W"}, "W"},
                    StatusCase{{"E"}, "E"},
                    StatusCase{{"W", "E"}, "E"},
                    StatusCase{{"E", "W"}, "E"},
                    StatusCase{{"w"}, ""},
                    StatusCase{{"e"}, ""},
                    StatusCase{{"W", "e"}, "W"},
                    StatusCase{{"WE"}, ""},
                    StatusCase{{""}, ""},
                    StatusCase{{nullptr}, ""}));

}  // namespace
