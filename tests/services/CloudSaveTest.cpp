#include <gtest/gtest.h>

#include <optional>

#include "core/Catalog.hpp"
#include "services/CloudFile.hpp"
#include "services/PlayServicesManager.hpp"
#include "support/Harness.hpp"

namespace tolvane {
namespace {

using testing_support::CloudFile;
using testing_support::Harness;
using Request = LocalGameServices::Request;
using Fault = LocalGameServices::Fault;

std::string asText(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Puts a record into a player's cloud save, as another device would.
void seedCloud(const CloudFile& cloud, const std::string& player, const std::string& record) {
    // A second client on the same cloud file, separate from the engine's. Its replies arrive only
    // in pump(), so each request is pumped before the next one builds on it: the sign-in before
    // the open, and the open before the commit, which needs the handle.
    LocalGameServices other(cloud.options(player, player));
    other.initialize();
    other.activate();
    other.signIn({});
    other.pump();
    // Filled by the reply below; until that pump it is an empty handle.
    tv::GameServicesClient::SaveHandle handle;
    other.openSave("Best", tv::GameServicesClient::DataSource::ReadCacheOrNetwork,
                   tv::GameServicesClient::ConflictPolicy::UseMostRecentlySaved,
                   [&](tv::GameServicesClient::Status, tv::GameServicesClient::SaveHandle h) { handle = h; });
    other.pump();
    other.commitSave(handle, "seed", std::vector<std::uint8_t>(record.begin(), record.end()), {});
    other.pump();
}

class CloudSave : public testing::Test {
protected:
    // attach() uses both the cloud and the engine, so those two members must stay declared before
    // the client reference.
    CloudSave() : client(cloud.attach(h.engine)) {}

    PlayServicesManager& startManager() {
        auto& m = h.engine.world().create(names::PlayServicesManager).add<PlayServicesManager>();
        // Gives the new manager a frame to start before a test asks it to sign in.
        h.frames(1);
        return m;
    }
    void storeBest(const char* best, const char* time) {
        h.engine.store().setString(keys::Best, best);
        h.engine.store().setString(keys::BestTime, time);
    }
    std::string cloudRecord() const { return asText(client.latestSave("Best")); }
    // The marker tells a key that was never written from one that holds an empty string.
    std::string stored(const char* key) { return h.engine.store().getString(key, "<unset>"); }

    CloudFile cloud;
    Harness h;
    LocalGameServices& client;
};

struct MergeFlow {
    const char* name;
    const char* cloudRecord;  // null: the save holds nothing yet
    const char* currentUser;  // null: none stored
    const char* expectBest;
    const char* expectTime;
    int expectFirstTime;
    const char* expectCloud;
    const char* expectUser;
    // Listed and reported by its name, not its bytes.
    friend void PrintTo(const MergeFlow& c, std::ostream* os) { *os << c.name; }
};

// Joins the shared fixture with a parameter, so the table's cases run on the same cloud, harness
// and helpers.
class MergeThroughGame : public CloudSave, public testing::WithParamInterface<MergeFlow> {};

TEST_P(MergeThroughGame, StoresAndWritesAsDecided) {
    const MergeFlow& f = GetParam();
    // A null record leaves the cloud without a save, which is a different case from a record that
    // is damaged.
    if (f.cloudRecord) seedCloud(cloud, "ana", f.cloudRecord);
    storeBest("12", "01:00:00");
    // Set to 1 so that the one flow that clears it, taking over a better record, can be seen.
    h.engine.store().setInt(keys::FirstTime, 1);
    if (f.currentUser) h.engine.store().setString(keys::CurrentUser, f.currentUser);

    PlayServicesManager& m = startManager();
    m.SignIn();
    // Sign-in, open, read and a possible commit answer one after another, so the frames must cover
    // the whole chain.
    h.frames(10);

    EXPECT_EQ(stored(keys::Best), f.expectBest);
    EXPECT_EQ(stored(keys::BestTime), f.expectTime);
    EXPECT_EQ(h.engine.store().getInt(keys::FirstTime), f.expectFirstTime);
    EXPECT_EQ(cloudRecord(), f.expectCloud);
    EXPECT_EQ(stored(keys::CurrentUser), f.expectUser);
    if (std::string(f.expectUser) == "ana") {
        EXPECT_EQ(stored(keys::Username), "Ana");
    }
    // The text is kept as it was read, even when the merge then refuses it.
    EXPECT_EQ(m.restoredData, f.cloudRecord ? f.cloudRecord : "");
}

INSTANTIATE_TEST_SUITE_P(
    Flows, MergeThroughGame,
    testing::Values(
        MergeFlow{"better_record_taken_over", "15|02:00:00", nullptr, "15", "02:00:00", 0, "15|02:00:00", "ana"},
        MergeFlow{"worse_record_written_back", "10|00:30:00", nullptr, "12", "01:00:00", 1, "12|01:00:00", "ana"},
        MergeFlow{"equal_record_written_back", "12|01:00:00", "ana", "12", "01:00:00", 1, "12|01:00:00", "ana"},
        MergeFlow{"other_players_best_replaced", "3|00:10:00", "bob", "3", "00:10:00", 1, "3|00:10:00", "ana"},
        // An empty stored player is no player: an older build stored one after a sign-out.
        MergeFlow{"empty_stored_player_is_none", "10|00:30:00", "", "12", "01:00:00", 1, "12|01:00:00", "ana"},
        // An unreadable record of this player's is replaced by the device's readable best.
        MergeFlow{"damaged_record_replaced_by_device_best", "x7|01:00:00", nullptr, "12", "01:00:00", 1, "12|01:00:00",
                  "<unset>"},
        MergeFlow{"record_without_bar_replaced_by_device_best", "12345", "", "12", "01:00:00", 1, "12|01:00:00", ""},
        MergeFlow{"record_of_control_bytes_replaced_by_device_best", "\x01\x02", nullptr, "12", "01:00:00", 1,
                  "12|01:00:00", "<unset>"},
        MergeFlow{"foreign_damaged_record_changes_nothing", "15|later", "bob", "12", "01:00:00", 1, "15|later", "bob"},
        // A save that holds nothing yet gets the device's best when it is this player's.
        MergeFlow{"empty_save_gets_own_best", nullptr, nullptr, "12", "01:00:00", 1, "12|01:00:00", "<unset>"},
        MergeFlow{"empty_save_keeps_other_players_best_off", nullptr, "bob", "12", "01:00:00", 1, "", "bob"}),
    [](const testing::TestParamInfo<MergeFlow>& i) { return std::string(i.param.name); });

// The unreadable record's bytes go to the log, once: the next reading finds the
// device's best and says nothing.
TEST_F(CloudSave, AnUnreadableRecordIsToldOnceWithItsBytes) {
    seedCloud(cloud, "ana", "12345");
    storeBest("46", "01:02:03");
    PlayServicesManager& m = startManager();
    m.SignIn();
    h.frames(10);
    m.Load();
    h.frames(10);
    EXPECT_EQ(cloudRecord(), "46|01:02:03");
    int told = 0;
    for (const std::string& line : h.engine.log().recent()) told += line.find("(\"12345\")") != std::string::npos;
    EXPECT_EQ(told, 1);
}

TEST_F(CloudSave, CommitCarriesDescriptionAndFailedReadLeavesSettings) {
    // The cloud is empty here, so the sign-in writes this best as the first version.
    storeBest("12", "01:00:00");
    PlayServicesManager& m = startManager();
    m.SignIn();
    h.frames(10);
    std::string description;
    EXPECT_EQ(asText(client.latestSave("Best", &description)), "12|01:00:00");
    // rfind with position 0 matches only at the start. The prefix has 9 characters, so a longer
    // description has something after it.
    EXPECT_EQ(description.rfind("Saved at ", 0), 0u) << description;
    EXPECT_GT(description.size(), 9u);

    // The device is now ahead of the cloud. If the failed read were treated as an empty save or as
    // a record, 15 would reach the cloud or be lost.
    storeBest("15", "02:00:00");
    client.inject(Request::Read, Fault::Fail);
    m.Load();
    h.frames(5);
    // The error text takes the place of the record, and the merge must not touch store or cloud
    // because of it.
    EXPECT_EQ(m.restoredData, PlayServicesManager::kReadError);
    EXPECT_EQ(stored(keys::Best), "15");
    EXPECT_EQ(stored(keys::CurrentUser), "<unset>");
    EXPECT_EQ(cloudRecord(), "12|01:00:00");
}

struct InjectedFault {
    const char* name;
    Request request;
    Fault fault;
    // Used by the late faults as their delay; the others pass 0.
    int frames;
    // Listed and reported by its name, not its bytes.
    friend void PrintTo(const InjectedFault& c, std::ostream* os) { *os << c.name; }
};

class FaultySave : public CloudSave, public testing::WithParamInterface<InjectedFault> {};

// Device best 20 against a cloud record of 10: whatever goes wrong on the way, the
// game goes on, the device keeps its best and the next attempt gets it to the cloud.
TEST_P(FaultySave, NothingIsLost) {
    const InjectedFault& f = GetParam();
    seedCloud(cloud, "ana", "10|00:30:00");
    storeBest("20", "01:00:00");
    // Set before the manager starts, so that the first request of that kind meets the fault.
    client.inject(f.request, f.fault, f.frames);
    PlayServicesManager& m = startManager();
    m.SignIn();
    // Longer than the 12 frames of the late faults, so a delayed answer has arrived before the
    // second attempt begins.
    h.frames(30);
    // Whether the first sign-in took depends on the fault. If it did, loading again is enough; if
    // not, a new sign-in starts the reading itself.
    if (m.IsAuthenticated())
        m.Load();
    else
        m.SignIn();
    h.frames(30);
    // 20 beats 10, so the device's best must be in the cloud after the second attempt at the
    // latest. A request that got no answer must therefore not block the next one.
    EXPECT_EQ(cloudRecord(), "20|01:00:00");
    EXPECT_EQ(stored(keys::Best), "20");
    EXPECT_EQ(stored(keys::BestTime), "01:00:00");
    // Nothing may be left on its way, or a late answer could still change the result after these
    // checks.
    EXPECT_EQ(client.pendingReplies(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultySave,
                         testing::Values(InjectedFault{"signin_fails", Request::SignIn, Fault::Fail, 0},
                                         InjectedFault{"signin_never_answers", Request::SignIn, Fault::Never, 0},
                                         InjectedFault{"signin_answers_twice", Request::SignIn, Fault::Twice, 0},
                                         InjectedFault{"signin_late", Request::SignIn, Fault::Late, 12},
                                         InjectedFault{"open_fails", Request::Open, Fault::Fail, 0},
                                         InjectedFault{"open_never_answers", Request::Open, Fault::Never, 0},
                                         InjectedFault{"open_answers_twice", Request::Open, Fault::Twice, 0},
                                         InjectedFault{"open_late", Request::Open, Fault::Late, 12},
                                         InjectedFault{"read_fails", Request::Read, Fault::Fail, 0},
                                         InjectedFault{"read_never_answers", Request::Read, Fault::Never, 0},
                                         InjectedFault{"read_answers_twice", Request::Read, Fault::Twice, 0},
                                         InjectedFault{"commit_fails", Request::Commit, Fault::Fail, 0},
                                         InjectedFault{"commit_never_answers", Request::Commit, Fault::Never, 0},
                                         InjectedFault{"commit_answers_twice", Request::Commit, Fault::Twice, 0}),
                         [](const testing::TestParamInfo<InjectedFault>& i) { return std::string(i.param.name); });

TEST_F(CloudSave, RepliesOutOfOrderStillMerge) {
    seedCloud(cloud, "ana", "10|00:30:00");
    storeBest("20", "01:00:00");
    // Replies waiting together are now delivered last one first, which puts the answer to Load()
    // ahead of the sign-in's.
    client.setReverseOrder(true);
    PlayServicesManager& m = startManager();
    m.SignIn();
    m.Load();  // answered before the sign-in: refused, being signed out then
    h.frames(10);
    EXPECT_EQ(cloudRecord(), "20|01:00:00");
}

// The player signs out while the sign-in's reading is on its way: the record comes
// back for nobody, and must not tie the device's best to nobody, or the next sign-in
// would replace it with the cloud's lower record as another player's.
TEST_F(CloudSave, ReadingAnsweredAfterSignOutKeepsTheDevicesBest) {
    seedCloud(cloud, "ana", "10|00:30:00");
    storeBest("20", "01:00:00");
    client.inject(Request::Read, Fault::Late, 10);
    PlayServicesManager& m = startManager();
    m.SignIn();
    // Enough for the sign-in and the open to be answered, but not for the reading, which is 10
    // frames late.
    h.frames(4);
    ASSERT_EQ(client.pendingReplies(), 1u) << "the reading should still be on its way";
    client.signOut();
    // Past the delay, so the reading arrives while nobody is signed in. Its text is kept in
    // restoredData but not merged.
    h.frames(15);
    EXPECT_EQ(m.restoredData, "10|00:30:00");
    EXPECT_EQ(stored(keys::Best), "20");
    EXPECT_EQ(stored(keys::CurrentUser), "<unset>");
    EXPECT_EQ(stored(keys::Username), "<unset>");

    // With no current user stored, the device's best still counts as this player's, so 20 wins
    // over 10 and goes to the cloud.
    m.SignIn();
    h.frames(10);
    EXPECT_EQ(stored(keys::Best), "20");
    EXPECT_EQ(stored(keys::BestTime), "01:00:00");
    EXPECT_EQ(stored(keys::CurrentUser), "ana");
    EXPECT_EQ(cloudRecord(), "20|01:00:00");
}

// One mode flag serves every pending open: the later request decides for both.
TEST_F(CloudSave, OverlappingOpensFollowTheFlagAtReplyTime) {
    seedCloud(cloud, "ana", "10|00:30:00");
    storeBest("20", "01:00:00");
    PlayServicesManager& m = startManager();
    m.SignIn();
    h.frames(10);
    // Later counts are measured from here, after the seeded record and the first write-back.
    const int versions = client.saveVersions("Best");  // the write-back of the sign-in's reading

    // true asks for a write and false for a read. Both replies arrive after the second call has
    // set the flag, so the first open writes as well.
    m.OpenSave(false);
    m.OpenSave(true);
    h.frames(2);
    EXPECT_EQ(client.saveVersions("Best"), versions + 2) << "both opens wrote";
    seedCloud(cloud, "ana", "10|00:30:00");
    // Cleared so that the text checked below can come only from the new reading.
    m.restoredData.clear();

    m.OpenSave(true);
    m.OpenSave(false);
    h.frames(2);
    EXPECT_EQ(m.restoredData, "10|00:30:00");
    // Two writes and the seeding make 3. The reads have delivered their text, but their merges
    // have not yet been committed.
    EXPECT_EQ(client.saveVersions("Best"), versions + 3) << "both opens read, nothing written yet";
    h.frames(3);
    // Both readings found 10 against the device's 20, so each adds one version: 3 becomes 5.
    EXPECT_EQ(client.saveVersions("Best"), versions + 5) << "each reading wrote back";
}

// Two devices, each with its own settings, share one cloud: the best set on the
// first reaches the second when the player signs in there.
TEST(CloudSaveDevices, BestTravelsThroughTheCloud) {
    CloudFile cloud;
    Harness first, second;
    // Both take the default player, so the two devices belong to the same person.
    cloud.attach(first.engine);
    cloud.attach(second.engine);
    first.engine.store().setString(keys::Best, "30");
    first.engine.store().setString(keys::BestTime, "02:00:00");
    second.engine.store().setInt(keys::FirstTime, 1);

    // The order matters: the first device finishes its upload within its ten frames before the
    // second one signs in and reads.
    for (Harness* device : {&first, &second}) {
        auto& m = device->engine.world().create(names::PlayServicesManager).add<PlayServicesManager>();
        device->frames(1);
        m.SignIn();
        device->frames(10);
    }
    // The second device has no best of its own, so the 30 is taken over, which also clears its
    // first-time flag and stores the player.
    EXPECT_EQ(second.engine.store().getString(keys::Best), "30");
    EXPECT_EQ(second.engine.store().getString(keys::BestTime), "02:00:00");
    EXPECT_EQ(second.engine.store().getInt(keys::FirstTime, 1), 0);
    EXPECT_EQ(second.engine.store().getString(keys::CurrentUser), "ana");
}

}  // namespace
}  // namespace tolvane
