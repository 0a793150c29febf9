#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/GameServicesClient.hpp"

namespace tv {
class Input;
class Renderer;
}  // namespace tv

namespace tolvane {

// The game services' own screens over the game, the leaderboard and the
// achievements, as lines of text built when a screen opens; any touch closes it.
// Every services client draws them the same way.
class ServicesOverlay {
public:
    struct Entry {
        std::int64_t rank = 0;
        std::string playerId, name;
        std::int64_t score = 0;
    };
    // top: the board's first rows, best first; own: the player's entry, shown below
    // the top rows when it is not among them.
    void showLeaderboard(std::string_view board, const std::vector<Entry>& top, const std::string& playerId,
                         const std::optional<Entry>& own);
    // unlockedAt: seconds since 1970 of an achievement's unlock, 0 while it is locked.
    void showAchievements(const std::vector<std::string>& ids,
                          const std::function<std::int64_t(std::string_view)>& unlockedAt);

    // A row chosen on the leaderboard, to be watched: tapped, or picked with the
    // previous and next keys and fired. Taken once.
    using Chosen = tv::GameServicesClient::WatchRequest;
    std::optional<Chosen> takeChosen();
    // The middle of line i's row (0: the title) on a screen of height h, y up.
    static float lineY(std::size_t i, float h);

    bool open() const { return open_; }
    void close() { open_ = false; }
    void handleInput(tv::Input& input);
    // Also learns the screen's height, by which taps find their rows.
    void draw(tv::Renderer& r, int screenW, int screenH);

    // Title of an identifier: "achievement_tolvane_pro" -> "Tolvane Pro".
    static std::string titleOf(std::string_view id);

private:
    void line(std::string text, bool highlight, std::int64_t rank = 0);

    bool open_ = false;
    std::vector<std::string> lines_;
    std::vector<bool> highlight_;
    std::vector<std::int64_t> ranks_;  // the rank a line shows, 0 for none
    std::string board_;
    std::size_t picked_ = 0;  // the line the keys picked; 0: none yet
    std::optional<Chosen> chosen_;
    int screenH_ = 1920;
    std::uint32_t version_ = 1;
};

}  // namespace tolvane
