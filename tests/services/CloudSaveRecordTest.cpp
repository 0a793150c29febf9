#include "services/CloudSaveRecord.hpp"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

using Action = CloudSaveRecord::Action;

TEST(CloudSaveRecord, BuildsScoreBarTime) { EXPECT_EQ(CloudSaveRecord::build("12", "01:05:03"), "12|01:05:03"); }

struct MergeCase {
    const char* record;
    const char* storedBest;
    const char* storedTime;
    bool samePlayer;
    Action expected;
};

class Merge : public testing::TestWithParam<MergeCase> {};

TEST_P(Merge, Decides) {
    const MergeCase& c = GetParam();
    const CloudSaveRecord::Decision d = CloudSaveRecord::decide(c.record, c.storedBest, c.storedTime, c.samePlayer);
    EXPECT_EQ(d.action, c.expected) << c.record << " against " << c.storedBest << "|" << c.storedTime;
    if (d.action == Action::TakeOver || d.action == Action::Replace) {
        // The fields are stored as they stand in the record.
        const std::string r = c.record;
        const std::size_t bar = r.find('|');
        const std::size_t next = r.find('|', bar + 1);
        EXPECT_EQ(d.score, r.substr(0, bar));
        EXPECT_EQ(d.time, r.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Merge,
    testing::Values(
        MergeCase{"15|02:00:00", "12", "01:00:00", true, Action::TakeOver},
        MergeCase{"10|00:30:00", "12", "01:00:00", true, Action::WriteBack},
        MergeCase{"12|01:05:03", "12", "01:05:07", true, Action::TakeOver},
        MergeCase{"12|01:05:03", "12", "01:05:03", true, Action::WriteBack},
        MergeCase{"12|01:05:03", "12", "01:04:09", true, Action::WriteBack},
        MergeCase{"0|00:02:00", "0", "00:03:00", true, Action::TakeOver},
        // Fields after the time are ignored.
        MergeCase{"15|02:00:00|extra", "12", "01:00:00", true, Action::TakeOver},
        // Nine-character times past 100 minutes compare by value, not by position.
        MergeCase{"12|100:00:00", "12", "99:00:00", true, Action::WriteBack},
        MergeCase{"12|99:00:00", "12", "100:00:00", true, Action::TakeOver},
        // Another player's record replaces the device's best, even a worse one.
        MergeCase{"3|00:10:00", "40", "05:00:00", false, Action::Replace},
        // Scores differ: the stored time is not needed.
        MergeCase{"15|02:00:00", "12", "", true, Action::TakeOver}));

INSTANTIATE_TEST_SUITE_P(
    Unreadable, Merge,
    testing::Values(
        MergeCase{"", "12", "01:00:00", true, Action::Unreadable},
        MergeCase{"12", "12", "01:00:00", true, Action::Unreadable},
        MergeCase{"abc|01:00:00", "12", "01:00:00", true, Action::Unreadable},
        MergeCase{"-3|01:00:00", "12", "01:00:00", true, Action::Unreadable},
        MergeCase{"99999999999|01:00:00", "12", "01:00:00", true, Action::Unreadable},
        MergeCase{"15|soon", "12", "01:00:00", true, Action::Unreadable},
        MergeCase{"15|1:5:3", "12", "01:00:00", true, Action::Unreadable},
        // A damaged or foreign record never reaches the device, whoever's it is.
        MergeCase{"lots|01:00:00", "12", "01:00:00", false, Action::Unreadable},
        MergeCase{"15|xx:yy:zz", "12", "01:00:00", false, Action::Unreadable},
        // The device's own best must be readable to be compared.
        MergeCase{"15|01:00:00", "twelve", "01:00:00", true, Action::Unreadable},
        MergeCase{"12|01:00:00", "12", "", true, Action::Unreadable},
        MergeCase{"12|01:00:00", "12", "01:0a:00", true, Action::Unreadable}));

}  // namespace
}  // namespace tolvane
