// Reference pictures of whole windows: each scene, and a run with both hoops and the
// pause panel out in windows of three shapes at two game sizes. A picture that drifts
// from its reference beyond a small tolerance fails; anything drawn on the bars around
// the game's screen (parked buttons, a hoop waiting beside it) does.
//
// bash scripts/golden.sh draws them all anew into tests/golden/, on purpose only.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/Catalog.hpp"
#include "platform/backends/headless/HeadlessBackend.hpp"
#include "platform/backends/sdl/PngImage.hpp"
#include "platform/backends/sdl/SdlRenderer.hpp"
#include "platform/store/RegularFile.hpp"
#include "play/HoopMovement.hpp"
#include "play/PauseGame.hpp"
#include "support/Harness.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::Harness;

// The longest side of a stored picture: small files, and still every icon's blot.
constexpr int kLongestSide = 320;
// Allowed: a few stray levels from the font rasteriser; not a picture where none belongs.
constexpr int kFarLevels = 40;
// In a picture of 180 by 320, which has 57600 pixels, 28 far pixels still pass and 29 fail.
constexpr double kFarShare = 0.0005;
// Catches a slight change spread over the whole picture, in which no single pixel is far off.
constexpr double kMeanLevels = 1.0;

// The name also becomes the file name of the reference. It is only a pointer, so the text must
// outlive the case.
struct Case {
    const char* name;
    int gameW, gameH, windowW, windowH;
    const char* scene;
    std::function<void(Harness&)> setUp;  // after the scene's load
};

void settle(Harness& h) { h.frames(150); }

// A run whose second hoop has come in, paused with the home and restart buttons out.
void pausedRunWithTwoHoops(Harness& h) {
    auto* hoop = h.get<tolvane::HoopMovement>(tolvane::names::Hoop);
    ASSERT_NE(hoop, nullptr);
    ASSERT_TRUE(h.until([&] { return !hoop->entrance; }));
    // Set directly, so that the second hoop comes in without the run having to be played up to it.
    hoop->secondHoopEnter = true;
    h.frames(40);
    h.get<tolvane::PauseGame>(tolvane::names::PauseManager)->Pause();
    h.frames(40);
}

// Gives the six scenes in one window, then the paused run in all six pairs of game and window,
// then the main menu in the five pairs that are left.
std::vector<Case> cases() {
    std::vector<Case> out = {
        {"intro", 1080, 1920, 540, 960, tolvane::scenes::Intro, [](Harness& h) { h.frames(40); }},
        {"main-menu", 1080, 1920, 540, 960, tolvane::scenes::MainMenu, settle},
        {"tutorial", 1080, 1920, 540, 960, tolvane::scenes::Tutorial, settle},
        {"result", 1080, 1920, 540, 960, tolvane::scenes::LoseScreen, settle},
        {"settings", 1080, 1920, 540, 960, tolvane::scenes::Settings, settle},
        {"credits", 1080, 1920, 540, 960, tolvane::scenes::Credits, settle},
    };
    const int windows[][2] = {{540, 960}, {1280, 600}, {1000, 1000}};
    const int games[][2] = {{1080, 1920}, {1080, 2400}};
    // Static because the cases keep only pointers into these strings after the function returns. A
    // second call clears them, so a list from an earlier call must no longer be used.
    static std::vector<std::string> names;
    names.clear();
    // Six paused runs and five main menus.
    names.reserve(11);
    for (const auto& g : games)
        for (const auto& w : windows)
            names.push_back("paused-run-" + std::to_string(g[1]) + "-in-" + std::to_string(w[0]) + "x" +
                            std::to_string(w[1]));
    // The main menu at every shape too, but the one above.
    for (const auto& g : games)
        for (const auto& w : windows)
            if (g[1] != 1920 || w[0] != 540)
                names.push_back("main-menu-" + std::to_string(g[1]) + "-in-" + std::to_string(w[0]) + "x" +
                                std::to_string(w[1]));
    // Pointers are taken only now that all names are in, as a growing vector could move its
    // strings. The loops below must run in the same order as those above, because i pairs names
    // with cases by position alone.
    std::size_t i = 0;
    for (const auto& g : games)
        for (const auto& w : windows)
            out.push_back(
                {names[i++].c_str(), g[0], g[1], w[0], w[1], tolvane::scenes::ScoreMode, pausedRunWithTwoHoops});
    // Leaves out the 1080 by 1920 game in the 540 by 960 window, which the "main-menu" case
    // already covers.
    for (const auto& g : games)
        for (const auto& w : windows)
            if (g[1] != 1920 || w[0] != 540)
                out.push_back({names[i++].c_str(), g[0], g[1], w[0], w[1], tolvane::scenes::MainMenu, settle});
    return out;
}

// Box-averaged down to kLongestSide, so a stored picture stays a few kilobytes.
std::vector<std::uint32_t> shrink(const std::vector<std::uint32_t>& px, int w, int h, int& outW, int& outH) {
    // The factor is rounded up so that the longest side never exceeds the limit: 960 gives 3 and a
    // side of 320, 1000 gives 4 and a side of 250.
    const int f = (std::max(w, h) + kLongestSide - 1) / kLongestSide;
    // Columns and rows left over when the factor does not divide evenly are dropped at the right
    // and the bottom.
    outW = w / f;
    outH = h / f;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(outW) * static_cast<std::size_t>(outH));
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            // Channels are summed apart; added as packed words, one would carry into the next.
            unsigned sum[3] = {0, 0, 0};
            for (int dy = 0; dy < f; ++dy)
                for (int dx = 0; dx < f; ++dx) {
                    const std::uint32_t p = px[static_cast<std::size_t>(y * f + dy) * static_cast<std::size_t>(w) +
                                               static_cast<std::size_t>(x * f + dx)];
                    sum[0] += (p >> 16) & 0xFF;
                    sum[1] += (p >> 8) & 0xFF;
                    sum[2] += p & 0xFF;
                }
            const unsigned n = static_cast<unsigned>(f * f);
            // The result is always opaque, whatever alpha the source had, and each average is
            // rounded down.
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(outW) + static_cast<std::size_t>(x)] =
                0xFF000000u | ((sum[0] / n) << 16) | ((sum[1] / n) << 8) | (sum[2] / n);
        }
    return out;
}

// The fixed seed makes the run repeatable from one drawing to the next. The game and window sizes
// are passed separately, so a window of another shape shows the bars as well.
std::vector<std::uint32_t> draw(const Case& c, int& w, int& h) {
    Harness harness(c.gameW, c.gameH, 5);
    tv::HeadlessBackend backend(c.gameW, c.gameH, true, &harness.engine.log(), c.windowW, c.windowH);
    harness.engine.setBackend(&backend);
    harness.load(c.scene);
    c.setUp(harness);
    harness.engine.draw();
    int fw = 0, fh = 0;
    // targetPixels reports the size of the full picture through fw and fh; the caller's w and h
    // receive the shrunken size.
    const std::vector<std::uint32_t> full = backend.offscreen()->targetPixels(fw, fh);
    return shrink(full, fw, fh, w, h);
}

// Nothing is written when the encoding fails, and error then tells of that step. The row length is
// four bytes per pixel.
bool writePicture(const std::string& path, const std::vector<std::uint32_t>& px, int w, int h, std::string& error) {
    std::string png;
    return tv::pngBytes(px.data(), w, h, w * 4, png, error) && tv::writeWhole(path, png, 0644, error);
}

// An empty result means the file could not be loaded or converted; w and h are then left as they
// were.
std::vector<std::uint32_t> readPicture(const std::string& path, int& w, int& h) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return {};
    // A decoded PNG may come in several layouts. This one matches the packed words that shrink()
    // makes, so the two can be compared channel by channel.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!s) return {};
    w = s->w;
    h = s->h;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // Copied row by row because a surface's pitch may be larger than the bytes its pixels take.
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w),
                    static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch, static_cast<std::size_t>(w) * 4);
    SDL_FreeSurface(s);
    return out;
}

const fs::path kGolden = fs::path(TOLVANE_SOURCE_DIR) / "tests" / "golden";

TEST(GoldenPicture, EveryWindowMatchesItsReference) {
    // Being set is enough; the variable's value is not looked at.
    const bool remake = std::getenv("TOLVANE_REMAKE_GOLDEN") != nullptr;
    // The process id keeps test processes running at the same time from writing over each other's
    // pictures.
    const fs::path failed = fs::temp_directory_path() / ("tolvane-golden-" + std::to_string(::getpid()));
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        int w = 0, h = 0;
        const std::vector<std::uint32_t> ours = draw(c, w, h);
        ASSERT_FALSE(ours.empty());
        const std::string file = (kGolden / (std::string(c.name) + ".png")).string();
        std::string error;
        // Remaking stores the new picture and skips the comparison, so such a run says nothing
        // about drift.
        if (remake) {
            fs::create_directories(kGolden);
            ASSERT_TRUE(writePicture(file, ours, w, h, error)) << error;
            continue;
        }
        int rw = 0, rh = 0;
        const std::vector<std::uint32_t> ref = readPicture(file, rw, rh);
        ASSERT_FALSE(ref.empty()) << "no reference " << file << " (bash scripts/golden.sh makes it)";
        // The sizes must agree before the loop below, which uses one index for both pictures.
        ASSERT_EQ(rw, w);
        ASSERT_EQ(rh, h);
        std::size_t far = 0;
        double sum = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            int d = 0;
            // A pixel's distance is that of its worst channel: (100, 50, 20) against (110, 95, 20)
            // gives 45, which counts as far. Alpha is not compared.
            for (int shift : {16, 8, 0})
                d = std::max(d, std::abs(static_cast<int>((ours[i] >> shift) & 0xFF) -
                                         static_cast<int>((ref[i] >> shift) & 0xFF)));
            sum += d;
            if (d > kFarLevels) ++far;
        }
        const double share = static_cast<double>(far) / static_cast<double>(ours.size());
        const double mean = sum / static_cast<double>(ours.size());
        // Either limit alone can fail a picture. The drawing is then kept in the temporary
        // directory to be looked at beside its reference, and the loop goes on to the next case.
        if (share > kFarShare || mean > kMeanLevels) {
            fs::create_directories(failed);
            const std::string drawn = (failed / (std::string(c.name) + ".png")).string();
            writePicture(drawn, ours, w, h, error);
            ADD_FAILURE() << c.name << ": " << far << " pixels far off (" << share * 100 << "%), mean " << mean
                          << " levels; drawn now: " << drawn;
        }
    }
}

}  // namespace
