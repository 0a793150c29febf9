#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/world/GameServicesClient.hpp"
#include "services/CloudDatabase.hpp"
#include "services/ReplyQueue.hpp"
#include "services/ServicesClientBase.hpp"
#include "services/ServicesOverlay.hpp"

namespace tolvane {

// Game services kept on this computer, in a cloud database that several data folders
// (devices) can share, so a best reached on one reaches the others through the cloud
// save. A request's work is done when it is made; its reply comes a frame later (or as
// the faults set for tests say), from pump(), on the game's thread.
class LocalGameServices : public ServicesClientBase {
public:
    struct Options {
        std::string cloudPath;                  // the cloud database; created 0600 when missing
        std::string playerId;                   // who signs in
        std::string playerName;                 // shown on the screens and stored by the game
        std::vector<std::string> achievements;  // listed on the achievements screen
        std::vector<std::string> leaderboards;  // the first is shown on the leaderboards screen
        // The recording of a run that ended on a score, kept with a best; empty: none.
        std::function<std::string(std::int64_t score)> runOf;
        // Seconds since 1970, UTC; empty: the system's clock. Tests set the day with it.
        std::function<std::int64_t()> clock;
        // The day's challenge every request for it is answered with, whatever the day:
        // the one a recorded game started on. Empty: the clock's day's.
        std::optional<tv::GameServicesClient::DailyChallenge> challenge;
        // How the player hears of trouble with the cloud's file; the terminal when none.
        std::function<void(const std::string&)> tell;
        // A missing cloud file is made at its first use, not at the start.
        bool makeCloudLater = false;
    };
    // The player of this program: the system user, by id and name.
    static std::string systemUserName();

    explicit LocalGameServices(Options options);
    LocalGameServices(const LocalGameServices&) = delete;
    LocalGameServices& operator=(const LocalGameServices&) = delete;

    bool cloudOpen() const { return cloud_.isOpen(); }
    // Nothing can be kept at the cloud's path: the program should stop and say so.
    bool cloudUnusable() const { return cloud_.unusable(); }
    // What the player was last told about the cloud file (also on the terminal); empty
    // when nothing went wrong.
    const std::string& problem() const { return cloud_.problem(); }
    // Where a damaged cloud file was kept, if one was.
    const std::string& keptAs() const { return cloud_.keptAs(); }
    static constexpr int kOlderVersionsKept = CloudDatabase::kOlderVersionsKept;

    void configure(const Configuration& c) override { config_ = c; }
    void setDebugLogging(bool on) override { debugLogging_ = on; }

    void signIn(SignInReply reply) override;
    std::string playerId() const override { return whileSignedIn(options_.playerId); }
    std::string displayName() const override { return whileSignedIn(options_.playerName); }

    void reportScore(std::int64_t score, std::string_view leaderboard, StatusReply reply) override;
    void loadPlayerScore(std::string_view leaderboard, ScoreReply reply) override;
    void loadDailyChallenge(DailyReply reply) override;
    void loadPlayerStanding(std::string_view leaderboard, StandingReply reply) override;
    void loadRecording(std::string_view leaderboard, std::int64_t rank, RecordingReply reply) override;
    void unlockAchievement(std::string_view achievement, StatusReply reply) override;
    std::int64_t now() const;
    void showLeaderboards() override;
    void showLeaderboard(std::string_view leaderboard) override;
    void showAchievements() override;

    void openSave(std::string_view name, DataSource source, ConflictPolicy policy, OpenReply reply) override;
    void readSave(const SaveHandle& save, ReadReply reply) override;
    void commitSave(const SaveHandle& save, std::string_view description, std::vector<std::uint8_t> data,
                    CommitReply reply) override;

    void pump() override { replies_.pump(); }
    std::size_t awaitedReplies() const override { return replies_.size(); }

    // Faults for tests: what happens to the next requests of one kind.
    using Request = ReplyQueue::Request;
    using Fault = ReplyQueue::Fault;
    void inject(Request request, Fault fault, int frames = 0) { replies_.inject(request, fault, frames); }
    // Back to a service that answers every request once, in order, on the next pump.
    void clearFaults() { replies_.clearFaults(); }
    // Replies due on the same pump arrive newest first.
    void setReverseOrder(bool on) { replies_.setReverseOrder(on); }
    std::size_t pendingReplies() const { return replies_.size(); }

    // What the cloud holds, for the screens and for tests.
    using Row = CloudDatabase::Row;
    std::vector<Row> leaderboard(std::string_view board, int limit, std::int64_t skip = 0) const {
        return cloud_.leaderboard(board, limit, skip);
    }
    std::vector<Row> around(std::string_view board, int count) const {
        return cloud_.around(board, options_.playerId, count);
    }
    std::optional<CloudDatabase::Run> runAt(std::string_view board, std::int64_t rank) const {
        return cloud_.runAt(board, rank);
    }
    // Unlock time in seconds since the epoch, or 0 while locked.
    std::int64_t unlockedAt(std::string_view achievement) const {
        return cloud_.unlockedAt(achievement, options_.playerId);
    }
    std::vector<std::uint8_t> latestSave(std::string_view name, std::string* description = nullptr) const {
        return cloud_.latestSave(options_.playerId, name, description);
    }
    // The version the last commit of this launch made (0: none yet), known without a
    // look at the file, so a check after every frame never waits on the cloud's lock.
    std::int64_t lastSavedVersion() const { return lastSaved_; }
    int saveVersions(std::string_view name) const {
        return static_cast<int>(cloud_.newestVersion(options_.playerId, name).value_or(0));
    }
    static std::string titleOf(std::string_view id) { return ServicesOverlay::titleOf(id); }

private:
    struct Snapshot {
        std::string player, name;
        std::int64_t version = 0;  // 0: nothing saved yet
    };
    // The open save a handle names, when it is this player's.
    Snapshot* snapshotOf(std::uint64_t handle);

    Options options_;
    CloudDatabase cloud_;
    Configuration config_;
    bool debugLogging_ = false;
    ReplyQueue replies_;
    std::map<std::uint64_t, Snapshot> snapshots_;
    std::uint64_t nextHandle_ = 1;
    std::int64_t lastSaved_ = 0;
    std::set<std::string, std::less<>> unlocked_;  // written to the cloud by this program
};

}  // namespace tolvane
