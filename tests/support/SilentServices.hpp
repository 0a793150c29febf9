/*
 * Gives tests a complete game-services client with no effects, so a derived class overrides just
 * the request it watches. It holds no state, and its answers agree with each other: not signed in,
 * with an empty id and name.
 */
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/world/GameServicesClient.hpp"

namespace testing_support {

// A game-services client that answers nothing and refuses everything; tests derive
// from it and count the one request they care about.
class SilentServices : public tv::GameServicesClient {
public:
    void configure(const Configuration&) override {}
    void setDebugLogging(bool) override {}
    void initialize() override {}
    void activate() override {}
    // The reply is dropped without being called, here and in the requests below, so code that
    // waits for an answer keeps waiting.
    void signIn(SignInReply) override {}
    bool isSignedIn() const override { return false; }
    std::string playerId() const override { return {}; }
    std::string displayName() const override { return {}; }
    void signOut() override {}
    void reportScore(std::int64_t, std::string_view, StatusReply) override {}
    void unlockAchievement(std::string_view, StatusReply) override {}
    void showLeaderboards() override {}
    void showAchievements() override {}
    void openSave(std::string_view, DataSource, ConflictPolicy, OpenReply) override {}
    void readSave(const SaveHandle&, ReadReply) override {}
    void commitSave(const SaveHandle&, std::string_view, std::vector<std::uint8_t>, CommitReply) override {}
    // No request leaves anything queued, so there is nothing to deliver.
    void pump() override {}
};

}  // namespace testing_support
