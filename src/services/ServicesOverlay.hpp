#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/world/GameServicesClient.hpp"
#include "platform/world/Math.hpp"
#include "services/BoardPeriod.hpp"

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
    // How many of a board's first rows show, and of the rows on either side of the
    // player's own.
    static constexpr int kTopRows = 10;
    static constexpr int kAroundRows = 5;
    // top: the board's first rows, best first; own: the player's entry, shown below
    // the top rows when it is not among them; around: the player's row with the rows
    // on either side, shown below the top rows (own alone while it is empty);
    // periods: the board has boards of the week and the day, switched by tabs.
    void showLeaderboard(std::string_view board, const std::vector<Entry>& top, const std::string& playerId,
                         const std::optional<Entry>& own, const std::vector<Entry>& around = {}, bool periods = false);
    // The period whose board the tabs show; the client asks for that one's rows.
    using Period = BoardPeriod::Period;
    Period period() const { return period_; }
    // The board of all time whose tabs the player switched, taken once: the client
    // shows the chosen period's board of it.
    std::optional<std::string> takePeriodSwitch();
    // unlockedAt: seconds since 1970 of an achievement's unlock, 0 while it is locked.
    void showAchievements(const std::vector<std::string>& ids,
                          const std::function<std::int64_t(std::string_view)>& unlockedAt);

    // A row chosen on the leaderboard, to be watched: tapped, or picked with the
    // previous and next keys and fired. Taken once.
    using Chosen = tv::GameServicesClient::WatchRequest;
    std::optional<Chosen> takeChosen();
    // The middle of line i's row (0: the title) on a screen of height h, y up, when the
    // screen shows `lines` lines (title included): more than fit make every row lower.
    static float lineY(std::size_t i, float h, std::size_t lines = 0);
    static float rowHeight(float h, std::size_t lines);
    // The line of the period tabs, 0 when the board has none.
    std::size_t tabsLine() const { return tabsLine_; }
    // The middle of a period's tab on a screen of w x h.
    tv::Vec2 tabAt(Period p, float w, float h) const;

    bool open() const { return open_; }
    // The lines shown, the title first, for tests.
    const std::vector<std::string>& lines() const { return lines_; }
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
    std::size_t tabsLine_ = 0;
    Period period_ = Period::All;
    std::optional<std::string> switched_;
    std::size_t picked_ = 0;  // the line the keys picked; 0: none yet
    std::optional<Chosen> chosen_;
    int screenW_ = 1080, screenH_ = 1920;
    std::uint32_t version_ = 1;
};

}  // namespace tolvane
