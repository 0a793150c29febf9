#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/DatabaseFile.hpp"
#include "platform/GameServicesClient.hpp"
#include "services/ServicesOverlay.hpp"

struct sqlite3;
struct sqlite3_value;

namespace tolvane {

// Game services kept on this computer. The "cloud" is a SQLite database of its own,
// apart from any device's settings, so several data folders (devices) can share one
// and a best reached on one reaches the others through the cloud save. It holds the
// players, the leaderboard scores, the unlocked achievements with their times and the
// saved games with every version. A request's work is done when it is made; its reply
// comes a frame later (or as the fault settings say), from pump(), on the game's thread.
class LocalGameServices : public tv::GameServicesClient {
public:
    struct Options {
        std::string cloudPath;                  // the cloud database; created 0600 when missing
        std::string playerId;                   // who signs in
        std::string playerName;                 // shown on the screens and stored by the game
        std::vector<std::string> achievements;  // listed on the achievements screen
        std::vector<std::string> leaderboards;  // the first is shown on the leaderboards screen
    };
    // The player of this program: the system user, by id and name.
    static std::string systemUserName();

    explicit LocalGameServices(Options options);
    ~LocalGameServices() override;
    LocalGameServices(const LocalGameServices&) = delete;
    LocalGameServices& operator=(const LocalGameServices&) = delete;

    bool cloudOpen() const { return db() != nullptr; }
    // Nothing can be kept at the cloud's path (a folder in its place, a link, a name
    // SQLite refuses): the program should stop and say so.
    bool cloudUnusable() const { return file_.state() == tv::DatabaseFile::State::Unusable; }
    // What the player was last told about the cloud file (also on the terminal); empty
    // when nothing went wrong.
    const std::string& problem() const { return file_.problem(); }
    // Where a damaged cloud file was kept, if one was.
    const std::string& keptAs() const { return keptAs_; }
    // Versions of a save kept besides the newest: a short history, not every commit.
    static constexpr int kOlderVersionsKept = 4;

    void configure(const Configuration& c) override { config_ = c; }
    void setDebugLogging(bool on) override { debugLogging_ = on; }
    void initialize() override { initialized_ = true; }
    void activate() override { active_ = initialized_; }

    void signIn(SignInReply reply) override;
    bool isSignedIn() const override { return signedIn_; }
    std::string playerId() const override { return signedIn_ ? options_.playerId : std::string(); }
    std::string displayName() const override { return signedIn_ ? options_.playerName : std::string(); }
    void signOut() override { signedIn_ = false; }

    void reportScore(std::int64_t score, std::string_view leaderboard, StatusReply reply) override;
    void loadPlayerScore(std::string_view leaderboard, ScoreReply reply) override;
    void unlockAchievement(std::string_view achievement, StatusReply reply) override;
    void showLeaderboards() override;
    void showAchievements() override;

    void openSave(std::string_view name, DataSource source, ConflictPolicy policy, OpenReply reply) override;
    void readSave(const SaveHandle& save, ReadReply reply) override;
    void commitSave(const SaveHandle& save, std::string_view description, std::vector<std::uint8_t> data,
                    CommitReply reply) override;

    void pump() override;
    bool overlayOpen() const override { return overlay_.open(); }
    void handleOverlayInput(tv::Input& input) override { overlay_.handleInput(input); }
    void closeOverlay() override { overlay_.close(); }
    void drawOverlay(tv::Renderer& r, int screenW, int screenH) override { overlay_.draw(r, screenW, screenH); }

    // Faults for tests: what happens to the next requests of one kind.
    enum class Request { SignIn, Open, Read, Commit, Report, Unlock, LoadScore };
    enum class Fault {
        Fail,   // answered, unsuccessfully, with nothing done
        Late,   // answered `frames` pumps later instead of on the next
        Twice,  // carried out once, answered two times
        Never,  // lost: nothing done, no answer
    };
    void inject(Request request, Fault fault, int frames = 0);
    // Back to a service that answers every request once, in order, on the next pump.
    void clearFaults() {
        faults_.clear();
        reverse_ = false;
    }
    // Replies due on the same pump arrive newest first.
    void setReverseOrder(bool on) { reverse_ = on; }
    std::size_t pendingReplies() const { return queue_.size(); }

    // What the cloud holds, for the screens and for tests.
    struct Row {
        std::string playerId, name;
        std::int64_t score = 0;
    };
    std::vector<Row> leaderboard(std::string_view board, int limit) const;
    // Unlock time in seconds since the epoch, or 0 while locked.
    std::int64_t unlockedAt(std::string_view achievement) const;
    std::vector<std::uint8_t> latestSave(std::string_view name, std::string* description = nullptr) const;
    int saveVersions(std::string_view name) const;
    static std::string titleOf(std::string_view id) { return ServicesOverlay::titleOf(id); }

private:
    struct Pending {
        std::uint64_t due;
        std::uint64_t order;
        std::function<void()> deliver;
    };
    struct Snapshot {
        std::string player, name;
        std::int64_t version = 0;  // 0: nothing saved yet
    };

    // Runs work (false: it failed) and answer(ok) when the reply falls due, as the
    // next injected fault for the request says.
    void schedule(Request request, std::function<bool()> work, std::function<void(bool ok)> answer);
    bool ensurePlayer();
    sqlite3* db() const { return file_.db(); }
    // Attaches the cloud file (again), carrying every row that could be read into a
    // fresh file when the old one was damaged.
    void attachCloud();
    // Checks that the tables are ours and keeps every row that can be read, for a
    // damaged file's successor.
    int readCloud(sqlite3* db);
    void dropSalvage();
    // A file in trouble is attached again before each write.
    bool writable();
    bool exec(const char* sql);

    Options options_;
    tv::DatabaseFile file_;
    // The rows of each table that could be read at the last attach, in table order.
    using Rows = std::vector<std::vector<sqlite3_value*>>;
    std::vector<Rows> salvaged_;
    std::string keptAs_;
    Configuration config_;
    bool debugLogging_ = false, initialized_ = false, active_ = false, signedIn_ = false;

    std::vector<Pending> queue_;
    std::uint64_t frame_ = 0, order_ = 0;
    std::multimap<Request, std::pair<Fault, int>> faults_;
    bool reverse_ = false;

    std::map<std::uint64_t, Snapshot> snapshots_;
    std::uint64_t nextHandle_ = 1;

    ServicesOverlay overlay_;
};

}  // namespace tolvane
