#include "services/HttpGameServices.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string_view>
#include <thread>
#include <type_traits>

#include "platform/store/RegularFile.hpp"
#include "services/BoardPeriod.hpp"
#include "services/GPGSIds.hpp"
#include "services/Outbox.hpp"

namespace tolvane {

namespace {

using json = nlohmann::json;
using Status = tv::GameServicesClient::Status;

constexpr const char* kAccountFile = "services-account";
constexpr const char* kOutboxFile = "services-outbox.db";
constexpr const char* kTicketFile = "services-tickets";
constexpr auto kFirstRetry = std::chrono::milliseconds(200);
constexpr auto kLastRetry = std::chrono::seconds(5);
// A token this old is exchanged for a new one at the next sign-in, so that one copied
// off a device long ago stops working.
constexpr std::int64_t kTokenLifeSeconds = 7 * 24 * 3600;

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The answer's body as JSON, or null when it is not an object.
json bodyOf(const HttpGameServices::Answer& a) {
    json j = json::parse(a.body, nullptr, false);
    return j.is_object() ? j : json();
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

bool unhex(const std::string& text, std::vector<std::uint8_t>& out) {
    auto value = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    if (text.size() % 2) return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = value(text[i]), lo = value(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
}

// The largest whole number a reply may carry: any larger (1e300, say) is no score,
// rank, time or version of ours, and its conversion would not even be defined.
constexpr std::int64_t kLargestWhole = std::int64_t{1} << 53;

// A whole number of an answer from lo to kLargestWhole; empty when it is missing, not a
// number, not whole or out of range, which makes the whole reply a bad one.
std::optional<std::int64_t> whole(const json& j, const char* key, std::int64_t lo) {
    const auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    if (it->is_number_integer())
        return it->get<std::int64_t>() >= lo && it->get<std::int64_t>() <= kLargestWhole
                   ? std::optional(it->get<std::int64_t>())
                   : std::nullopt;
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>() <= static_cast<std::uint64_t>(kLargestWhole) &&
                       static_cast<std::int64_t>(it->get<std::uint64_t>()) >= lo
                   ? std::optional(static_cast<std::int64_t>(it->get<std::uint64_t>()))
                   : std::nullopt;
    if (!it->is_number_float()) return std::nullopt;
    const double v = it->get<double>();
    if (!(v >= static_cast<double>(lo) && v <= static_cast<double>(kLargestWhole)) || v != std::floor(v))
        return std::nullopt;
    return static_cast<std::int64_t>(v);
}

// A text field of an answer, or the fallback when it is missing or of another type.
template <class T>
T field(const json& j, const char* key, T fallback) {
    static_assert(!std::is_arithmetic_v<T>, "numbers are read with whole(), which checks their range");
    const auto it = j.find(key);
    if (it == j.end()) return fallback;
    try {
        return it->get<T>();
    } catch (const json::exception&) {
        return fallback;
    }
}

}  // namespace

HttpGameServices::HttpGameServices(Options options) : options_(std::move(options)), retryWait_(kFirstRetry) {
    // Sent as given, in any script: the server normalises it, or says why not. Only
    // text that is not UTF-8 at all cannot be sent.
    playerName_ = options_.playerName;
    try {
        (void)json(playerName_).dump();
    } catch (const json::exception&) {
        if (options_.tell)
            options_.tell("The player's name is not UTF-8 text; the services call this player \"player\".");
        playerName_.clear();
    }
    if (playerName_.empty()) playerName_ = "player";
    loadAccount();
    loadTickets();
    const std::string outboxPath = options_.dataDir + "/" + kOutboxFile;
    outbox_ = std::make_unique<Outbox>(outboxPath, options_.url);
    tellOutbox();
    transport_ =
        options_.transport ? std::move(options_.transport) : makeServicesTransport(options_.url, options_.caFile);
    // What an earlier launch could not deliver goes first, in its order; nobody waits
    // for its answers any more.
    std::lock_guard lock(mutex_);
    for (Outbox::Entry& e : outbox_->all()) {
        Job job;
        job.seq = nextSeq_++;
        job.outboxId = e.id;
        job.method = std::move(e.method);
        job.path = std::move(e.path);
        job.body = std::move(e.body);
        jobs_.push_back(std::move(job));
        ++inFlight_;
        ++durableInFlight_;
    }
    sendNextLocked();
}

// The transport goes first: once it is gone, no answer can come for a job.
HttpGameServices::~HttpGameServices() { transport_.reset(); }

namespace {

// The account file: a line "url token player issued" per server (issued: when the
// token was had, seconds since 1970; files of earlier builds have none), so that playing against
// another server (a link in the browser can name one) keeps the accounts made before.
// False when a file is there that could not be read: its accounts are unknown, not none.
bool accountLines(const std::string& path, std::vector<std::string>& lines, std::string& error) {
    lines.clear();
    std::string text;
    // Opened without waiting on a FIFO, and only as a regular file, not through a link.
    if (tv::readWhole(path, text, error, O_NOFOLLOW) == tv::ReadResult::Failed) return false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (end > at) lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

// A line's words, split at spaces and tabs. Read by hand: a string stream would bring
// the whole of iostreams into the page.
std::vector<std::string> wordsOf(std::string_view line) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t start = line.find_first_not_of(" \t\r", at);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        words.emplace_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// A whole number at the start of a word, as a stream reads it.
template <class Int>
bool numberOf(const std::string& word, Int& out) {
    const char* begin = word.data() + (word.size() > 1 && word[0] == '+' ? 1 : 0);
    return std::from_chars(begin, word.data() + word.size(), out).ec == std::errc();
}

std::string urlOf(const std::string& line) { return line.substr(0, line.find(' ')); }

}  // namespace

bool HttpGameServices::loadAccount() {
    std::vector<std::string> lines;
    std::string error;
    accountRead_ = accountLines(options_.dataDir + "/" + kAccountFile, lines, error);
    if (!accountRead_) {
        // Registering now would leave the player's entries with an identity the game
        // has forgotten: no sign-in until the file reads.
        if (!accountTold_ && options_.tell)
            options_.tell("The game-services account could not be read (" + error +
                          "). Not signing in, so that it is not replaced by a new one; the game tries again at "
                          "the next sign-in. Check the disk and that file.");
        accountTold_ = true;
        return false;
    }
    for (const std::string& line : lines) {
        const std::vector<std::string> words = wordsOf(line);
        // An account belongs to the server that made it.
        if (words.size() >= 3 && words[0] == options_.url && words[1].size() == 64) {
            std::int64_t issued = 0;
            if (words.size() < 4 || !numberOf(words[3], issued)) issued = 0;
            std::lock_guard lock(mutex_);
            token_ = words[1];
            tokenIssued_ = issued;
            playerId_ = words[2];
            return true;
        }
    }
    return true;
}

bool HttpGameServices::saveAccount() {
    // The token is the account: readable and writable by its user alone, replaced whole.
    const std::string path = options_.dataDir + "/" + kAccountFile;
    std::vector<std::string> lines;
    std::string error;
    // Never over a file whose other accounts could not be read.
    if (!accountLines(path, lines, error)) return false;
    std::string ours;
    {
        std::lock_guard lock(mutex_);
        ours = options_.url + " " + token_ + " " + playerId_ + " " + std::to_string(tokenIssued_);
    }
    const auto same = std::find_if(lines.begin(), lines.end(),
                                   [this](const std::string& line) { return urlOf(line) == options_.url; });
    if (same == lines.end())
        lines.push_back(ours);
    else
        *same = ours;
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    // Never through a link, nor over a FIFO or a link in its place.
    return tv::replaceWhole(path, text, 0600, error);
}

void HttpGameServices::loadTickets() {
    std::vector<std::string> lines;
    std::string error;
    if (!accountLines(options_.dataDir + "/" + kTicketFile, lines, error)) return;
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = wordsOf(line);
        KeptTicket t;
        if (fields.size() >= 4 && fields[0] == options_.url && numberOf(fields[2], t.ticket.seed) &&
            numberOf(fields[3], t.expires)) {
            t.ticket.id = fields[1];
            tickets_.push_back(t);
        }
    }
}

void HttpGameServices::saveTickets() {
    // Other servers' tickets stay as they are; a file that could not be read is not
    // written over.
    const std::string path = options_.dataDir + "/" + kTicketFile;
    std::vector<std::string> lines;
    std::string error, text;
    if (accountLines(path, lines, error)) {
        for (const std::string& line : lines)
            if (urlOf(line) != options_.url) text += line + "\n";
        for (const KeptTicket& t : tickets_)
            text += options_.url + " " + t.ticket.id + " " + std::to_string(t.ticket.seed) + " " +
                    std::to_string(t.expires) + "\n";
        if (tv::replaceWhole(path, text, 0600, error)) return;
    }
    if (options_.tell)
        options_.tell("The runs kept for play without a network could not be written to " + path + " (" + error +
                      "); runs started without them are not sent to the leaderboard. Check that the data folder is "
                      "writable.");
}

void HttpGameServices::askForTickets() {
    if (!isSignedIn()) return;
    for (; tickets_.size() + ticketsAsked_ < kTicketPool; ++ticketsAsked_)
        send("POST", "/v1/runs", "{}", false, [this](const Answer& a) {
            --ticketsAsked_;
            const json j = bodyOf(a);
            const std::string id = field<std::string>(j, "ticket", "");
            const std::optional<std::int64_t> life = whole(j, "expires_in", 1), seed = whole(j, "seed", 0);
            if (!a.ok() || id.empty() || id.size() > 64 || id.find_first_of(" \n") != std::string::npos || !life ||
                !seed)
                return;
            // A little before the server's own expiry: this device's clock and the
            // report's way there.
            tickets_.push_back(
                {{id, static_cast<std::uint64_t>(*seed)}, static_cast<std::int64_t>(std::time(nullptr)) + *life - 60});
            saveTickets();
        });
}

std::optional<tv::GameServicesClient::RunTicket> HttpGameServices::takeRunTicket() {
    // A run of the day's challenge starts from the ticket that came with it.
    if (dailyTicket_) {
        std::optional<RunTicket> daily;
        std::swap(daily, dailyTicket_);
        return daily;
    }
    const std::int64_t now = std::time(nullptr);
    std::optional<RunTicket> taken;
    while (!tickets_.empty() && !taken) {
        if (tickets_.front().expires > now) taken = tickets_.front().ticket;
        tickets_.erase(tickets_.begin());
    }
    // Gone from the file before the run starts: a ticket is good for one run.
    saveTickets();
    askForTickets();
    return taken;
}

std::string HttpGameServices::newRequestId() {
    std::vector<std::uint8_t> raw(16);
    if (::getentropy(raw.data(), raw.size()) != 0)
        for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(nextSeq_ >> (i % 8 * 8) ^ i);
    return hex(raw);
}

void HttpGameServices::send(std::string method, std::string path, std::string body, bool durable,
                            std::function<void(const Answer&)> done, bool authorized) {
    Job job;
    job.method = std::move(method);
    job.path = std::move(path);
    job.body = std::move(body);
    job.authorized = authorized;
    job.done = std::move(done);
    // Kept before it is sent: a write survives the program and the server being down.
    // The outbox holds it even while its file cannot be written, and says why.
    if (durable) job.outboxId = outbox_->add(job.method, job.path, job.body);
    std::lock_guard lock(mutex_);
    job.seq = nextSeq_++;
    ++inFlight_;
    // Reads cannot wait like writes: while the server is unreachable they fail now,
    // so the game hears at once.
    if (offline_ && !job.outboxId) {
        answered_.push_back({std::move(job), Answer{}});
        return;
    }
    if (job.outboxId) ++durableInFlight_;
    jobs_.push_back(std::move(job));
    sendNextLocked();
}

void HttpGameServices::answerLater(std::function<void(const Answer&)> done, int status) {
    replies_.post([done = std::move(done), status] { done(Answer{status, {}}); });
}

void HttpGameServices::sendNextLocked() {
    if (out_ || jobs_.empty() || (offline_ && std::chrono::steady_clock::now() < retryAt_)) return;
    out_ = true;
    const Job& job = jobs_.front();
    transport_->send({job.method, job.path, job.body, job.authorized ? token_ : std::string()},
                     [this](Answer a) { finished(std::move(a)); });
}

void HttpGameServices::finished(Answer a) {
    std::int64_t outboxId;
    {
        std::lock_guard lock(mutex_);
        outboxId = jobs_.front().outboxId;
    }
    // Not reached, or the server could not do it now: a kept write waits and goes
    // again; it holds back the writes after it, so they stay in order.
    const bool again = outboxId && (a.status == 0 || a.status == 429 || a.status >= 500);
    // Out of the outbox before the lock is taken again: the game's thread never waits
    // on the disk for it. The first job stays first until it is answered.
    if (!again && outboxId) outbox_->remove(outboxId);
    std::lock_guard lock(mutex_);
    out_ = false;
    offline_ = again;
    if (again) {
        retryAt_ = std::chrono::steady_clock::now() + retryWait_;
        retryWait_ = std::min<std::chrono::milliseconds>(retryWait_ * 2, kLastRetry);
        for (auto it = jobs_.begin() + 1; it != jobs_.end();) {
            if (it->outboxId) {
                ++it;
                continue;
            }
            answered_.push_back({std::move(*it), Answer{}});
            it = jobs_.erase(it);
        }
        return;
    }
    retryWait_ = kFirstRetry;
    answered_.push_back({std::move(jobs_.front()), std::move(a)});
    jobs_.pop_front();
    sendNextLocked();
}

void HttpGameServices::tellOutbox() {
    for (const std::string& message : outbox_->takeMessages())
        if (options_.tell) options_.tell(message);
}

void HttpGameServices::pump() {
    // Writes held while the outbox's file was in trouble go to it once it takes them.
    outbox_->retry();
    tellOutbox();
    std::vector<std::pair<Job, Answer>> due;
    {
        std::lock_guard lock(mutex_);
        sendNextLocked();  // a kept write whose wait is over
        due.swap(answered_);
        for (const auto& [job, answer] : due) {
            --inFlight_;
            if (job.outboxId) --durableInFlight_;
        }
    }
    // Handlers may ask again; those go out and come back on a later pump.
    replies_.pump();
    for (auto& [job, answer] : due)
        if (job.done) job.done(answer);
}

std::string HttpGameServices::unkept() {
    outbox_->retry();
    tellOutbox();
    const std::size_t n = outbox_->unwritten();
    if (n == 0) return {};
    return std::to_string(n) + " write" + (n == 1 ? "" : "s") +
           " to the services server (scores, unlocks, saves) that the outbox file could not take and the server "
           "has not answered";
}

std::size_t HttpGameServices::pending() const {
    std::lock_guard lock(mutex_);
    return inFlight_ + replies_.size();
}

std::size_t HttpGameServices::waitingInOutbox() const {
    std::lock_guard lock(mutex_);
    return durableInFlight_;
}

std::size_t HttpGameServices::unanswered() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

bool HttpGameServices::offline() const {
    std::lock_guard lock(mutex_);
    return offline_;
}

bool HttpGameServices::drain(double seconds, bool untilOffline) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        pump();
        if (pending() == 0) return true;
        if (untilOffline && offline()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pump();
    return pending() == 0;
}

void HttpGameServices::signIn(SignInReply reply) {
    auto answer = [reply = std::move(reply)](bool ok) {
        if (reply) reply(ok);
    };
    if (!active()) return answerLater([answer](const Answer&) { answer(false); });
    if (!accountRead_ && !loadAccount()) return answerLater([answer](const Answer&) { answer(false); });
    bool registered;
    {
        std::lock_guard lock(mutex_);
        registered = !token_.empty();
    }
    if (registered) return startSession(answer);
    send(
        "POST", "/v1/players", json{{"name", playerName_}}.dump(), false,
        [this, answer](const Answer& a) {
            const json j = bodyOf(a);
            const std::string token = field<std::string>(j, "token", ""), player = field<std::string>(j, "player", "");
            if (a.status == 400 && options_.tell)
                options_.tell("The services server refused the player's name \"" + playerName_ + "\" (" +
                              field<std::string>(j, "error", "no reason given") +
                              "); give another with --player-name to sign in.");
            if (!a.ok() || token.size() != 64 || player.empty()) return answer(false);
            {
                std::lock_guard lock(mutex_);
                token_ = token;
                tokenIssued_ = nowSeconds();
            }
            playerId_ = player;
            if (!saveAccount() && options_.tell)
                options_.tell("The game-services account could not be written to " + options_.dataDir +
                              "; the next launch registers a new player. Check that the data folder is writable.");
            startSession(answer);
        },
        false);
}

void HttpGameServices::startSession(SignInReply reply) {
    send("POST", "/v1/session", json{{"name", playerName_}}.dump(), false, [this, reply](const Answer& a) {
        if (a.status == 401 && field<std::string>(bodyOf(a), "code", "") == "signed-out") {
            // Signed out everywhere from another device: not a new player behind the
            // player's back; a link code brings the account back.
            forgetAccount();
            if (options_.tell)
                options_.tell(
                    "This device was signed out of the game services everywhere. A link code from a "
                    "signed-in device (tolvane --link-code) brings the account back here with --link "
                    "CODE; signing in again makes a new player.");
            return reply(false);
        }
        if (a.status == 401) {
            // The server does not know this account (its database is a new one):
            // register again.
            {
                std::lock_guard lock(mutex_);
                token_.clear();
            }
            return signIn(reply);
        }
        const json j = bodyOf(a);
        const std::string player = field<std::string>(j, "player", "");
        if (!a.ok() || player.empty()) return reply(false);
        playerId_ = player;
        playerName_ = field<std::string>(j, "name", playerName_);
        markSignedIn();
        rotateIfOld();
        askForTickets();
        reply(true);
    });
}

void HttpGameServices::rotateIfOld() {
    std::string was;
    {
        std::lock_guard lock(mutex_);
        if (tokenIssued_ != 0 && nowSeconds() - tokenIssued_ < kTokenLifeSeconds) return;
        was = token_;
    }
    send("POST", "/v1/tokens", "{}", false, [this, was](const Answer& a) {
        const std::string token = field<std::string>(bodyOf(a), "token", "");
        if (!a.ok() || token.size() != 64) return;  // the old one works on; asked again next time
        std::int64_t issued;
        {
            std::lock_guard lock(mutex_);
            if (token_ != was) return;
            issued = tokenIssued_;
            token_ = token;
            tokenIssued_ = nowSeconds();
        }
        // The old token stays good until the new one is first used: one that is not
        // kept is never used, and the next launch asks again.
        if (!saveAccount()) {
            std::lock_guard lock(mutex_);
            token_ = was;
            tokenIssued_ = issued;
        }
    });
}

bool HttpGameServices::forgetAccount() {
    {
        std::lock_guard lock(mutex_);
        token_.clear();
        tokenIssued_ = 0;
    }
    signOut();
    const std::string path = options_.dataDir + "/" + kAccountFile;
    std::vector<std::string> lines;
    std::string error;
    if (!accountLines(path, lines, error)) return false;
    std::erase_if(lines, [this](const std::string& line) { return urlOf(line) == options_.url; });
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return tv::replaceWhole(path, text, 0600, error);
}

void HttpGameServices::signOutEverywhere(AccountReply reply) {
    const auto revoke = [this, reply] {
        send("POST", "/v1/tokens/revoke", "{}", false, [this, reply](const Answer& a) {
            if (!a.ok())
                return reply(false, "the services server did not sign out the account (" +
                                        (a.status ? std::to_string(a.status) : std::string("unreachable")) +
                                        "); nothing changed, try again");
            forgetAccount();
            reply(true, "signed out everywhere: " + std::to_string(whole(bodyOf(a), "revoked", 0).value_or(0)) +
                            " device(s); this one forgot the account");
        });
    };
    if (isSignedIn()) return revoke();
    {
        std::lock_guard lock(mutex_);
        if (token_.empty())
            return answerLater([reply, url = options_.url](const Answer&) {
                reply(false, "this device has no account on " + url + "; there is nothing to sign out");
            });
    }
    signIn([reply, revoke](bool ok) {
        if (!ok) return reply(false, "could not sign in to the services server; nothing changed");
        revoke();
    });
}

void HttpGameServices::makeLinkCode(AccountReply reply) {
    const auto make = [this, reply] {
        send("POST", "/v1/link-codes", "{}", false, [reply](const Answer& a) {
            const std::string code = field<std::string>(bodyOf(a), "code", "");
            if (!a.ok() || code.empty())
                return reply(false, "the services server made no link code (" +
                                        (a.status ? std::to_string(a.status) : std::string("unreachable")) + ")");
            reply(true, code);
        });
    };
    if (isSignedIn()) return make();
    signIn([reply, make](bool ok) {
        if (!ok) return reply(false, "could not sign in to the services server, so there is no code to give");
        make();
    });
}

void HttpGameServices::linkWith(const std::string& code, AccountReply reply) {
    send(
        "POST", "/v1/link", json{{"code", code}}.dump(), false,
        [this, reply](const Answer& a) {
            const json j = bodyOf(a);
            const std::string token = field<std::string>(j, "token", ""), player = field<std::string>(j, "player", "");
            if (!a.ok() || token.size() != 64 || player.empty())
                return reply(false, field<std::string>(j, "error", "the services server could not be reached") +
                                        "; this device keeps what it had");
            {
                std::lock_guard lock(mutex_);
                token_ = token;
                tokenIssued_ = nowSeconds();
            }
            playerId_ = player;
            if (!saveAccount())
                return reply(false, "the account could not be written to " + options_.dataDir +
                                        "; check that the data folder is writable, and ask for a new code");
            signOut();  // the next sign-in is the new account's
            reply(true, "this device now plays as " + field<std::string>(j, "name", player));
        },
        false);
}

bool HttpGameServices::accountAction(const std::string& action, const std::string& argument, double seconds,
                                     std::string& message) {
    std::optional<bool> done;
    const AccountReply reply = [&](bool ok, const std::string& m) {
        done = ok;
        message = m;
    };
    if (action == "sign-out-everywhere")
        signOutEverywhere(reply);
    else if (action == "link-code")
        makeLinkCode(reply);
    else if (action == "link")
        linkWith(argument, reply);
    else {
        message = "no such account action: " + action;
        return false;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done && std::chrono::steady_clock::now() < end) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!done) message = "the services server did not answer in time";
    return done.value_or(false);
}
namespace {

// The ticket a recording names, from its note line; empty when it has none.
std::string ticketOf(const std::string& run) {
    const std::string key = std::string("\nnote ") + tv::GameServicesClient::RunTicket::kNote + " ";
    const std::size_t at = run.find(key);
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size();
    return run.substr(from, run.find('\n', from) - from);
}

}  // namespace

void HttpGameServices::reportScore(std::int64_t score, std::string_view leaderboard, StatusReply reply) {
    auto answer = [this, reply = std::move(reply)](const Answer& a) {
        // What the run earned, as the server verified it.
        const json j = bodyOf(a);
        for (const json& id : j.contains("earned") && j["earned"].is_array() ? j["earned"] : json::array())
            if (id.is_string()) unlocked_.emplace(id.get<std::string>(), static_cast<std::int64_t>(std::time(nullptr)));
        if (reply) reply(a.ok());
    };
    if (!isSignedIn()) return answerLater(answer);
    json body{{"score", score}, {"request", newRequestId()}};
    // The server takes a score only with the run that made it, started from its ticket.
    std::string run = options_.runOf ? options_.runOf(score) : std::string();
    const std::string ticket = ticketOf(run);
    if (ticket.empty()) {
        if (options_.tell)
            options_.tell("This best of " + std::to_string(score) +
                          " is kept on this device and in the cloud save, but not sent to the leaderboard: its run "
                          "started without a ticket from the server (none were left from the last time online).");
        return answerLater(answer);
    }
    body["ticket"] = ticket;
    body["run"] = std::move(run);
    send("POST", "/v1/leaderboards/" + std::string(leaderboard) + "/scores", body.dump(), true, answer);
}

void HttpGameServices::loadPlayerScore(std::string_view leaderboard, ScoreReply reply) {
    // The player's entry answers both: its score is all this one asks for.
    loadPlayerStanding(leaderboard, [reply = std::move(reply)](bool ok, std::optional<Standing> standing) {
        if (reply) reply(ok, standing ? std::optional<std::int64_t>(standing->score) : std::nullopt);
    });
}

void HttpGameServices::loadDailyChallenge(DailyReply reply) {
    if (!isSignedIn())
        return answerLater([reply](const Answer&) {
            if (reply) reply(false, {});
        });
    send("POST", "/v1/runs", json{{"daily", true}}.dump(), false, [this, reply](const Answer& a) {
        const json j = bodyOf(a);
        DailyChallenge c;
        const std::string id = field<std::string>(j, "ticket", "");
        const std::optional<std::int64_t> seed = whole(j, "seed", 0);
        const json daily = j.contains("daily") && j["daily"].is_object() ? j["daily"] : json::object();
        const std::optional<std::int64_t> left = whole(daily, "seconds_left", 0);
        c.day = field<std::string>(daily, "day", "");
        c.board = field<std::string>(daily, "board", "");
        const bool ok = a.ok() && !id.empty() && seed && left && !c.day.empty() && !c.board.empty();
        if (ok) {
            c.seed = static_cast<std::uint64_t>(*seed);
            c.secondsLeft = *left;
            dailyTicket_ = RunTicket{id, c.seed};
        }
        if (reply) reply(ok, ok ? c : DailyChallenge{});
    });
}

void HttpGameServices::loadPlayerStanding(std::string_view leaderboard, StandingReply reply) {
    if (!isSignedIn())
        return answerLater([reply](const Answer&) {
            if (reply) reply(false, std::nullopt);
        });
    send("GET", "/v1/leaderboards/" + std::string(leaderboard) + "/me", "", false, [reply](const Answer& a) {
        const json j = bodyOf(a);
        bool ok = a.ok() && j.contains("me");
        std::optional<Standing> standing;
        if (ok && j["me"].is_object()) {
            const std::optional<std::int64_t> rank = whole(j["me"], "rank", 1), score = whole(j["me"], "score", 0);
            ok = rank && score;
            if (ok) standing = Standing{*rank, *score, 0};
        }
        if (reply) reply(ok, standing);
    });
}

void HttpGameServices::loadRecording(std::string_view leaderboard, std::int64_t rank, RecordingReply reply) {
    if (!isSignedIn())
        return answerLater([reply](const Answer&) {
            if (reply) reply(false, {});
        });
    // A row of today's or this week's board names its period as the server asks for it.
    BoardPeriod::Period period = BoardPeriod::Period::All;
    const std::string base = BoardPeriod::baseOf(leaderboard, &period);
    const std::string query =
        period == BoardPeriod::Period::All ? std::string() : "?period=" + std::string(BoardPeriod::nameOf(period));
    send("GET", "/v1/leaderboards/" + base + "/ranks/" + std::to_string(rank) + "/run" + query, "", false,
         [reply, rank](const Answer& a) {
             const json j = bodyOf(a);
             const std::optional<std::int64_t> score = whole(j, "score", 0);
             RecordedRun run{rank, score.value_or(0), field<std::string>(j, "name", ""),
                             field<std::string>(j, "run", "")};
             const bool ok = a.ok() && score && !run.recording.empty();
             if (reply) reply(ok, ok ? run : RecordedRun{});
         });
}

void HttpGameServices::unlockAchievement(std::string_view achievement, StatusReply reply) {
    auto answer = [reply = std::move(reply)](const Answer& a) {
        if (reply) reply(a.ok());
    };
    // The server unlocks what the runs it verified earned; the tutorial's is earned by
    // the recording of a completed tutorial, sent once, as a run is. Asking for the
    // others is not needed, and the achievements screen shows what the server holds.
    if (achievement != GPGSIds::achievement_ready_to_start || tutorialSent_ || !isSignedIn() || !options_.tutorialRun)
        return answerLater(answer);
    std::string run = options_.tutorialRun();
    const std::string ticket = ticketOf(run);
    if (ticket.empty()) return answerLater(answer);
    tutorialSent_ = true;
    send("POST", "/v1/achievements/tutorial",
         json{{"ticket", ticket}, {"run", std::move(run)}, {"request", newRequestId()}}.dump(), true,
         [this, answer](const Answer& a) {
             if (a.ok())
                 unlocked_.emplace(GPGSIds::achievement_ready_to_start, static_cast<std::int64_t>(std::time(nullptr)));
             answer(a);
         });
}

void HttpGameServices::showLeaderboards() {
    if (!options_.leaderboards.empty()) showLeaderboard(options_.leaderboards.front());
}

void HttpGameServices::showLeaderboard(std::string_view leaderboard) {
    if (!active() || !isSignedIn()) return;
    // The best scores have boards of the week and the day beside all time's; the
    // server names the period by its own clock, the overlay's rows by the board.
    const bool periods = !options_.leaderboards.empty() && leaderboard == options_.leaderboards.front();
    const BoardPeriod::Period period = periods ? overlay().period() : BoardPeriod::Period::All;
    const std::string base(leaderboard);
    const std::string board = BoardPeriod::boardOf(base, period, static_cast<std::int64_t>(std::time(nullptr)));
    const std::string query =
        period == BoardPeriod::Period::All ? std::string() : "&period=" + std::string(BoardPeriod::nameOf(period));
    // What is known of this board, or nothing yet of another.
    if (board != topBoard_) {
        top_.clear();
        own_.reset();
        around_.clear();
        topBoard_ = board;
    }
    topPeriods_ = periods;
    auto show = [this] { overlay().showLeaderboard(topBoard_, top_, playerId_, own_, around_, topPeriods_); };
    show();
    auto rowsOf = [this](const json& j, std::vector<ServicesOverlay::Entry>& rows,
                         std::optional<ServicesOverlay::Entry>& own) {
        if (!j.contains("entries") || !j["entries"].is_array()) return false;
        for (const json& e : j["entries"]) {
            if (!e.is_object()) continue;
            const std::optional<std::int64_t> rank = whole(e, "rank", 1), score = whole(e, "score", 0);
            if (!rank || !score) return false;
            rows.push_back({*rank, field<std::string>(e, "player", ""), field<std::string>(e, "name", ""), *score});
        }
        if (j.contains("me") && j["me"].is_object()) {
            const std::optional<std::int64_t> rank = whole(j["me"], "rank", 1), score = whole(j["me"], "score", 0);
            if (!rank || !score) return false;
            own = ServicesOverlay::Entry{*rank, playerId_, playerName_, *score};
        }
        return true;
    };
    // Shown at once from what is known, and again as each of the server's lists arrives.
    send("GET", "/v1/leaderboards/" + base + "?limit=" + std::to_string(ServicesOverlay::kTopRows) + query, "", false,
         [this, board, rowsOf, show](const Answer& a) {
             std::vector<ServicesOverlay::Entry> top;
             std::optional<ServicesOverlay::Entry> own;
             if (!a.ok() || !rowsOf(bodyOf(a), top, own)) return;
             if (board != topBoard_) return;  // another board was asked for meanwhile
             top_ = std::move(top);
             own_ = std::move(own);
             if (overlay().open()) show();
         });
    send("GET", "/v1/leaderboards/" + base + "/around?count=" + std::to_string(ServicesOverlay::kAroundRows) + query,
         "", false, [this, board, rowsOf, show](const Answer& a) {
             std::vector<ServicesOverlay::Entry> around;
             std::optional<ServicesOverlay::Entry> own;
             if (!a.ok() || !rowsOf(bodyOf(a), around, own)) return;
             if (board != topBoard_) return;
             around_ = std::move(around);
             if (overlay().open()) show();
         });
}

void HttpGameServices::showAchievements() {
    if (!active() || !isSignedIn()) return;
    auto at = [this](std::string_view id) {
        const auto it = unlocked_.find(id);
        return it == unlocked_.end() ? std::int64_t{0} : it->second;
    };
    overlay().showAchievements(options_.achievements, at);
    send("GET", "/v1/achievements", "", false, [this, at](const Answer& a) {
        const json j = bodyOf(a);
        if (!a.ok() || !j.contains("unlocked") || !j["unlocked"].is_array()) return;
        std::map<std::string, std::int64_t, std::less<>> unlocked;
        for (const json& e : j["unlocked"]) {
            if (!e.is_object()) continue;
            const std::optional<std::int64_t> when = whole(e, "at", 0);
            if (!when) return;
            unlocked[field<std::string>(e, "achievement", "")] = *when;
        }
        for (auto& [id, when] : unlocked) unlocked_[id] = when;
        if (overlay().open()) overlay().showAchievements(options_.achievements, at);
    });
}

void HttpGameServices::openSave(std::string_view name, DataSource, ConflictPolicy, OpenReply reply) {
    auto fail = [reply](const Answer&) {
        if (reply) reply(Status::Failure, SaveHandle{});
    };
    if (!isSignedIn()) return answerLater(fail);
    const std::string save(name);
    // The server resolves conflicts by keeping the most recently saved version.
    send("POST", "/v1/saves/" + save + "/open", json{{"policy", "most-recent"}}.dump(), false,
         [this, save, reply, fail](const Answer& a) {
             const json j = bodyOf(a);
             const std::optional<std::int64_t> version = whole(j, "version", 0);
             if (!a.ok() || !version) return fail(a);
             const std::uint64_t id = nextHandle_++;
             handles_[id] = {save, *version};
             if (reply) reply(Status::Success, SaveHandle{save, id});
         });
}

void HttpGameServices::readSave(const SaveHandle& save, ReadReply reply) {
    auto fail = [reply](const Answer&) {
        if (reply) reply(Status::Failure, {});
    };
    const auto it = handles_.find(save.id);
    if (!isSignedIn() || it == handles_.end()) return answerLater(fail);
    send("GET", "/v1/saves/" + it->second.first + "/" + std::to_string(it->second.second), "", false,
         [reply, fail](const Answer& a) {
             const json j = bodyOf(a);
             std::vector<std::uint8_t> bytes;
             if (!a.ok() || !unhex(field<std::string>(j, "data", "?"), bytes)) return fail(a);
             if (reply) reply(Status::Success, std::move(bytes));
         });
}

void HttpGameServices::commitSave(const SaveHandle& save, std::string_view description, std::vector<std::uint8_t> data,
                                  CommitReply reply) {
    auto answer = [reply, save](const Answer& a) {
        if (reply) reply(a.ok() ? Status::Success : Status::Failure, save);
    };
    const auto it = handles_.find(save.id);
    if (!isSignedIn() || it == handles_.end()) return answerLater(answer);
    send("POST", "/v1/saves/" + it->second.first,
         json{{"data", hex(data)}, {"description", std::string(description)}, {"request", newRequestId()}}.dump(), true,
         answer);
}

}  // namespace tolvane
