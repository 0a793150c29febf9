#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "backends/sdl/SdlGlyphCache.hpp"
#include "backends/sdl/SdlPixelLayer.hpp"
#include "render/Renderer.hpp"
#include "render/TextCache.hpp"
#include "render/TextLayout.hpp"
#include "store/MappedFile.hpp"

struct SDL_FRect;
struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;
typedef struct _TTF_Font TTF_Font;

namespace tv {

class Log;

struct SdlRendererConfig {
    // Font files to try, in order. Empty: $TOLVANE_FONT, then the usual system places.
    std::vector<std::string> fonts;
    std::vector<std::string> boldFonts;
    // Where the missing-font error goes; stderr when null.
    Log* log = nullptr;
    // Windows only: draw each frame into a texture of the game's size so a screenshot
    // can be taken after the frame was shown (costs one full-screen copy per frame).
    bool keepLastFrame = false;
    // Windows only: the SDL render driver to draw with; empty: SDL's first accelerated.
    std::string driver;
    // Software targets: a frame whose picture under a darkening fill is the last one's
    // writes the kept picture darkened instead of drawing it again (off: every frame is
    // drawn in full by SDL, as tests compare).
    bool layers = true;
};

// The engine's renderer on SDL_Renderer. Game pixels (origin bottom left, y up) are
// flipped to SDL's top-left origin here and nowhere else.
class SdlRenderer final : public Renderer {
public:
    // On a window: the game's screen is letterboxed into the window at any window size
    // and drawn at the window's own pixel size. The config's driver (with vsync
    // where it has it), else software. Null (with the reason in error) on failure.
    static std::unique_ptr<SdlRenderer> forWindow(SDL_Window* window, int w, int h,
                                                  const SdlRendererConfig& config = {}, std::string* error = nullptr);
    // In memory, without a window or a video driver.
    static std::unique_ptr<SdlRenderer> offscreen(int w, int h, const SdlRendererConfig& config = {},
                                                  std::string* error = nullptr);
    // In memory, as a window of outW x outH pixels would show the game's w x h screen:
    // letterboxed, drawn at the target's size and clipped to the game's screen, so a
    // picture of it shows the bars too (reference pictures of windows).
    static std::unique_ptr<SdlRenderer> offscreenWindow(int w, int h, int outW, int outH,
                                                        const SdlRendererConfig& config = {},
                                                        std::string* error = nullptr);
    // SDL's index of a render driver by name; -1 when this SDL has none of that name.
    static int driverIndex(const std::string& name);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void beginFrame(Color clear) override;
    void drawSprite(const Sprite& s, Vec2 center, Vec2 size, float rotationDeg, Color tint) override;
    void drawRect(Vec2 center, Vec2 size, Color c) override;
    void drawText(const TextDraw& t) override;
    void endFrame() override;
    // Writes the last drawn frame as a PNG. On a window this needs keepLastFrame.
    bool saveScreenshot(const std::string& path) override;
    std::uint64_t picturesMade() const override { return picturesMade_; }

    int width() const { return w_; }
    int height() const { return h_; }
    SDL_Renderer* sdl() const { return r_; }
    bool vsync() const { return vsync_; }
    bool hasFonts() const { return !fontData_[0].empty(); }

    // A point of the window (in SDL's window coordinates) in game pixels, y up; outside
    // the game's screen when it falls on the bars around it.
    Vec2 windowToGame(float x, float y) const;
    // The window's picture may be gone (exposed, resized, restored): the next frame is
    // drawn and presented even if it is the same as the last.
    void invalidate() { changed_ = true; }
    // Window frames that were the same as the one before and so were not drawn again.
    std::uint64_t framesKept() const { return framesKept_; }
    // Window frames drawn again only where they differed from the last one.
    std::uint64_t framesPartial() const { return framesPartial_; }
    // Pixels of the drawing target per game pixel (1 offscreen and when keeping frames).
    float scale() const { return fit_.scale; }

    // Offscreen only: a pixel of the last frame in game pixels (y up).
    Color pixel(int x, int y) const;
    // Offscreen only: the whole target as 0xAARRGGBB words, top row first (empty otherwise).
    std::vector<std::uint32_t> targetPixels(int& w, int& h) const;
    // How often a text was laid out and rendered again, and the size of a cached text.
    std::uint64_t textRenders() const { return textRenders_; }
    struct TextSize {
        int w, h;
    };
    std::optional<TextSize> textSize(std::uint64_t cacheId) const;

private:
    SdlRenderer(SDL_Renderer* r, SDL_Surface* surface, int w, int h, const SdlRendererConfig& config);

    // Where the game's screen lies on a target: pixels per game pixel and its top left.
    struct Fit {
        float scale = 1.0f, x = 0.0f, y = 0.0f;
    };
    Fit fitInto(int outW, int outH) const;
    void updateOutput();
    void dropCopies();
    // The frame's clear, put off until the first draw: a first picture that covers the
    // whole screen opaquely makes it unneeded.
    void settleClear(const SDL_FRect* opaqueCover);
    void toTarget(Vec2 center, float w, float h, SDL_FRect& out) const;
    // Whether a picture drawn at r (target pixels), turned by rotationDeg, misses the target.
    bool offTarget(const SDL_FRect& r, float rotationDeg) const;
    void fill(const SDL_FRect& rect, Color c);
    // The game's screen on the target, in whole pixels, as the bars leave it.
    SDL_Rect gameRect() const;

    // One draw of the frame, kept until its end: a frame the same as the last one is
    // not drawn again. A texture of 0 is a filled rectangle.
    struct Command {
        SDL_Texture* texture = nullptr;
        float x = 0, y = 0, w = 0, h = 0;
        Color color;  // colour and alpha modulation, or the rectangle's colour
        float rotation = 0;
        std::uint8_t flip = 0;
        bool opaque = false;  // covers its rectangle fully
        bool operator==(const Command&) const = default;
        void place(const SDL_FRect& r);
        SDL_FRect rect() const;
    };
    void execute(const Command& c);
    // The frame's commands onto the target, the part under a darkening fill from the
    // kept layer where it is the same.
    void drawCommands();
    // The target's pixels when this renderer draws on a surface in memory (offscreen, or
    // a software renderer's window), else null.
    SDL_Surface* softwareTarget() const;
    // The first command that blends one colour over the whole of the drawn area, or the
    // number of commands.
    std::size_t darkeningAt(const SDL_Rect& area) const;
    // A picture of the draws was (a window's of the last frame) drawn again as the
    // frame's first n draws only where they differ from it (each place clipped, every
    // draw over it drawn again; the places left in dirty_); false, drawing nothing,
    // when most of the screen changed.
    bool redrawOnly(const SDL_Rect& area, std::size_t n, const std::vector<Command>& was);
    // Where a draw can leave pixels on the target, in whole pixels.
    SDL_Rect bounds(const Command& c) const;
    // Whether a clip cuts the draw's pixels without changing those it leaves.
    bool clipsExactly(const Command& c) const;

    // A software renderer stretches and tints through SDL's slowest blitter, so a
    // sprite that keeps one size and tint for a while gets a copy made that way once
    // (scaled smoothly).
    struct Scaled {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        Color rgb;
        int steadyFrames = 0;
        std::uint64_t lastFrame = 0;  // frame number + 1; 0 = never
    };
    struct SpriteTexture {
        const Sprite* owner = nullptr;
        SDL_Texture* texture = nullptr;
        bool opaque = false;  // copied without blending when untinted and upright
        // Every pixel the same (a plain panel, a darkener): drawn as a filled rectangle.
        bool uniform = false;
        Color color;
        Scaled scaled[3];
    };
    struct TextEntry {
        SDL_Texture* texture = nullptr;
        TextLook look;
        int w = 0, h = 0;
        bool built = false;
        std::uint64_t lastUsed = 0;
    };
    struct Font {
        int px;
        bool bold;
        TTF_Font* font;
        std::uint64_t lastUsed;
        std::unique_ptr<SdlGlyphCache> glyphs;
    };
    SpriteTexture* spriteTexture(const Sprite& s);
    SpriteTexture& spriteSlot(std::uint32_t id);
    SDL_Texture* scaledTexture(SpriteTexture& slot, const Sprite& s, int w, int h, Color rgb);
    static void release(SpriteTexture& slot);
    void loadFonts(const SdlRendererConfig& config);
    Font* font(int px, bool bold);
    void buildText(TextEntry& e, const TextDraw& t);

    SDL_Renderer* r_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // offscreen target
    SDL_Surface* block_ = nullptr;    // a text's layout, reused
    SDL_Texture* frame_ = nullptr;    // window frame kept for screenshots
    SDL_Window* window_ = nullptr;
    Log* log_ = nullptr;
    int w_, h_;
    bool vsync_ = false;
    bool software_ = false;
    bool ttf_ = false;
    bool inFrame_ = false;
    // The game's screen is fitted into a larger target (a window, or one in memory)
    // rather than being the target itself.
    bool letterbox_ = false;
    bool clearPending_ = false;
    Color clear_;
    int outW_ = 0, outH_ = 0;  // the target's size in pixels
    Fit fit_;
    std::vector<Command> commands_, shown_;
    bool layers_ = true;
    bool drawnOnTarget_ = false;         // the window's picture is the last frame's, drawn whole
    std::vector<SDL_Texture*> touched_;  // textures whose pixels changed since the last frame
    std::vector<SDL_Rect> dirty_;
    static constexpr std::size_t kMostPlaces = 6;
    std::uint64_t framesPartial_ = 0;
    std::uint64_t picturesMade_ = 0;
    SdlPixelLayer layer_;           // the picture under the last darkening fill
    std::vector<Command> layerOf_;  // the commands that drew it
    std::uint64_t layerEpoch_ = 0;  // and the textures it was drawn with
    Color layerClear_;
    std::uint64_t textureEpoch_ = 0, shownEpoch_ = 0;  // bumped when any texture is made or freed
    Color shownClear_{};                               // the clear colour of the picture the window shows
    bool changed_ = true;
    std::uint64_t framesKept_ = 0;
    std::uint64_t frames_ = 0;

    std::vector<SpriteTexture> spriteTextures_;                // by small id
    std::unordered_map<std::uint32_t, SpriteTexture> bigIds_;  // any other id

    MappedFile fontData_[2];  // regular, bold; TTF reads them in place
    // The bold face is read at the first bold text, from these files; most scenes have none.
    std::vector<std::string> boldFontFiles_;
    std::vector<Font> fonts_;
    TextCache<TextEntry> texts_;
    std::uint64_t textRenders_ = 0;

    // Layout scratch, reused so a re-render allocates little and a frame nothing.
    TextLayout layout_;
};

}  // namespace tv
