// The block section's set of handled references against the standard set,
// through growth past its first size and past what it was reserved for.
#include "sections/reference_set.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_set>

namespace {

std::string RandomReference(std::mt19937& random) {
    // Mostly short references of a few letters and digits, so that many are
    // equal or prefixes of one another; now and then one of up to 255 bytes.
    static const char kAlphabet[] = "RCUJ0123456789";
    const size_t length = random() % 50 == 0 ? random() % 256 : random() % 5;
    std::string s;
    for (size_t i = 0; i < length; ++i) s.push_back(kAlphabet[random() % (sizeof kAlphabet - 1)]);
    return s;
}

TEST(ReferenceSet, AgreesWithTheStandardSet) {
    for (const size_t reserved : {size_t{0}, size_t{1000}, size_t{200000}}) {
        std::mt19937 random(7);
        ReferenceSet set;
        set.Reserve(reserved);
        std::unordered_set<std::string> expected;
        for (int n = 0; n < 60000; ++n) {
            const std::string reference = RandomReference(random);
            const ReferenceSet::Place place = set.Locate(reference);
            ASSERT_EQ(set.Holds(place), expected.count(reference) == 1) << reference;
            if (random() % 3 != 0 && !set.Holds(place)) {
                set.InsertAt(place, reference);
                expected.insert(reference);
            }
        }
        for (const std::string& reference : expected) ASSERT_TRUE(set.Contains(reference)) << reference;
        std::mt19937 other(99);
        for (int n = 0; n < 20000; ++n) {
            const std::string reference = RandomReference(other) + "x";
            ASSERT_EQ(set.Contains(reference), expected.count(reference) == 1) << reference;
        }
    }
}

TEST(ReferenceSet, InsertIsOncePerReference) {
    ReferenceSet set;
    for (const char* reference : {"R1", "R10", "R1", "", "", "R100"}) set.Insert(reference);
    EXPECT_TRUE(set.Contains(""));
    EXPECT_TRUE(set.Contains("R1"));
    EXPECT_TRUE(set.Contains("R10"));
    EXPECT_TRUE(set.Contains("R100"));
    EXPECT_FALSE(set.Contains("R"));
    EXPECT_FALSE(set.Contains("R1000"));
}

}  // namespace
