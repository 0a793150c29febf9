/*
 * Tests how a cloud record of score, bar and time is built and how it is weighed against the
 * device's best. One parameterised test runs two tables: the first holds readable records and the
 * action each leads to, the second holds input that must be refused. No store or cloud is
 * involved, as decide() gets everything as arguments and returns its decision.
 */
#include <gtest/gtest.h>

#include "services/CloudSaveRecord.hpp"

namespace tolvane {
namespace {

using Action = CloudSaveRecord::Action;

TEST(CloudSaveRecord, BuildsScoreBarTime) { EXPECT_EQ(CloudSaveRecord::build("12", "01:05:03"), "12|01:05:03"); }

// The record comes from the cloud; the stored best and time are the device's own. samePlayer says
// whether that best belongs to the player whose record it is.
struct MergeCase {
    const char* name;
    const char* record;
    const char* storedBest;
    const char* storedTime;
    bool samePlayer;
    Action expected;
    // Listed and reported by its name, not its bytes.
    friend void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }
};

class Merge : public testing::TestWithParam<MergeCase> {};
// The test framework takes just letters, digits and underscores in these names and needs them to
// be unique within a table.
std::string caseName(const testing::TestParamInfo<MergeCase>& i) { return i.param.name; }

TEST_P(Merge, Decides) {
    const MergeCase& c = GetParam();
    const CloudSaveRecord::Decision d = CloudSaveRecord::decide(c.record, c.storedBest, c.storedTime, c.samePlayer);
    EXPECT_EQ(d.action, c.expected) << c.record << " against " << c.storedBest << "|" << c.storedTime;
    // Score and time are checked for the two actions that store the record on the device.
    if (d.action == Action::TakeOver || d.action == Action::Replace) {
        // The fields are stored as they stand in the record.
        const std::string r = c.record;
        const std::size_t bar = r.find('|');
        const std::size_t next = r.find('|', bar + 1);
        EXPECT_EQ(d.score, r.substr(0, bar));
        // For "15|02:00:00|extra" the bars are at 2 and 11, so the time is the 8 characters from
        // position 3. Without a second bar the rest of the record is the time.
        EXPECT_EQ(d.time, r.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1));
    }
}

// For the same player the higher score wins, and at equal scores the shorter time. A full tie
// counts for the device and is written back. As text "100:00:00" would sort before "99:00:00", so
// these rows fail if times are compared as strings.
INSTANTIATE_TEST_SUITE_P(
    Table, Merge,
    testing::Values(
        MergeCase{"higher_score_taken_over", "15|02:00:00", "12", "01:00:00", true, Action::TakeOver},
        MergeCase{"lower_score_written_back", "10|00:30:00", "12", "01:00:00", true, Action::WriteBack},
        MergeCase{"equal_score_earlier_time_taken_over", "12|01:05:03", "12", "01:05:07", true, Action::TakeOver},
        MergeCase{"equal_time_writes_back", "12|01:05:03", "12", "01:05:03", true, Action::WriteBack},
        MergeCase{"equal_score_later_time_written_back", "12|01:05:03", "12", "01:04:09", true, Action::WriteBack},
        MergeCase{"zero_score_earlier_time_taken_over", "0|00:02:00", "0", "00:03:00", true, Action::TakeOver},
        // Fields after the time are ignored.
        MergeCase{"fields_after_the_time_ignored", "15|02:00:00|extra", "12", "01:00:00", true, Action::TakeOver},
        // Nine-character times past 100 minutes compare by value, not by position.
        MergeCase{"minute_100_later_than_minute_99", "12|100:00:00", "12", "99:00:00", true, Action::WriteBack},
        MergeCase{"minute_99_earlier_than_minute_100", "12|99:00:00", "12", "100:00:00", true, Action::TakeOver},
        // Another player's record replaces the device's best, even a worse one.
        MergeCase{"other_players_worse_record_replaces", "3|00:10:00", "40", "05:00:00", false, Action::Replace},
        // Scores differ: the stored time is not needed.
        MergeCase{"scores_differ_no_stored_time_needed", "15|02:00:00", "12", "", true, Action::TakeOver}),
    caseName);

// The record is checked before anything else, so another player's damaged record is refused
// although a readable one would replace the best unseen. The device's time counts only when it is
// needed: it is missing in own_time_missing, where the scores are equal at 12, and that is
// refused, while the table above accepts a missing time with 15 against 12. The score 99999999999
// is all digits but does not fit a 32-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Unreadable, Merge,
    testing::Values(
        MergeCase{"empty", "", "12", "01:00:00", true, Action::Unreadable},
        MergeCase{"no_bar", "12", "12", "01:00:00", true, Action::Unreadable},
        MergeCase{"score_not_digits", "abc|01:00:00", "12", "01:00:00", true, Action::Unreadable},
        MergeCase{"negative_score", "-3|01:00:00", "12", "01:00:00", true, Action::Unreadable},
        MergeCase{"score_too_big", "99999999999|01:00:00", "12", "01:00:00", true, Action::Unreadable},
        MergeCase{"time_not_a_time", "15|soon", "12", "01:00:00", true, Action::Unreadable},
        MergeCase{"time_fields_one_digit", "15|1:5:3", "12", "01:00:00", true, Action::Unreadable},
        MergeCase{"seconds_past_59", "15|00:99:000", "12", "01:00:00", true, Action::Unreadable},
        MergeCase{"other_players_tenths_three_digits", "15|00:59:000", "12", "01:00:00", false, Action::Unreadable},
        // A damaged or foreign record never reaches the device, whoever's it is.
        MergeCase{"other_players_score_not_digits", "lots|01:00:00", "12", "01:00:00", false, Action::Unreadable},
        MergeCase{"other_players_time_not_digits", "15|xx:yy:zz", "12", "01:00:00", false, Action::Unreadable},
        // The device's own best must be readable to be compared.
        MergeCase{"own_best_not_digits", "15|01:00:00", "twelve", "01:00:00", true, Action::Unreadable},
        MergeCase{"own_time_missing", "12|01:00:00", "12", "", true, Action::Unreadable},
        MergeCase{"own_time_not_digits", "12|01:00:00", "12", "01:0a:00", true, Action::Unreadable}),
    caseName);

}  // namespace
}  // namespace tolvane
