#include "services/ServicesOverlay.hpp"

#include <cmath>
#include <ctime>

#include "platform/Input.hpp"
#include "platform/Renderer.hpp"
#include "services/DailyChallenge.hpp"

namespace tolvane {

namespace {

std::string localDate(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    return std::string(buf, std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local));
}

}  // namespace

std::string ServicesOverlay::titleOf(std::string_view id) {
    if (std::string day; DailyChallenge::isChallengeBoard(id, &day)) return "Daily Challenge " + day;
    for (std::string_view prefix : {"achievement_", "leaderboard_"})
        if (id.substr(0, prefix.size()) == prefix) id.remove_prefix(prefix.size());
    std::string title;
    bool wordStart = true;
    for (char c : id) {
        if (c == '_') {
            title.push_back(' ');
            wordStart = true;
            continue;
        }
        title.push_back(wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        wordStart = false;
    }
    return title;
}

void ServicesOverlay::line(std::string text, bool highlight, std::int64_t rank) {
    lines_.push_back(std::move(text));
    highlight_.push_back(highlight);
    ranks_.push_back(rank);
}

float ServicesOverlay::lineY(std::size_t i, float h) {
    const float k = h / 1920.0f, rowH = 90 * k;
    // The title's row is taller than the others.
    return h * 0.9f - 80 * k - (i == 0 ? 0.0f : rowH * 1.4f + static_cast<float>(i - 1) * rowH);
}

std::optional<ServicesOverlay::Chosen> ServicesOverlay::takeChosen() {
    std::optional<Chosen> c;
    std::swap(c, chosen_);
    return c;
}

void ServicesOverlay::showLeaderboard(std::string_view board, const std::vector<Entry>& top,
                                      const std::string& playerId, const std::optional<Entry>& own) {
    lines_.clear();
    highlight_.clear();
    ranks_.clear();
    board_ = board;
    picked_ = 0;
    line(titleOf(board), false);
    bool ownShown = false;
    for (const Entry& e : top) {
        const bool mine = e.playerId == playerId;
        ownShown = ownShown || mine;
        line(std::to_string(e.rank) + ".  " + e.name + (mine ? " (you)" : "") + "   " + std::to_string(e.score), mine,
             e.rank);
    }
    if (top.empty()) line("No scores yet", false);
    if (!ownShown && own) {
        // The player's own place, below the top rows.
        line("...", false);
        line(std::to_string(own->rank) + ".  " + own->name + " (you)   " + std::to_string(own->score), true, own->rank);
    }
    open_ = true;
    ++version_;
}

void ServicesOverlay::showAchievements(const std::vector<std::string>& ids,
                                       const std::function<std::int64_t(std::string_view)>& unlockedAt) {
    lines_.clear();
    highlight_.clear();
    ranks_.clear();
    board_.clear();
    picked_ = 0;
    line("Achievements", false);
    for (const std::string& id : ids) {
        const std::int64_t at = unlockedAt(id);
        line(titleOf(id) + (at ? "   unlocked " + localDate(at) : "   locked"), at != 0);
    }
    open_ = true;
    ++version_;
}

void ServicesOverlay::handleInput(tv::Input& input) {
    auto choose = [this](std::size_t i) {
        chosen_ = Chosen{board_, ranks_[i]};
        close();
    };
    for (const tv::Touch& t : input.touches()) {
        if (t.phase != tv::TouchPhase::Began) continue;
        // A tap on a row watches its run; anywhere else closes the screen.
        const float h = static_cast<float>(screenH_), half = 45 * h / 1920.0f;
        const float fromTop = h - t.position.y;
        for (std::size_t i = 1; i < lines_.size(); ++i)
            if (ranks_[i] > 0 && std::fabs(fromTop - (h - lineY(i, h))) < half) return choose(i);
        close();
        return;
    }
    // Previous and next pick a row among those with a run; fire watches it.
    const auto step = [this](int dir) {
        for (std::size_t n = 0, i = picked_; n < lines_.size(); ++n) {
            i = (i + lines_.size() + static_cast<std::size_t>(dir)) % lines_.size();
            if (ranks_[i] > 0) {
                picked_ = i;
                ++version_;
                return;
            }
        }
    };
    for (const tv::Key k : input.keys()) {
        if (k == tv::Key::Next) step(1);
        if (k == tv::Key::Previous) step(-1);
        if (k == tv::Key::Fire && picked_ > 0) return choose(picked_);
    }
}

void ServicesOverlay::draw(tv::Renderer& r, int screenW, int screenH) {
    screenH_ = screenH;
    const float w = static_cast<float>(screenW), h = static_cast<float>(screenH);
    const float k = h / 1920.0f;
    r.drawRect({w / 2, h / 2}, {w, h}, {0, 0, 0, 200});
    r.drawRect({w / 2, h / 2}, {w * 0.9f, h * 0.8f}, {30, 34, 44, 245});
    const float rowH = 90 * k;
    // Cache ids of their own, far from the objects' ids.
    constexpr std::uint64_t kCacheBase = 0xC10D000000000000ull;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const bool title = i == 0;
        const float y = lineY(i, h);
        if (i == picked_ && i > 0) r.drawRect({w / 2, y}, {w * 0.86f, rowH}, {70, 78, 96, 255});
        const tv::Color c = title           ? tv::Color{255, 255, 255, 255}
                            : highlight_[i] ? tv::Color{255, 214, 90, 255}
                                            : tv::Color{190, 196, 210, 255};
        r.drawText({kCacheBase + i,
                    version_,
                    lines_[i],
                    static_cast<int>((title ? 64 : 42) * k + 0.5f),
                    c,
                    {w / 2, y},
                    {w * 0.85f, rowH},
                    title ? tv::TextAlign::Center : tv::TextAlign::Left,
                    title});
    }
    r.drawText({kCacheBase + lines_.size(),
                version_,
                board_.empty() ? "Tap to close" : "Tap a row to watch its run, elsewhere to close",
                static_cast<int>(36 * k + 0.5f),
                {150, 156, 170, 255},
                {w / 2, h * 0.1f + 50 * k},
                {w * 0.85f, rowH},
                tv::TextAlign::Center,
                false});
}

}  // namespace tolvane
