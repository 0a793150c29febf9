/*
 * Builds and draws a panel of text lines, a leaderboard or a list of achievements, and turns taps
 * and keys into choices. The show methods refill three parallel vectors (text, highlight, rank)
 * and open the panel; draw() and handleInput() place rows with the same geometry helpers, so a tap
 * lands on the row that is seen. Choices wait in chosen_ and switched_ until the owner takes them.
 * Taps are measured against the screen size that the last draw() stored.
 */
#include "services/ServicesOverlay.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "platform/render/Renderer.hpp"
#include "platform/world/Input.hpp"
#include "services/DailyChallenge.hpp"

namespace tolvane {

namespace {

std::string localDate(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    // strftime returns the number of characters written, 16 for a four-digit year, so the string
    // holds just the text and not the rest of the buffer.
    return std::string(buf, std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local));
}

}  // namespace

std::string ServicesOverlay::titleOf(std::string_view id) {
    if (std::string day; DailyChallenge::isChallengeBoard(id, &day)) return "Daily Challenge " + day;
    // "achievement_first_win" loses its prefix and becomes "First Win". Only a to z at the start
    // of a word is raised; digits and other bytes pass unchanged.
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

// Rows must be added through here: the three vectors share one index, and a missing entry in one
// would shift the rest. A rank above 0 is what makes a row selectable.
void ServicesOverlay::line(std::string text, bool highlight, std::int64_t rank) {
    lines_.push_back(std::move(text));
    highlight_.push_back(highlight);
    ranks_.push_back(rank);
}

float ServicesOverlay::rowHeight(float h, std::size_t lines) {
    const float k = h / 1920.0f, rowH = 90 * k;
    // Rows between the title and the hint at the foot of the panel; lower ones when
    // more lines show than fit at the usual height.
    const float room = h * 0.8f - 130 * k;
    // The extra 0.4 pays for the title's row, which takes 1.4 rows. At h = 1920 the room is 1406,
    // so 15 lines keep the height of 90, while 20 lines shrink to 1406 / 20.4, about 69.
    return lines == 0 ? rowH : std::min(rowH, room / (static_cast<float>(lines) + 0.4f));
}

float ServicesOverlay::lineY(std::size_t i, float h, std::size_t lines) {
    const float k = h / 1920.0f, rowH = rowHeight(h, lines);
    // The title's row is taller than the others.
    return h * 0.9f - 80 * k - (i == 0 ? 0.0f : rowH * 1.4f + static_cast<float>(i - 1) * rowH);
}

tv::Vec2 ServicesOverlay::tabAt(Period p, float w, float h) const {
    const float third = w * 0.85f / 3;
    // Relies on the periods being numbered 0, 1 and 2 from left to right. For w = 1080 a third is
    // 306, which puts the centres at 234, 540 and 846.
    return {w / 2 + (static_cast<float>(static_cast<int>(p)) - 1) * third, lineY(tabsLine_, h, lines_.size())};
}

std::optional<ServicesOverlay::Chosen> ServicesOverlay::takeChosen() {
    std::optional<Chosen> c;
    // Swapping with an empty optional hands the choice over and clears it in one step, so the same
    // choice isn't taken twice.
    std::swap(c, chosen_);
    return c;
}

std::optional<std::string> ServicesOverlay::takePeriodSwitch() {
    std::optional<std::string> s;
    std::swap(s, switched_);
    return s;
}

void ServicesOverlay::showLeaderboard(std::string_view board, const std::vector<Entry>& top,
                                      const std::string& playerId, const std::optional<Entry>& own,
                                      const std::vector<Entry>& around, bool periods) {
    lines_.clear();
    highlight_.clear();
    ranks_.clear();
    board_ = board;
    picked_ = 0;
    // Without tabs the player can't change the period here, so one chosen on an earlier board must
    // not linger.
    if (!periods) period_ = Period::All;
    line(titleOf(BoardPeriod::baseOf(board)), false);
    tabsLine_ = periods ? lines_.size() : 0;
    if (periods) line("", false);  // drawn as the tabs
    auto row = [&](const Entry& e) {
        const bool mine = e.playerId == playerId;
        line(std::to_string(e.rank) + ".  " + e.name + (mine ? " (you)" : "") + "   " + std::to_string(e.score), mine,
             e.rank);
    };
    bool ownShown = false;
    for (const Entry& e : top) {
        ownShown = ownShown || e.playerId == playerId;
        row(e);
    }
    if (top.empty()) line("No scores yet", false);
    // The player's neighbourhood below the top rows, without the rows shown already.
    std::vector<Entry> near;
    // Players are matched by id, not by rank, so someone listed in both places appears once.
    for (const Entry& e : around)
        if (std::none_of(top.begin(), top.end(), [&](const Entry& t) { return t.playerId == e.playerId; }))
            near.push_back(e);
    // The player's own entry is the fallback, used only when neither the top rows nor the
    // neighbourhood gave a row for it.
    if (near.empty() && !ownShown && own) near.push_back(*own);
    if (!near.empty()) {
        // The dots stand for skipped ranks: after a top ending at rank 10, a neighbourhood
        // starting at 11 follows directly, one starting at 12 gets the dots.
        if (top.empty() || near.front().rank > top.back().rank + 1) line("...", false);
        for (const Entry& e : near) row(e);
    }
    open_ = true;
    // Cache ids repeat from one screen to the next, so the version is what tells the new texts
    // from the old.
    ++version_;
}

void ServicesOverlay::showAchievements(const std::vector<std::string>& ids,
                                       const std::function<std::int64_t(std::string_view)>& unlockedAt) {
    lines_.clear();
    highlight_.clear();
    ranks_.clear();
    board_.clear();
    tabsLine_ = 0;
    picked_ = 0;
    line("Achievements", false);
    for (const std::string& id : ids) {
        const std::int64_t at = unlockedAt(id);
        // A time of 0 means locked, and it also decides the highlight.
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
    // The first touch that begins settles the matter and returns, so later touches and the keys of
    // that frame are not looked at.
    for (const tv::Touch& t : input.touches()) {
        if (t.phase != tv::TouchPhase::Began) continue;
        // A tap on a tab shows its period's board; on a row watches its run; anywhere
        // else closes the screen.
        const float w = static_cast<float>(screenW_), h = static_cast<float>(screenH_);
        const float half = rowHeight(h, lines_.size()) / 2;
        if (tabsLine_ > 0 && std::fabs(t.position.y - lineY(tabsLine_, h, lines_.size())) < half)
            for (const Period p : BoardPeriod::kAll)
                if (std::fabs(t.position.x - tabAt(p, w, h).x) < w * 0.85f / 6) {
                    // A tap on the tab already shown does nothing but keep the panel open. A new
                    // period leaves the board's base id in switched_, and the owner answers by
                    // showing the board again.
                    if (p != period_) {
                        period_ = p;
                        switched_ = BoardPeriod::baseOf(board_);
                    }
                    return;
                }
        // Starts below the title. Lines without a rank above 0, such as the dots, are passed over,
        // so a tap on them closes the panel.
        for (std::size_t i = 1; i < lines_.size(); ++i)
            if (ranks_[i] > 0 && std::fabs(t.position.y - lineY(i, h, lines_.size())) < half) return choose(i);
        close();
        return;
    }
    // Previous and next pick a row among those with a run; fire watches it.
    const auto step = [this](int dir) {
        // Adding the size before the modulo lets -1 wrap: with 5 lines, going back from 0 gives 0
        // + 5 - 1 = 4. At most one full round is made, so with no ranked row picked_ stays as it
        // was, and an empty list never reaches the modulo.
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
        // A picked_ of 0 means no row is picked yet, and fire then does nothing.
        if (k == tv::Key::Fire && picked_ > 0) return choose(picked_);
    }
}

void ServicesOverlay::draw(tv::Renderer& r, int screenW, int screenH) {
    screenW_ = screenW;
    screenH_ = screenH;
    const float w = static_cast<float>(screenW), h = static_cast<float>(screenH);
    const float k = h / 1920.0f;
    r.drawRect({w / 2, h / 2}, {w, h}, {0, 0, 0, 200});
    r.drawRect({w / 2, h / 2}, {w * 0.9f, h * 0.8f}, {30, 34, 44, 245});
    // Row text shrinks with the rows: at h = 1920 and 20 lines the factor is about 0.77, which
    // takes the size from 42 to 32.
    const float rowH = rowHeight(h, lines_.size()), shrink = rowH / (90 * k);
    // Cache ids of their own, far from the objects' ids.
    constexpr std::uint64_t kCacheBase = 0xC10D000000000000ull;
    const tv::Color dim{190, 196, 210, 255}, bright{255, 255, 255, 255}, picked{70, 78, 96, 255};
    const int rowText = static_cast<int>(42 * k * shrink + 0.5f);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const bool title = i == 0;
        const float y = lineY(i, h, lines_.size());
        if (i == tabsLine_ && i > 0) {
            // The periods side by side, the one shown marked as a picked row is.
            const float third = w * 0.85f / 3;
            for (const Period p : BoardPeriod::kAll) {
                const tv::Vec2 at = tabAt(p, w, h);
                if (p == period_) r.drawRect(at, {third - 8 * k, rowH * 0.9f}, picked);
                // The offset keeps the tabs' cache ids apart from the lines' own, which count up
                // from the base.
                r.drawText({kCacheBase + 0x1000 + static_cast<std::uint64_t>(p),
                            version_,
                            std::string(BoardPeriod::titleOf(p)),
                            rowText,
                            p == period_ ? bright : dim,
                            at,
                            {third, rowH},
                            tv::TextAlign::Center,
                            p == period_});
            }
            continue;
        }
        // Drawn before the text so that the bar lies behind it.
        if (i == picked_ && i > 0) r.drawRect({w / 2, y}, {w * 0.86f, rowH}, picked);
        const tv::Color c = title ? bright : highlight_[i] ? tv::Color{255, 214, 90, 255} : dim;
        r.drawText({kCacheBase + i,
                    version_,
                    lines_[i],
                    title ? static_cast<int>(64 * k + 0.5f) : rowText,
                    c,
                    {w / 2, y},
                    {w * 0.85f, rowH},
                    title ? tv::TextAlign::Center : tv::TextAlign::Left,
                    title});
    }
    // The hint takes the id just past the last line's, so it can't share one with a row.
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
