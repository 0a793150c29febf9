#pragma once
#include <memory>
#include <string>

#include "platform/world/GameServicesClient.hpp"
#include "services/HttpGameServices.hpp"

namespace tolvane::app {

// The HTTP services client lives in a module of its own, loaded only when the player
// names a services server: a game against the local cloud never loads the HTTP, TLS
// and compression libraries the client needs. The module stays loaded to the end.
class OnlineModule {
public:
    // Where the program looks for it: beside itself (a build), then in the library
    // folder of its install.
    static constexpr const char* kFile = "libtolvane-online.so";

    // The client, or null with the reason (and what to do) in error.
    static std::unique_ptr<tv::GameServicesClient> open(HttpGameServices::Options options, std::string& error);
    // HttpGameServices::accountAction on a client this module opened.
    static bool account(tv::GameServicesClient& client, const std::string& action, const std::string& argument,
                        std::string& message);
    // HttpGameServices::drain on a client this module opened.
    static bool drain(tv::GameServicesClient& client, double seconds, bool untilOffline);
};

}  // namespace tolvane::app
