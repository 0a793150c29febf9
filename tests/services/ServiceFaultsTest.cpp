// Many autoplayed runs against a game service that fails, answers late, out of order,
// twice or never, and signs the player out while requests are pending. After one
// clean visit to the menu the cloud and the device both hold the highest score
// reached, and no reply ever had an effect twice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>

#include "autoplay/Autoplayer.hpp"
#include "core/Catalog.hpp"
#include "services/CloudFile.hpp"
#include "services/PlayServicesManager.hpp"
#include "support/Harness.hpp"

namespace tolvane {
namespace {

using Client = tv::GameServicesClient;
using testing_support::CloudFile;
using testing_support::Harness;

// Stands between the game and the local service and watches every reply: a delivery
// that makes the game ask again or change the stored best counts as handled. The same
// reply handled twice is the fault this looks for.
class WatchedClient : public Client {
public:
    WatchedClient(LocalGameServices::Options o, const tv::Store& store)
        : inner_(std::make_unique<LocalGameServices>(std::move(o))), store_(store) {}

    LocalGameServices& inner() { return *inner_; }
    // Replies that had an effect more than once.
    int handledTwice() const {
        int n = 0;
        for (const auto& [id, effects] : effects_) n += effects > 1 ? 1 : 0;
        return n;
    }

    void configure(const Configuration& c) override { inner_->configure(c); }
    void setDebugLogging(bool on) override { inner_->setDebugLogging(on); }
    void initialize() override { inner_->initialize(); }
    void activate() override { inner_->activate(); }
    void signIn(SignInReply reply) override { inner_->signIn(watch(std::move(reply))); }
    bool isSignedIn() const override { return inner_->isSignedIn(); }
    std::string playerId() const override { return inner_->playerId(); }
    std::string displayName() const override { return inner_->displayName(); }
    void signOut() override { inner_->signOut(); }
    void reportScore(std::int64_t score, std::string_view board, StatusReply reply) override {
        inner_->reportScore(score, board, watch(std::move(reply)));
    }
    void unlockAchievement(std::string_view id, StatusReply reply) override {
        inner_->unlockAchievement(id, watch(std::move(reply)));
    }
    void showLeaderboards() override { inner_->showLeaderboards(); }
    void showAchievements() override { inner_->showAchievements(); }
    void openSave(std::string_view name, DataSource source, ConflictPolicy policy, OpenReply reply) override {
        inner_->openSave(name, source, policy, watch(std::move(reply)));
    }
    void readSave(const SaveHandle& save, ReadReply reply) override { inner_->readSave(save, watch(std::move(reply))); }
    void commitSave(const SaveHandle& save, std::string_view description, std::vector<std::uint8_t> data,
                    CommitReply reply) override {
        inner_->commitSave(save, description, std::move(data), watch(std::move(reply)));
    }
    void pump() override { inner_->pump(); }

private:
    std::string stored() const {
        std::string s;
        for (const char* k : {keys::Best, keys::BestTime, keys::CurrentUser, keys::Username})
            s += std::string(store_.getStringView(k, "<unset>")) + "|";
        return s + std::to_string(store_.getInt(keys::FirstTime, 1));
    }

    template <class Reply>
    Reply watch(Reply reply) {
        ++requests_;
        if (!reply) return reply;
        const std::uint64_t id = ++ids_;
        return [this, id, reply = std::move(reply)](auto... args) {
            const std::uint64_t asked = requests_;
            const std::string before = stored();
            reply(args...);
            if (requests_ != asked || stored() != before) ++effects_[id];
        };
    }

    std::unique_ptr<LocalGameServices> inner_;
    const tv::Store& store_;
    std::uint64_t requests_ = 0, ids_ = 0;
    std::map<std::uint64_t, int> effects_;
};

struct Outcome {
    int highest = 0;
    std::string device, cloud;
    int handledTwice = 0, stuck = 0;
};

// One round of `runs` autoplayed runs under a fault schedule drawn from `seed`.
Outcome playWithFaults(std::uint64_t seed, int runs) {
    using Request = LocalGameServices::Request;
    using Fault = LocalGameServices::Fault;
    CloudFile cloud;
    Harness h(1080, 1920, seed);
    auto owned = std::make_unique<WatchedClient>(cloud.options("ana", "Ana"), h.engine.store());
    WatchedClient& client = *owned;
    LocalGameServices& service = client.inner();
    h.engine.setServices(std::move(owned));

    Autoplayer::Config config;
    config.seed = seed;
    config.runs = runs;
    config.strongShare = 0.3f;
    Autoplayer bot(h.engine, config);
    std::mt19937_64 rng(seed * 7919 + 1);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    constexpr Request kRequests[] = {Request::SignIn, Request::Open, Request::Read, Request::Commit};
    constexpr Fault kFaults[] = {Fault::Fail, Fault::Late, Fault::Twice, Fault::Never};
    constexpr double kFrame = 1.0 / 25.0;

    h.load(scenes::Intro);
    for (int frame = 0; !bot.done() && frame < runs * 4000; ++frame) {
        if (chance(rng) < 0.02)
            service.inject(kRequests[rng() % std::size(kRequests)], kFaults[rng() % std::size(kFaults)],
                           static_cast<int>(rng() % 40));
        if (chance(rng) < 0.01) service.setReverseOrder(!(rng() % 2));
        if (service.pendingReplies() > 0 && chance(rng) < 0.01) service.signOut();
        // Signed out, the player now and then signs in again from a menu button.
        if (!service.isSignedIn() && PlayServicesManager::Instance && chance(rng) < 0.002)
            PlayServicesManager::Instance->SignIn();
        bot.beforeFrame(kFrame);
        h.frames(1, kFrame);
    }
    EXPECT_TRUE(bot.done()) << "seed " << seed << ": the runs did not finish";

    // The next clean visit to the menu, signed in: its reading puts the best in the cloud.
    service.clearFaults();
    h.frames(60, kFrame);  // late replies come in
    h.load(scenes::MainMenu);
    h.frames(1, kFrame);
    if (!service.isSignedIn() && PlayServicesManager::Instance) PlayServicesManager::Instance->SignIn();
    for (int i = 0; i < 200 && service.pendingReplies() > 0; ++i) h.frames(1, kFrame);
    h.frames(5, kFrame);

    Outcome out;
    out.highest = bot.highestScore();
    out.device = h.engine.store().getString(keys::Best, "0");
    const std::vector<std::uint8_t> record = service.latestSave(saves::Best);
    const std::string text(record.begin(), record.end());
    out.cloud = text.substr(0, text.find('|'));
    out.handledTwice = client.handledTwice();
    out.stuck = bot.stuckScenes();
    return out;
}

int rounds() {
    // More with TOLVANE_FAULT_ROUNDS=N for a long run by hand.
    const char* n = std::getenv("TOLVANE_FAULT_ROUNDS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 8;
}

TEST(ServiceFaults, CloudAndDeviceEndOnTheHighestScoreAndNoReplyActsTwice) {
    const int n = rounds();
    for (int s = 1; s <= n; ++s) {
        SCOPED_TRACE("seed " + std::to_string(s));
        const Outcome o = playWithFaults(static_cast<std::uint64_t>(s), 6);
        EXPECT_EQ(o.device, std::to_string(o.highest));
        EXPECT_EQ(o.cloud, std::to_string(o.highest));
        EXPECT_EQ(o.handledTwice, 0);
        EXPECT_EQ(o.stuck, 0);
    }
}

}  // namespace
}  // namespace tolvane
