#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/world/GameServicesClient.hpp"
#include "services/ReplyQueue.hpp"
#include "services/ServicesClientBase.hpp"
#include "services/ServicesOverlay.hpp"
#include "services/ServicesTransport.hpp"

namespace tolvane {

class Outbox;

// Game services on a services server, over HTTP with JSON. The first sign-in on a
// device registers a player; the token that proves it is kept in the data folder, for
// its user alone. The requests travel by a transport (sockets on a thread of their own,
// or the browser's fetch), so the game never waits on the network; replies come back
// to the game's thread from pump(), one per request. Writes (scores, unlocks, saves)
// are kept in an outbox in the data folder until the server has answered them, and go
// out in order when it is back; a read that finds the server unreachable fails at once.
class HttpGameServices : public ServicesClientBase {
public:
    struct Options {
        std::string url;      // "https://host:port" or "http://host:port"
        std::string caFile;   // a PEM file trusted beside the system's certificates
        std::string dataDir;  // holds the account and the outbox
        std::string playerName;
        std::vector<std::string> achievements;
        std::vector<std::string> leaderboards;
        // The recording of the run that ended on a score; empty when there is none.
        std::function<std::string(std::int64_t score)> runOf;
        // The recording of the tutorial being played, up to now; empty when none is.
        std::function<std::string()> tutorialRun;
        // Whatever goes wrong that the player should know, and how to mend it.
        std::function<void(const std::string&)> tell;
        // How requests travel; null: this build's own (makeServicesTransport).
        std::unique_ptr<ServicesTransport> transport;
    };

    explicit HttpGameServices(Options options);
    ~HttpGameServices() override;
    HttpGameServices(const HttpGameServices&) = delete;
    HttpGameServices& operator=(const HttpGameServices&) = delete;

    void configure(const Configuration&) override {}
    void setDebugLogging(bool) override {}

    void signIn(SignInReply reply) override;
    std::string playerId() const override { return whileSignedIn(playerId_); }
    std::string displayName() const override { return whileSignedIn(playerName_); }

    void reportScore(std::int64_t score, std::string_view leaderboard, StatusReply reply) override;
    bool needsRunTickets() const override { return true; }
    std::optional<RunTicket> takeRunTicket() override;
    // Unused tickets kept for runs to come, online or not.
    std::size_t ticketsKept() const { return tickets_.size(); }
    static constexpr std::size_t kTicketPool = 3;
    void loadPlayerScore(std::string_view leaderboard, ScoreReply reply) override;
    // The day's challenge comes with a ticket of its own, its run's start.
    void loadDailyChallenge(DailyReply reply) override;
    void loadPlayerStanding(std::string_view leaderboard, StandingReply reply) override;
    void loadRecording(std::string_view leaderboard, std::int64_t rank, RecordingReply reply) override;
    void unlockAchievement(std::string_view achievement, StatusReply reply) override;
    void showLeaderboards() override;
    void showLeaderboard(std::string_view leaderboard) override;
    void showAchievements() override;

    void openSave(std::string_view name, DataSource source, ConflictPolicy policy, OpenReply reply) override;
    void readSave(const SaveHandle& save, ReadReply reply) override;
    void commitSave(const SaveHandle& save, std::string_view description, std::vector<std::uint8_t> data,
                    CommitReply reply) override;

    void pump() override;
    // Writes wait in the outbox for the next launch: an unreachable server's replies
    // are not awaited.
    std::size_t awaitedReplies() const override { return offline() ? 0 : pending(); }
    std::string unkept() override;

    // Requests sent and not yet answered, and those of them kept in the outbox.
    std::size_t pending() const;
    std::size_t waitingInOutbox() const;
    // Requests the server has still to answer, and whether it was last found
    // unreachable (the kept writes then wait to be sent again).
    std::size_t unanswered() const;
    bool offline() const;
    // Blocks, pumping, until every request is answered or the time is up; with
    // untilOffline, also stops as soon as the server is found unreachable (what is
    // kept in the outbox goes at the next launch). The program calls it as it ends.
    bool drain(double seconds, bool untilOffline = false);

    // The account's life, for the command line and the page: each answers once, on
    // the game's thread, whether it worked and what to tell the player (for a link
    // code, the code itself).
    using AccountReply = std::function<void(bool ok, const std::string& message)>;
    // Every device's token stops working, this one's too, which then forgets it.
    void signOutEverywhere(AccountReply reply);
    // A code another device takes the account with (linkWith), for ten minutes, once.
    void makeLinkCode(AccountReply reply);
    void linkWith(const std::string& code, AccountReply reply);
    // One of the three by name ("sign-out-everywhere", "link-code", "link"), waiting
    // for its answer up to seconds: for the command line.
    bool accountAction(const std::string& action, const std::string& argument, double seconds, std::string& message);

    using Answer = ServicesTransport::Answer;

private:
    struct Job {
        std::uint64_t seq = 0;
        std::int64_t outboxId = 0;  // 0: not kept, a read
        std::string method, path, body;
        bool authorized = true;
        std::function<void(const Answer&)> done;  // on the game's thread
    };

    // A request: written to the outbox first when durable, then handed to the worker.
    void send(std::string method, std::string path, std::string body, bool durable,
              std::function<void(const Answer&)> done, bool authorized = true);
    // An answer without asking the server (status 0: refused), given on the next
    // pump before the server's answers.
    void answerLater(std::function<void(const Answer&)> done, int status = 0);
    // With the lock held: hands the first request to the transport when none is out.
    void sendNextLocked();
    // The transport's answer to the first request, on whichever thread it comes.
    void finished(Answer answer);
    // False when the account file is there but could not be read (told once).
    bool loadAccount();
    bool saveAccount();
    // The account line for this server taken out of the file (after signing out everywhere).
    bool forgetAccount();
    // Asks for a new token in place of the one kept, when that one is old.
    void rotateIfOld();
    // The ticket pool, beside the account in the data folder: a line "url id seed
    // expiry" per ticket, expiry in this device's seconds since 1970.
    void loadTickets();
    void saveTickets();
    void askForTickets();
    void startSession(SignInReply reply);
    std::string newRequestId();
    // What the outbox has to say, told on the game's thread.
    void tellOutbox();

    Options options_;
    std::string playerId_, playerName_;
    // The ticket of the day's challenge run asked for last: the next run's start.
    std::optional<RunTicket> dailyTicket_;
    bool accountRead_ = false, accountTold_ = false;

    // Written to on the game's thread, and on the transport's for answered writes.
    std::unique_ptr<Outbox> outbox_;

    mutable std::mutex mutex_;
    std::deque<Job> jobs_;                          // to send, in order; the first may be out
    std::vector<std::pair<Job, Answer>> answered_;  // to hand to the game
    std::string token_;                             // sent with every authorized request
    std::int64_t tokenIssued_ = 0;                  // seconds since 1970; 0: not known
    std::size_t inFlight_ = 0, durableInFlight_ = 0;
    bool out_ = false;      // the first job is with the transport
    bool offline_ = false;  // a kept write found the server unreachable; it goes again at retryAt_
    std::chrono::steady_clock::time_point retryAt_;
    std::chrono::milliseconds retryWait_;
    std::uint64_t nextSeq_ = 1;

    std::map<std::uint64_t, std::pair<std::string, std::int64_t>> handles_;  // save name, version
    std::uint64_t nextHandle_ = 1;
    std::vector<ServicesOverlay::Entry> top_;
    std::optional<ServicesOverlay::Entry> own_;
    std::vector<ServicesOverlay::Entry> around_;  // the player's row with those on either side
    std::string topBoard_;                        // the board (and period) top_, own_ and around_ are of
    bool topPeriods_ = false;
    std::map<std::string, std::int64_t, std::less<>> unlocked_;
    struct KeptTicket {
        RunTicket ticket;
        std::int64_t expires = 0;
    };
    std::vector<KeptTicket> tickets_;
    std::size_t ticketsAsked_ = 0;
    bool tutorialSent_ = false;
    ReplyQueue replies_;  // the answers given without the server
    std::unique_ptr<ServicesTransport> transport_;
};

}  // namespace tolvane
