#include "services/PlayServicesManager.hpp"

#include <algorithm>
#include <ctime>
#include <memory>

#include "core/Catalog.hpp"
#include "core/ScoreText.hpp"
#include "core/TimeText.hpp"
#include "platform/world/Engine.hpp"
#include "services/AchievementRules.hpp"
#include "services/CloudSaveRecord.hpp"
#include "services/GPGSIds.hpp"

namespace tolvane {

using Client = tv::GameServicesClient;

thread_local tv::Ref<PlayServicesManager> PlayServicesManager::Instance;
thread_local PlayServicesManager* PlayServicesManager::live_ = nullptr;

namespace {

// The local date and time in the C library's default form for the current locale.
std::string localDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof buf, "%c", &local);
    return std::string(buf, n);
}

std::string decodeAscii(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::uint8_t b : bytes) text.push_back(b < 0x80 ? static_cast<char>(b) : '?');
    return text;
}

}  // namespace

tv::GameServicesClient* PlayServicesManager::client() const { return engine().services(); }

template <class F>
auto PlayServicesManager::guarded(F f) {
    // Every request has one reply; a service that delivers one twice must not make the
    // game read, merge or write twice.
    return
        [self = object().getRef<PlayServicesManager>(), f, answered = std::make_shared<bool>(false)](auto&&... args) {
            if (*answered) return;
            *answered = true;
            if (self) f(*self, std::forward<decltype(args)>(args)...);
        };
}

PlayServicesManager::~PlayServicesManager() {
    if (live_ != this) return;
    live_ = nullptr;
    Instance = {};
}

void PlayServicesManager::onStart() {
    // Each visit to the menu brings a new manager; the one kept alive from the last
    // visit would otherwise go on running its rules and reading the save beside it.
    if (live_ && live_ != this && &live_->engine() == &engine()) {
        // A report it still held goes with this one.
        heldReport_ = std::max(heldReport_, live_->heldReport_);
        heldAt_ = live_->heldAt_;
        live_->heldReport_ = 0;
        engine().world().destroy(live_->object().ref());
    }
    live_ = this;
    Instance = object().getRef<PlayServicesManager>();
    st = AchievementRules::findMenu(engine());
    Client* c = client();
    if (!c) return;
    Client::Configuration config;
    config.savedGames = true;
    c->configure(config);
    c->setDebugLogging(true);
    c->initialize();
    c->activate();
    OpenSave(false);
}

void PlayServicesManager::onUpdate() {
    sendHeldReport(false);
    const std::string& scene = engine().activeScene();
    if (scene == scenes::MainMenu)
        signInGate();
    else if (scene == scenes::ScoreMode)
        scoreRules();
    else if (scene == scenes::Tutorial)
        tutorialRule();
}

bool PlayServicesManager::IsAuthenticated() const {
    const Client* c = client();
    return c && c->isSignedIn();
}

void PlayServicesManager::SignIn() { signInToShow(After::Nothing); }

bool PlayServicesManager::deviceBestIsPlayers() const {
    const tv::Store& store = engine().store();
    const Client* c = client();
    // No player has an empty id; a device that stored one (a reading answered after a
    // sign-out once did) holds no other player's best.
    const std::string_view stored = store.getStringView(keys::CurrentUser);
    return stored.empty() || stored == (c ? c->playerId() : std::string());
}

void PlayServicesManager::reportDeviceBest() {
    // A best reached while signed out, offline, or just before the program ended has
    // not reached the board; the board keeps the player's highest, so sending the
    // device's best again when it is higher mends all three.
    Client* c = client();
    if (!c) return;
    c->loadPlayerScore(GPGSIds::leaderboard_best_score,
                       guarded([](PlayServicesManager& m, bool ok, std::optional<std::int64_t> entry) {
                           if (!ok || !m.deviceBestIsPlayers()) return;
                           const std::optional<int> best = parseScoreText(m.engine().store().getStringView(keys::Best));
                           if (best && *best > 0 && (!entry || *best > *entry)) m.UpdateLeaderBoard(*best);
                       }));
}

void PlayServicesManager::LogToGoogle() {
    if (IsAuthenticated())
        client()->signOut();
    else
        SignIn();
}

void PlayServicesManager::ShowLeaderBoard() {
    if (IsAuthenticated())
        client()->showLeaderboards();
    else
        signInToShow(After::Leaderboard);
}

void PlayServicesManager::ShowAchivements() {
    if (IsAuthenticated())
        client()->showAchievements();
    else
        signInToShow(After::Achievements);
}

void PlayServicesManager::signInToShow(After what) {
    Client* c = client();
    if (!c) return;
    if (what != After::Nothing) after_ = what;
    c->signIn(guarded([](PlayServicesManager& m, bool success) {
        const After asked = m.after_;
        m.after_ = After::Nothing;
        std::function<void()> daily;
        std::swap(daily, m.dailyAfterSignIn_);
        if (!success) {
            if (daily) {
                m.dailyAsked_ = false;
                m.engine().log().error("The daily challenge needs the game services; sign in, then press Daily again.");
            }
            return;
        }
        m.OpenSave(false);
        m.reportDeviceBest();
        m.engine().log().debug("Logged in succesflly");
        if (daily) m.StartDaily(std::move(daily));
        // What the tap asked for, now that it can be shown.
        if (Client* signedIn = m.client(); signedIn && m.IsAuthenticated()) {
            if (asked == After::Leaderboard) signedIn->showLeaderboards();
            if (asked == After::Achievements) signedIn->showAchievements();
        }
    }));
}

void PlayServicesManager::UpdateLeaderBoard(int score) {
    if (score > heldReport_) {
        heldReport_ = score;
        heldAt_ = engine().store().commits();
    }
    sendHeldReport(false);
}

void PlayServicesManager::sendHeldReport(bool now) {
    if (heldReport_ == 0) return;
    const tv::Store& store = engine().store();
    // Nothing left to write: the best is on the device (or the store keeps nothing).
    // A write since it was held: that write carried it.
    if (!now && store.keepsFile() && store.dirty() && store.commits() == heldAt_) return;
    const int score = heldReport_;
    heldReport_ = 0;
    if (Client* c = client())
        c->reportScore(static_cast<std::int64_t>(score), GPGSIds::leaderboard_best_score, [](bool) {});
}

void PlayServicesManager::beforeExit() {
    sendHeldReport(true);
    // The same reading a start makes; a worse cloud record gets the device's best.
    if (IsAuthenticated()) OpenSave(false);
}

void PlayServicesManager::UnlockAchivement(std::string_view id) {
    if (!Instance) return;
    // Nothing to do with the answer: no function to call for it.
    if (Client* c = Instance->client()) c->unlockAchievement(id, {});
}

void PlayServicesManager::StartDaily(std::function<void()> ready) {
    Client* c = client();
    if (!c) return;
    dailyAsked_ = true;
    // A server hands the day's challenge to a signed-in player, with its ticket: the
    // Daily button may come before the launch's sign-in.
    if (!c->isSignedIn()) {
        dailyAfterSignIn_ = ready ? std::move(ready) : [] {};
        signInToShow(After::Nothing);
        return;
    }
    c->loadDailyChallenge(
        guarded([ready = std::move(ready)](PlayServicesManager& m, bool ok, const Client::DailyChallenge& challenge) {
            m.dailyAsked_ = false;
            if (!ok) {
                m.engine().log().error(
                    "The daily challenge could not be fetched from the game services; check the connection and "
                    "press Daily again.");
                return;
            }
            m.daily_ = challenge;
            m.dailyAnswered_ = std::chrono::steady_clock::now();
            if (ready) ready();
        }));
}

std::int64_t PlayServicesManager::dailySecondsLeft() const {
    if (!daily_) return 0;
    const auto passed =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - dailyAnswered_).count();
    return std::max<std::int64_t>(0, daily_->secondsLeft - passed);
}

void PlayServicesManager::ReportDaily(int score, Client::StandingReply reply) {
    Client* c = client();
    if (!c || !daily_) return;
    const std::string board = daily_->board;
    auto report = [board, score, reply = std::move(reply)](PlayServicesManager& self) {
        Client* services = self.client();
        if (!services) return;
        services->reportScore(score, board, self.guarded([board, reply](PlayServicesManager& m, bool) {
            // Asked after the report, so the rank counts this run.
            if (Client* now = m.client()) now->loadPlayerStanding(board, reply);
        }));
        // The next attempt's start (a server's comes with a ticket of its own).
        services->loadDailyChallenge(
            self.guarded([](PlayServicesManager& m, bool ok, const Client::DailyChallenge& next) {
                if (!ok || !m.daily_) return;
                m.daily_ = next;
                m.dailyAnswered_ = std::chrono::steady_clock::now();
            }));
    };
    // A daily run started straight from the menu may come before the launch's sign-in.
    if (c->isSignedIn()) {
        report(*this);
        return;
    }
    c->signIn(guarded([report](PlayServicesManager& m, bool ok) {
        if (ok) report(m);
    }));
}

void PlayServicesManager::ShowDailyBoard() {
    if (!daily_) return;
    if (IsAuthenticated())
        client()->showLeaderboard(daily_->board);
    else
        SignIn();
}

void PlayServicesManager::OpenSave(bool save) {
    isSaving = save;
    Client* c = client();
    if (!c) return;
    c->openSave(saves::Best, Client::DataSource::ReadCacheOrNetwork, Client::ConflictPolicy::UseMostRecentlySaved,
                guarded([](PlayServicesManager& m, Client::Status status, const Client::SaveHandle& handle) {
                    m.SaveGameOpened(status, handle);
                }));
}

void PlayServicesManager::SaveGameOpened(Client::Status status, const Client::SaveHandle& save) {
    if (status != Client::Status::Success) return;
    Client* c = client();
    if (!c) return;
    // The mode is the one found now, not the one at the request: see OpenSave.
    if (!isSaving) {
        c->readSave(save, guarded([](PlayServicesManager& m, Client::Status s, const std::vector<std::uint8_t>& bytes) {
                        m.SavedRead(s, bytes);
                    }));
        return;
    }
    const tv::Store& store = engine().store();
    const std::string record =
        CloudSaveRecord::build(store.getStringView(keys::Best, "0"), store.getStringView(keys::BestTime, kZeroTime));
    c->commitSave(
        save, "Saved at " + localDateTime(), std::vector<std::uint8_t>(record.begin(), record.end()),
        guarded([](PlayServicesManager& m, Client::Status s, const Client::SaveHandle& h) { m.SaveUpdate(s, h); }));
}

void PlayServicesManager::SavedRead(Client::Status status, const std::vector<std::uint8_t>& bytes) {
    if (status != Client::Status::Success) {
        restoredData = kReadError;
        return;
    }
    restoredData = decodeAscii(bytes);
    tv::Store& store = engine().store();
    Client* c = client();
    const std::string playerId = c ? c->playerId() : std::string();
    // The player signed out while this reading was on its way: whose record it is can
    // no longer be told, and tying the device's best to no player would let the next
    // sign-in replace it as another player's. That sign-in reads the save again.
    if (playerId.empty()) return;
    const bool samePlayer = deviceBestIsPlayers();

    if (restoredData.empty()) {
        // A save with no record yet gets this player's best, or it never would.
        if (samePlayer && store.hasKey(keys::Best) && parseScoreText(store.getStringView(keys::Best))) OpenSave(true);
        return;
    }

    const CloudSaveRecord::Decision d = CloudSaveRecord::decide(restoredData, store.getStringView(keys::Best, "0"),
                                                                store.getStringView(keys::BestTime), samePlayer);
    using Action = CloudSaveRecord::Action;
    switch (d.action) {
        case Action::Unreadable:
            repairRecord(samePlayer);
            return;
        case Action::TakeOver:
            store.setString(keys::Best, d.score);
            store.setString(keys::BestTime, d.time);
            store.setInt(keys::FirstTime, 0);
            break;
        case Action::Replace:
            store.setString(keys::Best, d.score);
            store.setString(keys::BestTime, d.time);
            break;
        case Action::WriteBack:
            OpenSave(true);
            break;
    }
    store.setString(keys::CurrentUser, playerId);
    store.setString(keys::Username, c ? c->displayName() : std::string());
}

void PlayServicesManager::repairRecord(bool samePlayer) {
    // A record nobody can read would stay for good, and the device's best never reach
    // the cloud again: this player's readable best replaces it, its bytes kept in the log.
    if (!samePlayer || CloudSaveRecord::readable(restoredData)) return;
    const tv::Store& store = engine().store();
    const std::string_view best = store.getStringView(keys::Best), time = store.getStringView(keys::BestTime);
    if (!CloudSaveRecord::readable(CloudSaveRecord::build(best, time))) return;
    std::string shown;
    for (const char ch : restoredData) {
        if (ch >= 0x20 && ch < 0x7f) {
            shown += ch;
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            shown += "\\x";
            shown += kHex[static_cast<unsigned char>(ch) >> 4];
            shown += kHex[ch & 15];
        }
    }
    engine().log().error("The cloud save held a record that cannot be read (\"" + shown +
                         "\"); it is replaced by this device's best, " + std::string(best) + " at " +
                         std::string(time) + ".");
    OpenSave(true);
}

void PlayServicesManager::signInGate() {
    // Once per launch (the intro raises the flag), when the menu stands still.
    if (!st || !AchievementRules::menuStandsStill(*st)) return;
    tv::Store& store = engine().store();
    if (store.getInt(keys::ForLogIn, 0) != 1) return;
    store.setInt(keys::ForLogIn, 0);
    SignIn();
}

void PlayServicesManager::scoreRules() {
    // Looked up by name until found, then kept: the reference reads as empty once its
    // object goes with its scene, and the next scene's judge is looked up again.
    if (!cL) cL = AchievementRules::findJudge(engine());
    if (!cL) return;
    // The rules remember nothing: every frame in which one holds asks again.
    for (const char* id : AchievementRules::runUnlocks(*cL))
        if (id) UnlockAchivement(id);
}

void PlayServicesManager::tutorialRule() {
    if (AchievementRules::tutorialCompleted(engine())) UnlockAchivement(GPGSIds::achievement_ready_to_start);
}

}  // namespace tolvane
