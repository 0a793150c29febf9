#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

class Input;
class Renderer;

// The phone platform's game services, as the game sees them. Every reply arrives
// later, on the game's thread, when the engine pumps the client in its frame.
class GameServicesClient {
public:
    enum class Status { Success, Failure, Timeout, NotAuthorized, Conflict };
    enum class DataSource { ReadCacheOrNetwork, ReadNetworkOnly };
    enum class ConflictPolicy { UseMostRecentlySaved, UseLongestPlaytime, Manual };
    struct Configuration {
        bool savedGames = false;
    };
    // An opened save; only the client knows what the id means.
    struct SaveHandle {
        std::string name;
        std::uint64_t id = 0;
        bool valid() const { return id != 0; }
    };

    using SignInReply = std::function<void(bool success)>;
    using StatusReply = std::function<void(bool success)>;
    using OpenReply = std::function<void(Status, SaveHandle)>;
    using ReadReply = std::function<void(Status, std::vector<std::uint8_t>)>;
    using CommitReply = std::function<void(Status, SaveHandle)>;
    // A scored run's start, handed out by a server that takes a score only from a run
    // it started: the run draws its random numbers from seed, and its report names id.
    struct RunTicket {
        // The recording of a run keeps its ticket's id in a note of this name.
        static constexpr const char* kNote = "ticket";
        std::string id;
        std::uint64_t seed = 0;
    };
    // The player's entry, or none when they have no score on the board yet.
    using ScoreReply = std::function<void(bool success, std::optional<std::int64_t> score)>;
    // The day's challenge: one seed for every player on one UTC day, and its board.
    struct DailyChallenge {
        std::string day;    // the UTC date, "2027-01-02"
        std::string board;  // where the day's runs are reported
        std::uint64_t seed = 0;
        std::int64_t secondsLeft = 0;  // until the next day's challenge, when answered
    };
    using DailyReply = std::function<void(bool success, DailyChallenge challenge)>;
    struct Standing {
        std::int64_t rank = 0;  // 1: the best
        std::int64_t score = 0;
        std::int64_t attempts = 0;  // runs reported to the board, kept or not
    };
    using StandingReply = std::function<void(bool success, std::optional<Standing> standing)>;
    // A board's row and the recording of the run that earned it.
    struct RecordedRun {
        std::int64_t rank = 0, score = 0;
        std::string name, recording;
    };
    using RecordingReply = std::function<void(bool success, RecordedRun run)>;
    // A row the player chose on the client's leaderboard screen, to watch its run.
    struct WatchRequest {
        std::string board;
        std::int64_t rank = 0;
    };

    virtual ~GameServicesClient() = default;

    virtual void configure(const Configuration& c) = 0;
    virtual void setDebugLogging(bool on) = 0;
    virtual void initialize() = 0;
    virtual void activate() = 0;

    virtual void signIn(SignInReply reply) = 0;
    virtual bool isSignedIn() const = 0;
    virtual std::string playerId() const = 0;
    virtual std::string displayName() const = 0;
    virtual void signOut() = 0;

    virtual void reportScore(std::int64_t score, std::string_view leaderboard, StatusReply reply) = 0;
    // The signed-in player's own entry on a leaderboard. A client that keeps no
    // leaderboard of its own answers nothing.
    virtual void loadPlayerScore(std::string_view /*leaderboard*/, ScoreReply /*reply*/) {}
    // Today's challenge. A client that has none answers nothing.
    virtual void loadDailyChallenge(DailyReply /*reply*/) {}
    // The signed-in player's rank on a board; none while they have no entry.
    virtual void loadPlayerStanding(std::string_view /*leaderboard*/, StandingReply /*reply*/) {}
    // The kept recording of the run at a rank of a board.
    virtual void loadRecording(std::string_view /*leaderboard*/, std::int64_t /*rank*/, RecordingReply /*reply*/) {}
    // Whether every scored run must start from a ticket (a client of a shared server);
    // then each run takes one, or none when none is left, and a run started without
    // one is not reported.
    virtual bool needsRunTickets() const { return false; }
    virtual std::optional<RunTicket> takeRunTicket() { return std::nullopt; }
    virtual void unlockAchievement(std::string_view achievement, StatusReply reply) = 0;
    virtual void showLeaderboards() = 0;
    // The screen of one board (the day's challenge); a client of one board shows it.
    virtual void showLeaderboard(std::string_view /*leaderboard*/) { showLeaderboards(); }
    virtual void showAchievements() = 0;

    virtual void openSave(std::string_view name, DataSource source, ConflictPolicy policy, OpenReply reply) = 0;
    virtual void readSave(const SaveHandle& save, ReadReply reply) = 0;
    virtual void commitSave(const SaveHandle& save, std::string_view description, std::vector<std::uint8_t> data,
                            CommitReply reply) = 0;

    // Engine side, once per frame: deliver the replies that are due.
    virtual void pump() = 0;
    // As the program ends: requests whose replies may still come (none from a server
    // found unreachable), and what the client holds that nothing will keep once the
    // program is gone, in words (empty when everything is kept).
    virtual std::size_t awaitedReplies() const { return 0; }
    virtual std::string unkept() { return {}; }
    // A screen of the client's own drawn over the game; while one shows it takes the
    // touches (true) and the game sees none.
    virtual bool overlayOpen() const { return false; }
    virtual void handleOverlayInput(Input& /*input*/) {}
    virtual void closeOverlay() {}
    // The run the player chose to watch on the leaderboard screen, taken once.
    virtual std::optional<WatchRequest> takeWatchRequest() { return std::nullopt; }
    virtual void drawOverlay(Renderer& /*r*/, int /*screenW*/, int /*screenH*/) {}
};

}  // namespace tv
