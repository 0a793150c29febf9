#pragma once
#include <array>
#include <string_view>

namespace tv {
class Engine;
class PixelCanvas;
class Sprite;
}  // namespace tv

namespace tolvane {

// The game's pictures, painted in code once at start-up. Each Colour has its own
// symbol, the same on its hoop, its arrow and its button, so a player who cannot
// tell red from green can still match by shape:
//   black = circle, blue = square, red = triangle, orange = diamond,
//   purple = star, green = plus.
// World sprites are 200 pixels per unit, the hoop and the arrow measured as Geometry
// says, the symbol in the hoop's opening. Colour buttons and icons are 160 pixels square.
struct Art {
    // Colour order: 1 black, 2 blue, 3 red, 4 orange, 5 purple, 6 green.
    static constexpr std::array<std::string_view, 6> kColourNames{"black", "blue", "red", "orange", "purple", "green"};

    static void install(tv::Engine& engine);
    // The program's icon at the canvas's size (square): the title logo on a tile of
    // the dark backdrop.
    static void paintIcon(tv::PixelCanvas& canvas);
    // Looks a sprite up by name; null (and a log line) if there is none.
    static const tv::Sprite* get(tv::Engine& engine, std::string_view name);

    // Sprite names. Indexed ones take a Colour index 0..5 in the order above.
    static const tv::Sprite* hoop(tv::Engine& e, int colour);   // "hoop.<colour>": the ring seen edge-on with its posts
    static const tv::Sprite* arrow(tv::Engine& e, int colour);  // "arrow.<colour>"
    static const tv::Sprite* colourButton(tv::Engine& e, int colour);  // "button.<colour>"
};

// Other sprite names installed by Art::install (all user-interface sprites are white
// shapes meant to be tinted unless their name says otherwise):
//   "ui.pause", "ui.continue", "ui.home", "ui.restart", "ui.yes", "ui.no",
//   "ui.panel" (rounded rectangle), "ui.button" (rounded rectangle for text buttons),
//   "ui.circle", "ui.darkener" (plain black square), "ui.badge" (new-best star badge),
//   "ui.perfect" (perfect-count star), "ui.logo" (the game's title logo),
//   "ui.intrologo" (opening logo), "ui.leaderboard", "ui.achievements", "ui.settings",
//   "ui.credits", "ui.play", "ui.tutorial", "ui.signin", "ui.signout",
//   "ui.level.zero", "ui.level.medium", "ui.level.strong" (volume level icons),
//   "ui.cloud.white", "ui.cloud.gray" (cloud logos), "ui.stroke" (the tutorial's hint:
//   an outline round the whole colour menu, 1055 x 180), "ui.slider.track", "ui.slider.handle",
//   "ui.toggle.on", "ui.toggle.off", "ui.chosen" (frame around the chosen colour button),
//   "bg.gray", "bg.darkgray" (backdrops), "world.wall", "world.line" (plain white
//   square for walls, top collider and markers; usually invisible).

}  // namespace tolvane
