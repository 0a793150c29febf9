#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// Exposed level parameters in decibels attenuate named groups of sources.
class AudioMixer {
public:
    // Which parameters attenuate a group; the scene data decides.
    void route(std::string group, std::vector<std::string> params);
    void setFloat(std::string_view param, float db);
    bool getFloat(std::string_view param, float& db) const;
    float groupGain(std::string_view group) const;

private:
    std::map<std::string, float, std::less<>> levels_;
    std::map<std::string, std::vector<std::string>, std::less<>> routes_;
};

}  // namespace tv
