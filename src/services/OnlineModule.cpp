// The entry points of the online services module (libtolvane-online.so), which the
// desktop program loads only when it plays against a services server.
#include <cstdio>
#include <memory>
#include <string>

#include "services/HttpGameServices.hpp"

extern "C" {

tv::GameServicesClient* tolvane_online_open(tolvane::HttpGameServices::Options* options) {
    return std::make_unique<tolvane::HttpGameServices>(std::move(*options)).release();
}

// An account action (HttpGameServices::accountAction); its message is copied into
// message, cut to size.
bool tolvane_online_account(tv::GameServicesClient* client, const char* action, const char* argument, char* message,
                            std::size_t size) {
    std::string said;
    const bool ok = static_cast<tolvane::HttpGameServices*>(client)->accountAction(action, argument, 20, said);
    std::snprintf(message, size, "%s", said.c_str());
    return ok;
}

bool tolvane_online_drain(tv::GameServicesClient* client, double seconds, bool untilOffline) {
    return static_cast<tolvane::HttpGameServices*>(client)->drain(seconds, untilOffline);
}
}
