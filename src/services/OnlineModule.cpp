// The entry points of the online services module (libtolvane-online.so), which the
// desktop program loads only when it plays against a services server.
#include <memory>

#include "services/HttpGameServices.hpp"

extern "C" {

tv::GameServicesClient* tolvane_online_open(tolvane::HttpGameServices::Options* options) {
    return std::make_unique<tolvane::HttpGameServices>(std::move(*options)).release();
}

bool tolvane_online_drain(tv::GameServicesClient* client, double seconds, bool untilOffline) {
    return static_cast<tolvane::HttpGameServices*>(client)->drain(seconds, untilOffline);
}
}
