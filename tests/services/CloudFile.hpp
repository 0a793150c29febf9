/*
 * Gives a test its own cloud database path in a fresh temporary directory and builds game-services
 * clients that use it. Clients made from one CloudFile share that database, which lets a test play
 * several devices or players.
 */
#pragma once
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/world/Engine.hpp"
#include "services/GPGSIds.hpp"
#include "services/LocalGameServices.hpp"

namespace testing_support {

// A cloud database of its own for one test, removed afterwards.
class CloudFile {
public:
    CloudFile() {
        // The counter separates objects within one process, and the process id separates test
        // processes running side by side.
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("tolvane-cloud-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(dir_);
    }
    ~CloudFile() {
        // Taking an error code keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // A copy would remove the same directory a second time, possibly while the other object still
    // uses it.
    CloudFile(const CloudFile&) = delete;
    CloudFile& operator=(const CloudFile&) = delete;

    std::string path() const { return (dir_ / "cloud.db").string(); }

    tolvane::LocalGameServices::Options options(const std::string& id, const std::string& name) const {
        tolvane::LocalGameServices::Options o;
        o.cloudPath = path();
        o.playerId = id;
        o.playerName = name;
        for (auto a : tolvane::GPGSIds::achievements) o.achievements.emplace_back(a);
        o.leaderboards = {tolvane::GPGSIds::leaderboard_best_score};
        return o;
    }
    // Gives the engine a client on this cloud and returns it.
    tolvane::LocalGameServices& attach(tv::Engine& engine, const std::string& id = "ana",
                                       const std::string& name = "Ana") {
        auto client = std::make_unique<tolvane::LocalGameServices>(options(id, name));
        // Taken before the move; valid as long as the engine keeps this client.
        tolvane::LocalGameServices& c = *client;
        engine.setServices(std::move(client));
        return c;
    }

private:
    std::filesystem::path dir_;
};

}  // namespace testing_support
