#include "services/LocalGameServices.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "services/BoardPeriod.hpp"
#include "services/DailyChallenge.hpp"

namespace tolvane {

using Status = tv::GameServicesClient::Status;

namespace {

// Open handles kept for reads and commits; an older one has expired, as a real
// service's would, so a long session's handles do not pile up.
constexpr std::size_t kOpenHandles = 64;

}  // namespace

// USER wins when it is set and not empty, then the password entry of the real user id, then a
// fixed name, so the result is never empty.
std::string LocalGameServices::systemUserName() {
    if (const char* u = std::getenv("USER"); u && *u) return u;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    return "player";
}

LocalGameServices::LocalGameServices(Options options)
    : options_(std::move(options)), cloud_(options_.cloudPath, options_.tell, options_.makeCloudLater) {}

// Null when the handle is unknown, has expired or was opened by another player; callers fail the
// request the same way for each. The pointer leads into the map itself, so a commit can change the
// version in place.
LocalGameServices::Snapshot* LocalGameServices::snapshotOf(std::uint64_t handle) {
    auto it = snapshots_.find(handle);
    return it == snapshots_.end() || it->second.player != options_.playerId ? nullptr : &it->second;
}

void LocalGameServices::signIn(SignInReply reply) {
    replies_.schedule(
        Request::SignIn,
        [this] {
            // The order matters: enrol comes last, so nobody is enrolled while the client is
            // inactive, the database is closed or the id is empty.
            return active() && cloud_.isOpen() && !options_.playerId.empty() &&
                   cloud_.enrol(options_.playerId, options_.playerName);
        },
        // The player counts as signed in once the reply says so, not before.
        [this, reply = std::move(reply)](bool ok) {
            if (ok) markSignedIn();
            if (reply) reply(ok);
        });
}

std::int64_t LocalGameServices::now() const {
    return options_.clock ? options_.clock() : static_cast<std::int64_t>(std::time(nullptr));
}

void LocalGameServices::reportScore(std::int64_t score, std::string_view leaderboard, StatusReply reply) {
    replies_.schedule(
        Request::Report,
        [this, score, board = std::string(leaderboard)] {
            if (!isSignedIn()) return false;
            const std::string run = options_.runOf ? options_.runOf(score) : std::string();
            std::vector<std::string> boards{board};
            // A run of the day's challenge is a scored run as any other: it counts on
            // the best scores too, as a server counts it; and every best-scores report
            // counts on today's and this week's boards beside all time's.
            if (!options_.leaderboards.empty()) {
                const std::string& best = options_.leaderboards.front();
                if (tolvane::DailyChallenge::isChallengeBoard(board)) boards.push_back(best);
                if (boards.back() == best)
                    for (const BoardPeriod::Period p : {BoardPeriod::Period::Day, BoardPeriod::Period::Week})
                        boards.push_back(BoardPeriod::boardOf(best, p, now()));
            }
            return cloud_.reportScore(boards, options_.playerId, score, run);
        },
        std::move(reply));
}

void LocalGameServices::loadPlayerScore(std::string_view leaderboard, ScoreReply reply) {
    // Shared because this method has returned by the time the reply runs. A failed request hands
    // over nullopt, whatever the work left here.
    auto entry = std::make_shared<std::optional<std::int64_t>>();
    replies_.schedule(
        Request::LoadScore,
        [this, entry, board = std::string(leaderboard)] {
            return isSignedIn() && cloud_.playerScore(board, options_.playerId, *entry);
        },
        [reply = std::move(reply), entry](bool ok) {
            if (reply) reply(ok, ok ? *entry : std::nullopt);
        });
}

void LocalGameServices::loadDailyChallenge(DailyReply reply) {
    // The date alone: every player of this cloud, and of every other, gets the day's seed.
    tv::GameServicesClient::DailyChallenge challenge = tolvane::DailyChallenge::localAt(now());
    if (options_.challenge) {
        // A held challenge's time left is the clock's while its day lasts; then none.
        const std::int64_t left = challenge.day == options_.challenge->day ? challenge.secondsLeft : 0;
        challenge = *options_.challenge;
        challenge.secondsLeft = left;
    }
    replies_.post([reply = std::move(reply), challenge = std::move(challenge)] {
        if (reply) reply(true, challenge);
    });
}

void LocalGameServices::loadPlayerStanding(std::string_view leaderboard, StandingReply reply) {
    auto standing = std::make_shared<std::optional<Standing>>();
    replies_.schedule(
        Request::LoadScore,
        [this, standing, board = std::string(leaderboard)] {
            if (!isSignedIn() || !cloud_.isOpen()) return false;
            if (const auto s = cloud_.standing(board, options_.playerId))
                *standing = Standing{s->rank, s->score, cloud_.attempts(board, options_.playerId)};
            return true;
        },
        [reply = std::move(reply), standing](bool ok) {
            if (reply) reply(ok, ok ? *standing : std::nullopt);
        });
}

void LocalGameServices::loadRecording(std::string_view leaderboard, std::int64_t rank, RecordingReply reply) {
    auto run = std::make_shared<RecordedRun>();
    replies_.schedule(
        Request::LoadScore,
        [this, run, rank, board = std::string(leaderboard)] {
            if (!isSignedIn()) return false;
            const auto r = cloud_.runAt(board, rank);
            if (!r || r->recording.empty()) return false;
            *run = RecordedRun{rank, r->score, r->name, r->recording};
            return true;
        },
        [reply = std::move(reply), run](bool ok) {
            if (reply) reply(ok, ok ? *run : RecordedRun{});
        });
}

void LocalGameServices::unlockAchievement(std::string_view achievement, StatusReply reply) {
    replies_.schedule(
        Request::Unlock,
        [this, achievement] {
            if (!isSignedIn()) return false;
            // The game asks every frame while a rule holds: one write per achievement,
            // not a transaction (and its file locks) every frame.
            if (unlocked_.find(achievement) != unlocked_.end()) return true;
            if (!cloud_.unlock(achievement, options_.playerId)) return false;
            unlocked_.emplace(achievement);
            return true;
        },
        std::move(reply));
}

void LocalGameServices::openSave(std::string_view name, DataSource, ConflictPolicy, OpenReply reply) {
    // Every commit is a new version and an open always takes the newest, which is
    // what keeping the most recently saved version means for a conflict.
    auto handle = std::make_shared<SaveHandle>();
    replies_.schedule(
        Request::Open,
        [this, handle, name = std::string(name)] {
            if (!isSignedIn()) return false;
            const std::optional<std::int64_t> version = cloud_.newestVersion(options_.playerId, name);
            if (!version) return false;
            // Ids only grow and the map is sorted by them, so begin() is the oldest handle. The
            // 65th open makes 65 entries, and handle 1 is erased; a read or commit with it then
            // fails.
            const std::uint64_t id = nextHandle_++;
            snapshots_[id] = Snapshot{options_.playerId, name, *version};
            if (snapshots_.size() > kOpenHandles) snapshots_.erase(snapshots_.begin());
            *handle = SaveHandle{name, id};
            return true;
        },
        [reply = std::move(reply), handle](bool ok) {
            if (reply) reply(ok ? Status::Success : Status::Failure, ok ? *handle : SaveHandle{});
        });
}

void LocalGameServices::readSave(const SaveHandle& save, ReadReply reply) {
    auto data = std::make_shared<std::vector<std::uint8_t>>();
    replies_.schedule(
        Request::Read,
        [this, data, id = save.id] {
            const Snapshot* snap = isSignedIn() ? snapshotOf(id) : nullptr;
            if (!snap) return false;
            if (snap->version == 0) return true;  // nothing saved yet: no bytes
            // Reads the version noted in the snapshot, not whichever is newest by now.
            return cloud_.readVersion(snap->player, snap->name, snap->version, *data);
        },
        [reply = std::move(reply), data](bool ok) {
            if (reply) reply(ok ? Status::Success : Status::Failure, ok ? *data : std::vector<std::uint8_t>());
        });
}

void LocalGameServices::commitSave(const SaveHandle& save, std::string_view description, std::vector<std::uint8_t> data,
                                   CommitReply reply) {
    replies_.schedule(
        Request::Commit,
        [this, id = save.id, description = std::string(description), data = std::move(data)] {
            Snapshot* snap = isSignedIn() ? snapshotOf(id) : nullptr;
            if (!snap || !cloud_.commit(snap->player, snap->name, description, data, &snap->version)) return false;
            lastSaved_ = snap->version;
            return true;
        },
        [reply = std::move(reply), save](bool ok) {
            if (reply) reply(ok ? Status::Success : Status::Failure, save);
        });
}

void LocalGameServices::showLeaderboards() {
    if (!options_.leaderboards.empty()) showLeaderboard(options_.leaderboards.front());
}

void LocalGameServices::showLeaderboard(std::string_view boardName) {
    if (!active() || !isSignedIn()) return;
    // The best scores have boards of the week and the day beside all time's.
    const bool periods = !options_.leaderboards.empty() && boardName == options_.leaderboards.front();
    const std::string board =
        periods ? BoardPeriod::boardOf(boardName, overlay().period(), now()) : std::string(boardName);
    auto entries = [](const std::vector<Row>& rows) {
        std::vector<ServicesOverlay::Entry> out;
        for (const Row& r : rows) out.push_back({r.rank, r.playerId, r.name, r.score});
        return out;
    };
    std::optional<ServicesOverlay::Entry> own;
    if (const auto s = cloud_.standing(board, options_.playerId))
        own = ServicesOverlay::Entry{s->rank, options_.playerId, options_.playerName, s->score};
    overlay().showLeaderboard(board, entries(leaderboard(board, ServicesOverlay::kTopRows)), options_.playerId, own,
                              entries(cloud_.around(board, options_.playerId, ServicesOverlay::kAroundRows)), periods);
}

void LocalGameServices::showAchievements() {
    if (!active() || !isSignedIn()) return;
    overlay().showAchievements(options_.achievements, [this](std::string_view id) { return unlockedAt(id); });
}

}  // namespace tolvane
