// How well each text and control stands out from what lies under it, read from the
// drawn pixels: 4.5:1 for texts, 3:1 for icons and controls (the usual minimums).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "core/Catalog.hpp"
#include "platform/backends/headless/HeadlessBackend.hpp"
#include "platform/backends/sdl/SdlRenderer.hpp"
#include "platform/world/GameObject.hpp"
#include "play/HoopMovement.hpp"
#include "play/PauseGame.hpp"
#include "support/Harness.hpp"

namespace {

using namespace tolvane;
using testing_support::Harness;

// Turns an sRGB level into linear light. Levels up to 10 fall on the straight part near black, the
// rest on the curve.
double channel(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// The weights add up to 1, so white has luminance 1 and black 0.
double luminance(tv::Color c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); }
// The order of the two colours does not matter. Black on white gives 1.05 / 0.05 = 21, equal
// colours give 1, and the 0.05 keeps the divisor above zero.
double ratio(tv::Color a, tv::Color b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Within an object's rectangle: its backdrop is the colour most of it shows, and the
// object's own ink the pixel that stands out from that the most.
double contrastOf(const tv::SdlRenderer& r, const tv::GameObject& o) {
    // Position and size are used directly as pixel coordinates, which holds because the picture is
    // drawn at the game's own size.
    const tv::Vec3 c = o.position(), s = o.lossyScale();
    // fabs keeps a mirrored object, whose scale is negative, from giving an empty rectangle.
    const float hw = 0.5f * o.rectSize().x * std::fabs(s.x), hh = 0.5f * o.rectSize().y * std::fabs(s.y);
    std::map<std::uint32_t, int> counts;
    std::vector<tv::Color> seen;
    for (int y = static_cast<int>(c.y - hh); y < static_cast<int>(c.y + hh); ++y)
        for (int x = static_cast<int>(c.x - hw); x < static_cast<int>(c.x + hw); ++x) {
            const tv::Color p = r.pixel(x, y);
            ++counts[(std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b];
            seen.push_back(p);
        }
    // An empty rectangle answers 0, below every minimum, so the row fails. It also keeps
    // max_element from returning the end, which must not be dereferenced.
    if (counts.empty()) return 0;
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    const tv::Color back{static_cast<std::uint8_t>(most->first >> 16), static_cast<std::uint8_t>(most->first >> 8),
                         static_cast<std::uint8_t>(most->first), 255};
    double best = 1;
    // One pixel decides. The soft edges of thin letters therefore do not lower the result, but the
    // ink has to reach its full colour somewhere.
    for (const tv::Color& p : seen) best = std::max(best, ratio(p, back));
    return best;
}

// One measurement: load the scene, let setUp bring it to the wanted state, then measure the named
// object against the minimum.
struct Row {
    const char* what;
    const char* scene;
    std::function<void(Harness&)> setUp;
    const char* object;
    double minimum;
};

constexpr double kText = 4.5, kGraphic = 3.0;

void settle(Harness& h) { h.frames(150); }
// The setting changes after the scene has loaded, so the open scene has to take it up during these
// frames.
void onGray(Harness& h) {
    h.engine.store().setString(keys::Background, "Gray");
    h.frames(150);
}
// Paused with the quit question faded in just far enough for its answers to show.
void questionJustReadable(Harness& h) {
    auto* hoop = h.get<HoopMovement>(names::Hoop);
    // The run is paused only once the hoop's entrance is over.
    ASSERT_TRUE(h.until([&] { return !hoop->entrance; }));
    auto* pause = h.get<PauseGame>(names::PauseManager);
    pause->Pause();
    pause->Home();
    // Stops on the first frame on which the Yes button can be found. Waiting longer would measure
    // a more opaque question and miss the hardest moment to read.
    ASSERT_TRUE(h.until([&] { return h.engine.world().find(names::YesButton).get() != nullptr; }, 100));
}

TEST(Contrast, EveryTextAndControlStandsOutFromItsBackdrop) {
    const Row rows[] = {
        {"the question as soon as it can be answered", scenes::ScoreMode, questionJustReadable, names::Question, kText},
        {"its Yes", scenes::ScoreMode, questionJustReadable, names::YesButton, kGraphic},
        {"its No", scenes::ScoreMode, questionJustReadable, names::NoButton, kGraphic},
        {"the run's score", scenes::ScoreMode, settle, names::ScoreText, kText},
        {"the run's clock", scenes::ScoreMode, settle, names::RunClock, kText},
        {"the pause button", scenes::ScoreMode, settle, names::PauseButton, kGraphic},
        {"the start button", scenes::MainMenu, settle, names::StartButton, kGraphic},
        {"the result's play-again button", scenes::LoseScreen, settle, names::PlayAgainButton, kGraphic},
        {"the settings' home button on Dark Gray", scenes::Settings, settle, names::HomeButton, kGraphic},
        {"the settings' home button on Gray", scenes::Settings, onGray, names::HomeButton, kGraphic},
        {"the music switch on Gray", scenes::Settings, onGray, names::MusicToggle, kGraphic},
        {"a volume's level icon on Gray", scenes::Settings, onGray, "EffectsLevel", kGraphic},
        {"a volume's slider on Gray", scenes::Settings, onGray, "EffectsSliderHandle", kGraphic},
        {"the sign-in button on Gray", scenes::Settings, onGray, names::SignInButton, kGraphic},
        {"a label on Gray", scenes::Settings, onGray, "EffectsText", kText},
        {"the chosen swatch's mark on Gray", scenes::Settings, onGray, "GrayChoiceMark", kGraphic},
        {"the chosen swatch's mark on Dark Gray", scenes::Settings, settle, "DarkGrayChoiceMark", kGraphic},
        {"the player's status on Gray", scenes::Settings, onGray, "UserStatus", kText},
        {"the clock's label", scenes::ScoreMode, settle, "timeLabel", kText},
        {"the result's time label", scenes::LoseScreen, settle, "BestTimeLabel", kText},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row has its own harness, so a background set by one row cannot reach the next.
        Harness h(1080, 1920, 5);
        h.load(row.scene);
        row.setUp(h);
        // Drawn once, at the end: the frames before need no pictures.
        tv::HeadlessBackend backend(1080, 1920, true, &h.engine.log());
        h.engine.setBackend(&backend);
        h.engine.draw();
        tv::GameObject* o = h.find(row.object);
        // A missing object ends the whole test, since there is nothing to measure.
        ASSERT_NE(o, nullptr) << row.object;
        const double c = contrastOf(*backend.offscreen(), *o);
        // A row that falls short is reported and the remaining rows are still measured.
        EXPECT_GE(c, row.minimum) << row.what << " stands out at " << c << ":1";
    }
}

}  // namespace
