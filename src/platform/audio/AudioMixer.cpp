/*
 * Turns the decibel levels stored by parameter name into one linear gain per group, worked out
 * afresh on each query, so routes and levels may be set in any order.
 */
#include "audio/AudioMixer.hpp"

#include "world/Math.hpp"

namespace tv {

void AudioMixer::route(std::string group, std::vector<std::string> params) {
    routes_[std::move(group)] = std::move(params);
}

void AudioMixer::setFloat(std::string_view param, float db) {
    auto it = levels_.find(param);
    if (it == levels_.end())
        levels_.emplace(std::string(param), db);
    else
        it->second = db;
}

bool AudioMixer::getFloat(std::string_view param, float& db) const {
    auto it = levels_.find(param);
    if (it == levels_.end()) return false;
    db = it->second;
    return true;
}

float AudioMixer::groupGain(std::string_view group) const {
    auto r = routes_.find(group);
    if (r == routes_.end()) return 1.0f;
    float gain = 1.0f;
    for (const std::string& p : r->second) {
        float db;
        // A routed parameter with no level yet is skipped; gains multiply, so 0.5 and 0.5 give
        // 0.25.
        if (getFloat(p, db)) gain *= decibelsToGain(db);
    }
    return gain;
}

}  // namespace tv
