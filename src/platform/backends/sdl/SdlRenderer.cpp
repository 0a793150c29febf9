#include "backends/sdl/SdlRenderer.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backends/sdl/PngImage.hpp"
#include "render/Sprite.hpp"
#include "store/RegularFile.hpp"
#include "world/Log.hpp"

namespace tv {

namespace {

constexpr std::size_t kDenseSpriteIds = 4096;
constexpr std::size_t kMaxFonts = 48;

const char* const kFontDirs[] = {
    "/usr/share/fonts/truetype/dejavu/",  // Debian, Ubuntu
    "/usr/share/fonts/TTF/",              // Arch
    "/usr/share/fonts/dejavu-sans-fonts/",
    "/usr/share/fonts/dejavu/",
    "/usr/share/fonts/truetype/",
    "/usr/local/share/fonts/",
    "/opt/homebrew/share/fonts/",
    "/Library/Fonts/",
};

std::vector<std::string> defaultFonts(const char* file) {
    std::vector<std::string> out;
    if (const char* env = std::getenv("TOLVANE_FONT"); env && *env) out.emplace_back(env);
    // A font shipped next to the program wins over the system's.
    if (char* base = SDL_GetBasePath()) {
        out.push_back(std::string(base) + "fonts/" + file);
        SDL_free(base);
    }
#ifdef TOLVANE_FONT_DIR
    // Where the build found the system's fonts, so an installed game finds them too.
    out.push_back(std::string(TOLVANE_FONT_DIR) + file);
#endif
    for (const char* dir : kFontDirs) out.push_back(std::string(dir) + file);
    return out;
}

// Reads the first file of the list that is a usable font.
MappedFile loadFirstFont(const std::vector<std::string>& paths, std::string& tried) {
    for (const std::string& p : paths) {
        if (!tried.empty()) tried += ", ";
        tried += p;
        std::string why;
        MappedFile bytes(p, why);
        if (bytes.empty()) continue;
        TTF_Font* probe = TTF_OpenFontRW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, 16);
        if (!probe) continue;
        TTF_CloseFont(probe);
        return bytes;
    }
    return {};
}

}  // namespace

int SdlRenderer::driverIndex(const std::string& name) {
    for (int i = 0, n = SDL_GetNumRenderDrivers(); i < n; ++i) {
        SDL_RendererInfo info;
        // As SDL reads SDL_RENDER_DRIVER.
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcasecmp(name.c_str(), info.name) == 0) return i;
    }
    return -1;
}

std::unique_ptr<SdlRenderer> SdlRenderer::forWindow(SDL_Window* window, int w, int h, const SdlRendererConfig& config,
                                                    std::string* error) {
    // By index: SDL would put SDL_RENDER_DRIVER before the flags asked for.
    SDL_Renderer* r = nullptr;
    if (config.driver != "software") {
        const int index = config.driver.empty() ? -1 : driverIndex(config.driver);
        r = SDL_CreateRenderer(
            window, index,
            index < 0 ? SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC : SDL_RENDERER_PRESENTVSYNC);
    }
    if (!r) r = SDL_CreateRenderer(window, driverIndex("software"), SDL_RENDERER_SOFTWARE);
    if (!r) {
        if (error) *error = std::string("cannot create a renderer: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlRenderer> out(new SdlRenderer(r, nullptr, w, h, config));
    out->window_ = window;
    out->letterbox_ = !config.keepLastFrame;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) == 0) {
        out->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        out->software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    if (config.keepLastFrame) {
        out->frame_ = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (out->frame_) SDL_SetTextureScaleMode(out->frame_, SDL_ScaleModeLinear);
        out->letterbox_ = !out->frame_;
    }
    out->updateOutput();
    return out;
}

std::unique_ptr<SdlRenderer> SdlRenderer::offscreen(int w, int h, const SdlRendererConfig& config, std::string* error) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
    if (!r) {
        if (error) *error = std::string("cannot create an offscreen renderer: ") + SDL_GetError();
        if (s) SDL_FreeSurface(s);
        return nullptr;
    }
    std::unique_ptr<SdlRenderer> out(new SdlRenderer(r, s, w, h, config));
    out->software_ = true;
    return out;
}

std::unique_ptr<SdlRenderer> SdlRenderer::offscreenWindow(int w, int h, int outW, int outH,
                                                          const SdlRendererConfig& config, std::string* error) {
    // A game screen of w × h drawn into a surface of the window's size, as a window draws it.
    std::unique_ptr<SdlRenderer> out = offscreen(outW, outH, config, error);
    if (!out) return nullptr;
    out->w_ = w;
    out->h_ = h;
    out->letterbox_ = true;
    out->outW_ = out->outH_ = 0;
    out->updateOutput();
    return out;
}

SdlRenderer::SdlRenderer(SDL_Renderer* r, SDL_Surface* surface, int w, int h, const SdlRendererConfig& config)
    : r_(r), surface_(surface), log_(config.log), w_(w), h_(h), outW_(w), outH_(h), layers_(config.layers) {
    spriteTextures_.reserve(256);
    commands_.reserve(256);
    shown_.reserve(256);
    fonts_.reserve(16);
    ttf_ = TTF_Init() == 0;
    if (ttf_)
        loadFonts(config);
    else if (log_)
        log_->error(std::string("cannot start the font library: ") + TTF_GetError());
}

SdlRenderer::~SdlRenderer() {
    for (auto& [id, e] : texts_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    for (auto& s : spriteTextures_) release(s);
    for (auto& [id, s] : bigIds_) release(s);
    for (Font& f : fonts_) TTF_CloseFont(f.font);
    if (ttf_) TTF_Quit();
    if (frame_) SDL_DestroyTexture(frame_);
    if (block_) SDL_FreeSurface(block_);
    SDL_DestroyRenderer(r_);
    if (surface_) SDL_FreeSurface(surface_);
}

void SdlRenderer::loadFonts(const SdlRendererConfig& config) {
    std::string tried;
    fontData_[0] = loadFirstFont(config.fonts.empty() ? defaultFonts("DejaVuSans.ttf") : config.fonts, tried);
    if (fontData_[0].empty()) {
        const std::string msg = "no font for the game's texts (tried " + tried +
                                "); install fonts-dejavu-core or set TOLVANE_FONT to a .ttf file. Texts are not drawn.";
        if (log_)
            log_->error(msg);
        else
            std::fprintf(stderr, "tolvane: error: %s\n", msg.c_str());
        return;
    }
    // Without a bold face the regular one is emboldened by the font library; a chosen
    // font is used for both rather than mixed with the system's bold.
    const char* env = std::getenv("TOLVANE_FONT");
    if (config.fonts.empty() && env && *env) return;
    boldFontFiles_ = config.fonts.empty() ? defaultFonts("DejaVuSans-Bold.ttf") : config.boldFonts;
}

SdlRenderer::Font* SdlRenderer::font(int px, bool bold) {
    px = std::clamp(px, 1, 1000);
    for (Font& f : fonts_)
        if (f.px == px && f.bold == bold) {
            f.lastUsed = frames_;
            return &f;
        }
    if (fonts_.size() >= kMaxFonts) {
        // Texts that grow and shrink ask for many sizes; the least recent goes.
        auto oldest = std::min_element(fonts_.begin(), fonts_.end(),
                                       [](const Font& a, const Font& b) { return a.lastUsed < b.lastUsed; });
        TTF_CloseFont(oldest->font);
        fonts_.erase(oldest);
    }
    if (bold && !boldFontFiles_.empty()) {
        std::string tried;
        fontData_[1] = loadFirstFont(boldFontFiles_, tried);
        boldFontFiles_.clear();
    }
    const bool ownBold = bold && !fontData_[1].empty();
    const auto& data = fontData_[ownBold ? 1 : 0];
    TTF_Font* f = TTF_OpenFontRW(SDL_RWFromConstMem(data.data(), static_cast<int>(data.size())), 1, px);
    if (!f) return nullptr;
    if (bold && !ownBold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    fonts_.push_back({px, bold, f, frames_, std::make_unique<SdlGlyphCache>(f)});
    return &fonts_.back();
}

SdlRenderer::Fit SdlRenderer::fitInto(int outW, int outH) const {
    Fit f;
    f.scale =
        std::min(static_cast<float>(outW) / static_cast<float>(w_), static_cast<float>(outH) / static_cast<float>(h_));
    if (!(f.scale > 0.0f)) f.scale = 1.0f;
    f.x = std::round(0.5f * (static_cast<float>(outW) - f.scale * static_cast<float>(w_)));
    f.y = std::round(0.5f * (static_cast<float>(outH) - f.scale * static_cast<float>(h_)));
    return f;
}

void SdlRenderer::updateOutput() {
    // Offscreen, and into the kept frame, the target is the game's screen itself.
    if (!letterbox_) return;
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(r_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
    if (ow == outW_ && oh == outH_) return;
    outW_ = ow;
    outH_ = oh;
    const Fit f = fitInto(ow, oh);
    // A new size (a resize, or the window moved to a display of another scale): the
    // copies made for the old one would never be drawn again.
    if (f.scale != fit_.scale) dropCopies();
    fit_ = f;
    changed_ = true;
}

void SdlRenderer::dropCopies() {
    ++textureEpoch_;
    for (auto& slot : spriteTextures_)
        for (Scaled& sc : slot.scaled) {
            if (sc.texture) SDL_DestroyTexture(sc.texture);
            sc = Scaled{};
        }
    for (auto& [id, slot] : bigIds_)
        for (Scaled& sc : slot.scaled) {
            if (sc.texture) SDL_DestroyTexture(sc.texture);
            sc = Scaled{};
        }
    for (auto& [id, e] : texts_) e.built = false;
}

Vec2 SdlRenderer::windowToGame(float x, float y) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    if (SDL_GetRendererOutputSize(r_, &ow, &oh) != 0 || ww <= 0 || wh <= 0) {
        ww = ow = w_;
        wh = oh = h_;
    }
    // Window coordinates are points; on a high-density display a point is several pixels.
    const float px = x * static_cast<float>(ow) / static_cast<float>(ww);
    const float py = y * static_cast<float>(oh) / static_cast<float>(wh);
    const Fit f = fitInto(ow, oh);
    return {(px - f.x) / f.scale, static_cast<float>(h_) - (py - f.y) / f.scale};
}

void SdlRenderer::toTarget(Vec2 center, float w, float h, SDL_FRect& out) const {
    const float s = fit_.scale;
    out = {fit_.x + (center.x - 0.5f * w) * s, fit_.y + (static_cast<float>(h_) - center.y - 0.5f * h) * s, w * s,
           h * s};
}

void SdlRenderer::beginFrame(Color clear) {
    inFrame_ = true;
    if (frame_) SDL_SetRenderTarget(r_, frame_);
    updateOutput();
    clearPending_ = true;
    clear_ = clear;
    commands_.clear();
}

SDL_Rect SdlRenderer::gameRect() const {
    const float gw = fit_.scale * static_cast<float>(w_), gh = fit_.scale * static_cast<float>(h_);
    const int gx = static_cast<int>(fit_.x), gy = static_cast<int>(fit_.y);
    const int gx2 = std::min(outW_, gx + static_cast<int>(std::lround(gw)));
    const int gy2 = std::min(outH_, gy + static_cast<int>(std::lround(gh)));
    return {gx, gy, gx2 - gx, gy2 - gy};
}

void SdlRenderer::settleClear(const SDL_FRect* opaqueCover) {
    if (!clearPending_) return;
    clearPending_ = false;
    const float gw = fit_.scale * static_cast<float>(w_), gh = fit_.scale * static_cast<float>(h_);
    const bool covered = opaqueCover && opaqueCover->x <= fit_.x + 0.5f && opaqueCover->y <= fit_.y + 0.5f &&
                         opaqueCover->x + opaqueCover->w >= fit_.x + gw - 0.5f &&
                         opaqueCover->y + opaqueCover->h >= fit_.y + gh - 0.5f;
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    // Bars around a letterboxed screen stay black; none when the shapes match.
    const SDL_Rect game = gameRect();
    const int gx = game.x, gy = game.y, gx2 = game.x + game.w, gy2 = game.y + game.h;
    const SDL_Rect bars[] = {
        {0, 0, gx, outH_}, {gx2, 0, outW_ - gx2, outH_}, {gx, 0, gx2 - gx, gy}, {gx, gy2, gx2 - gx, outH_ - gy2}};
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    for (const SDL_Rect& b : bars)
        if (b.w > 0 && b.h > 0) SDL_RenderFillRect(r_, &b);
    // Nothing of the game reaches the bars: things waiting beside the screen (parked
    // buttons, an incoming hoop) lie partly or wholly over them.
    if (letterbox_) SDL_RenderSetClipRect(r_, &game);
    if (covered) return;
    SDL_SetRenderDrawColor(r_, clear_.r, clear_.g, clear_.b, clear_.a);
    SDL_RenderFillRect(r_, &game);
}

void SdlRenderer::fill(const SDL_FRect& rect, Color c) {
    Command cmd;
    cmd.place(rect);
    cmd.color = c;
    cmd.opaque = c.a == 255;
    commands_.push_back(cmd);
}

void SdlRenderer::Command::place(const SDL_FRect& r) {
    x = r.x;
    y = r.y;
    w = r.w;
    h = r.h;
}

SDL_FRect SdlRenderer::Command::rect() const { return {x, y, w, h}; }

void SdlRenderer::execute(const Command& c) {
    const SDL_FRect dst = c.rect();
    settleClear(c.opaque ? &dst : nullptr);
    if (!c.texture) {
        SDL_SetRenderDrawBlendMode(r_, c.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r_, c.color.r, c.color.g, c.color.b, c.color.a);
        SDL_RenderFillRectF(r_, &dst);
        return;
    }
    SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
    SDL_SetTextureAlphaMod(c.texture, c.color.a);
    if (c.rotation == 0.0f && c.flip == 0) {
        SDL_SetTextureBlendMode(c.texture, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderCopyF(r_, c.texture, nullptr, &dst);
    } else {  // the engine turns counter-clockwise, SDL clockwise
        SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
        SDL_RenderCopyExF(r_, c.texture, nullptr, &dst, -static_cast<double>(c.rotation), nullptr,
                          static_cast<SDL_RendererFlip>(c.flip));
    }
}

SdlRenderer::SpriteTexture& SdlRenderer::spriteSlot(std::uint32_t id) {
    if (id < kDenseSpriteIds) {
        if (id >= spriteTextures_.size()) spriteTextures_.resize(id + 1);
        return spriteTextures_[id];
    }
    return bigIds_[id];
}

void SdlRenderer::release(SpriteTexture& slot) {
    if (slot.texture) SDL_DestroyTexture(slot.texture);
    for (Scaled& sc : slot.scaled)
        if (sc.texture) SDL_DestroyTexture(sc.texture);
    slot = SpriteTexture{};
}

SdlRenderer::SpriteTexture* SdlRenderer::spriteTexture(const Sprite& s) {
    SpriteTexture& slot = spriteSlot(s.id());
    if (slot.owner == &s) return slot.texture ? &slot : nullptr;
    // First use, or another sprite with the same id (a second library): upload it.
    ++textureEpoch_;
    release(slot);
    slot.owner = &s;
    const auto& px = s.pixels();
    if (s.width() <= 0 || s.height() <= 0 ||
        px.size() < static_cast<std::size_t>(s.width()) * static_cast<std::size_t>(s.height()))
        return nullptr;
    SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, s.width(), s.height());
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, px.data(), s.width() * 4);
    ++picturesMade_;
    touched_.push_back(t);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    slot.texture = t;
    slot.opaque = std::all_of(px.begin(), px.end(), [](std::uint32_t p) { return (p >> 24) == 0xFF; });
    slot.uniform = std::all_of(px.begin(), px.end(), [&](std::uint32_t p) { return p == px[0]; });
    slot.color = {static_cast<std::uint8_t>(px[0] >> 16), static_cast<std::uint8_t>(px[0] >> 8),
                  static_cast<std::uint8_t>(px[0]), static_cast<std::uint8_t>(px[0] >> 24)};
    return &slot;
}

SDL_Texture* SdlRenderer::scaledTexture(SpriteTexture& slot, const Sprite& s, int w, int h, Color rgb) {
    // Sizes that change every frame (a pulsing button) are never worth a copy; one
    // held from one frame to the next is.
    constexpr int kSteady = 2;
    Scaled* hit = nullptr;
    Scaled* oldest = &slot.scaled[0];
    for (Scaled& sc : slot.scaled) {
        if (sc.w == w && sc.h == h && sc.rgb == rgb) {
            hit = &sc;
            break;
        }
        if (sc.lastFrame < oldest->lastFrame) oldest = &sc;
    }
    if (!hit) {
        ++textureEpoch_;
        if (oldest->texture) SDL_DestroyTexture(oldest->texture);
        *oldest = Scaled{nullptr, w, h, rgb, 0, 0};
        hit = oldest;
    }
    const std::uint64_t now = frames_ + 1;
    if (hit->lastFrame != now) {
        hit->steadyFrames = hit->lastFrame + 1 == now ? hit->steadyFrames + 1 : 1;
        hit->lastFrame = now;
    }
    if (hit->texture || hit->steadyFrames < kSteady) return hit->texture;

    auto& px = const_cast<std::vector<std::uint32_t>&>(s.pixels());
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), s.width(), s.height(), 32, s.width() * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    const bool same = w == s.width() && h == s.height();
    if (src && dst &&
        (same ? SDL_BlitSurface(src, nullptr, dst, nullptr) : SDL_SoftStretchLinear(src, nullptr, dst, nullptr)) == 0) {
        if (rgb != Color{255, 255, 255, 255}) {
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst->pixels) + y * dst->pitch);
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t p = row[x];
                    const std::uint32_t r = ((p >> 16) & 0xFF) * rgb.r / 255, g = ((p >> 8) & 0xFF) * rgb.g / 255,
                                        b = (p & 0xFF) * rgb.b / 255;
                    row[x] = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
                }
            }
        }
        ++textureEpoch_;
        hit->texture = SDL_CreateTextureFromSurface(r_, dst);
        ++picturesMade_;
        touched_.push_back(hit->texture);
        if (hit->texture) SDL_SetTextureBlendMode(hit->texture, SDL_BLENDMODE_BLEND);
    }
    if (src) SDL_FreeSurface(src);
    if (dst) SDL_FreeSurface(dst);
    if (!hit->texture) hit->steadyFrames = -1000000;  // do not try every frame
    return hit->texture;
}

bool SdlRenderer::offTarget(const SDL_FRect& r, float rotationDeg) const {
    const int tw = letterbox_ ? outW_ : w_, th = letterbox_ ? outH_ : h_;
    if (tw <= 0 || th <= 0) return false;  // the size is not known yet
    return missesTarget(r.x, r.y, r.w, r.h, rotationDeg, static_cast<float>(tw), static_cast<float>(th));
}

void SdlRenderer::drawSprite(const Sprite& s, Vec2 center, Vec2 size, float rotationDeg, Color tint) {
    if (tint.a == 0 || size.x == 0 || size.y == 0) return;
    const float gw = std::fabs(size.x), gh = std::fabs(size.y);
    SDL_FRect dst;
    toTarget(center, gw, gh, dst);
    // Wholly off the target it would show nothing: it is neither drawn nor painted
    // until it comes into view (a scene's first frame has many waiting off screen).
    if (offTarget(dst, rotationDeg)) return;
    SpriteTexture* slot = spriteTexture(s);
    if (!slot) return;
    if (slot->uniform && rotationDeg == 0.0f) {
        const auto mul = [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>((a * b + 127) / 255); };
        fill(dst, {mul(slot->color.r, tint.r), mul(slot->color.g, tint.g), mul(slot->color.b, tint.b),
                   mul(slot->color.a, tint.a)});
        return;
    }
    SDL_Texture* t = slot->texture;
    Color mod{tint.r, tint.g, tint.b, 255};
    if (software_) {
        // Drawn at the target's pixel size from a copy made once at that size: the
        // software renderer then neither scales nor tints per frame.
        const int iw = static_cast<int>(std::lround(dst.w)), ih = static_cast<int>(std::lround(dst.h));
        const bool tinted = mod != Color{255, 255, 255, 255};
        if ((iw != s.width() || ih != s.height() || tinted) && iw > 0 && ih > 0) {
            if (SDL_Texture* made = scaledTexture(*slot, s, iw, ih, mod)) {
                t = made;
                mod = {255, 255, 255, 255};
                dst = {std::round(dst.x), std::round(dst.y), static_cast<float>(iw), static_cast<float>(ih)};
            }
        }
    }
    // A negative scale mirrors the picture before it is turned, as the object's transform does.
    const int flip = (size.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (size.y < 0 ? SDL_FLIP_VERTICAL : 0);
    const bool straight = rotationDeg == 0.0f && flip == 0;
    Command c;
    c.texture = t;
    c.place(dst);
    c.color = {mod.r, mod.g, mod.b, tint.a};
    c.rotation = rotationDeg;
    c.flip = static_cast<std::uint8_t>(flip);
    c.opaque = slot->opaque && tint.a == 255 && straight;
    commands_.push_back(c);
}

void SdlRenderer::drawRect(Vec2 center, Vec2 size, Color c) {
    if (c.a == 0) return;
    SDL_FRect rect;
    toTarget(center, std::fabs(size.x), std::fabs(size.y), rect);
    fill(rect, c);
}

void SdlRenderer::drawText(const TextDraw& t) {
    if (!hasFonts() || t.content.empty() || t.color.a == 0 || t.fontSize <= 0) return;
    // Laid out at the target's pixel size, so the glyphs are copied one to one.
    const float sc = fit_.scale;
    const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(t.fontSize) * sc)));
    const int wrap = t.box.x > 0 ? static_cast<int>(std::lround(t.box.x * sc)) : 0;
    const Color rgb{t.color.r, t.color.g, t.color.b, 255};
    TextEntry& e = texts_.use(t.cacheId, frames_);
    const TextLook look{t.version, px, wrap, rgb, t.align, t.bold};
    if (!e.built || e.look != look) {
        e.look = look;
        e.built = true;
        buildText(e, t);
    }
    if (!e.texture) return;
    const float cx = fit_.x + t.center.x * sc, cy = fit_.y + (static_cast<float>(h_) - t.center.y) * sc;
    const float halfBox = 0.5f * std::max(t.box.x, 0.0f) * sc;
    const float left = alignedLeft(t.align, cx, halfBox, static_cast<float>(e.w));
    const float top = cy - 0.5f * static_cast<float>(e.h);
    // Whole pixels keep the glyphs sharp.
    Command c;
    c.texture = e.texture;
    c.place({std::round(left), std::round(top), static_cast<float>(e.w), static_cast<float>(e.h)});
    // The text's own alpha fades every part of it, tagged or not, without a re-render.
    c.color = {255, 255, 255, t.color.a};
    commands_.push_back(c);
}

void SdlRenderer::buildText(TextEntry& e, const TextDraw& t) {
    ++textRenders_;
    ++textureEpoch_;
    auto drop = [&] {
        if (e.texture) SDL_DestroyTexture(e.texture);
        e.texture = nullptr;
        e.w = e.h = 0;
    };
    Font* font = this->font(e.look.px, t.bold);
    if (!font) return drop();
    TTF_Font* f = font->font;
    SdlGlyphCache& glyphs = *font->glyphs;
    layout_.parse(t.content, e.look.rgb);
    const std::string_view plain = layout_.plain();
    // From glyphs kept per font size: a text rendered again allocates nothing.
    auto measureRun = [&](std::size_t begin, std::size_t end) {
        return end > begin ? glyphs.measure(plain.substr(begin, end - begin)) : 0;
    };
    layout_.wrap(e.look.wrap, measureRun);
    const std::vector<TextLayout::Line>& lines = layout_.lines();
    const int blockW = layout_.widest();
    const int skip = TTF_FontLineSkip(f);
    const int height = TTF_FontHeight(f);
    const int blockH = skip * static_cast<int>(lines.size() - 1) + height;
    // Laid out in a block kept from one render to the next, so a text rendered again (a
    // clock) makes no surface of its own.
    if (!block_ || block_->w < blockW || block_->h < blockH) {
        const int bw = std::max(blockW, block_ ? block_->w : 0), bh = std::max(blockH, block_ ? block_->h : 0);
        if (block_) SDL_FreeSurface(block_);
        block_ = SDL_CreateRGBSurfaceWithFormat(0, bw, bh, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!block_) return drop();
    }
    SDL_Surface* block = block_;
    for (int y = 0; y < blockH; ++y)
        std::memset(static_cast<std::uint8_t*>(block->pixels) + y * block->pitch, 0,
                    static_cast<std::size_t>(blockW) * 4);
    layout_.forEachRun(blockW, t.align, measureRun,
                       [&](std::size_t line, int x, std::size_t begin, std::size_t end, Color color) {
                           glyphs.draw(plain.substr(begin, end - begin), block, x, static_cast<int>(line) * skip,
                                       blockW, blockH, color);
                       });
    // A text that keeps its size keeps its texture.
    if (!e.texture || e.w != blockW || e.h != blockH) {
        drop();
        e.texture = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, blockW, blockH);
        if (!e.texture) return;
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
        e.w = blockW;
        e.h = blockH;
    }
    SDL_UpdateTexture(e.texture, nullptr, block->pixels, block->pitch);
    ++picturesMade_;
    touched_.push_back(e.texture);
}

SDL_Surface* SdlRenderer::softwareTarget() const {
    if (!layers_ || !software_ || frame_) return nullptr;
    if (surface_) return surface_;
    // A software renderer on a window draws into the window's own surface.
    SDL_Surface* s = window_ ? SDL_GetWindowSurface(window_) : nullptr;
    return s && s->w == outW_ && s->h == outH_ ? s : nullptr;
}

std::size_t SdlRenderer::darkeningAt(const SDL_Rect& area) const {
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        const Command& c = commands_[i];
        if (c.texture || c.color.a == 0 || c.color.a == 255) continue;
        // SDL takes a fill's place in whole pixels, cut towards zero.
        const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
        const int w = std::max(static_cast<int>(c.w), 1), h = std::max(static_cast<int>(c.h), 1);
        if (x <= area.x && y <= area.y && x + w >= area.x + area.w && y + h >= area.y + area.h) return i;
    }
    return commands_.size();
}

SDL_Rect SdlRenderer::bounds(const Command& c) const {
    float x0 = c.x, y0 = c.y, x1 = c.x + c.w, y1 = c.y + c.h;
    if (c.rotation != 0.0f) {  // turned about its centre: within the circle through its corners
        const float cx = c.x + 0.5f * c.w, cy = c.y + 0.5f * c.h, r = 0.5f * std::hypot(c.w, c.h);
        x0 = cx - r, y0 = cy - r, x1 = cx + r, y1 = cy + r;
    }
    // A pixel of slack each way for SDL's rounding of places and sizes.
    const int ix = static_cast<int>(std::floor(x0)) - 1, iy = static_cast<int>(std::floor(y0)) - 1;
    return {ix, iy, static_cast<int>(std::ceil(x1)) + 1 - ix, static_cast<int>(std::ceil(y1)) + 1 - iy};
}

bool SdlRenderer::clipsExactly(const Command& c) const {
    // Fills and pictures copied one to one give the same pixels cut by a clip; a scaled
    // or turned copy samples its picture from where the clip starts, so it never is.
    if (!c.texture) return true;
    if (c.rotation != 0.0f || c.flip != 0) return false;
    int tw = 0, th = 0;
    SDL_QueryTexture(c.texture, nullptr, nullptr, &tw, &th);
    return tw == static_cast<int>(c.w) && th == static_cast<int>(c.h);
}

bool SdlRenderer::redrawOnly(const SDL_Rect& area, std::size_t n, const std::vector<Command>& was) {
    const auto grow = [](SDL_Rect& a, const SDL_Rect& b) {
        if (a.w <= 0) {
            a = b;
            return;
        }
        SDL_UnionRect(&a, &b, &a);
    };
    const auto touched = [this](const Command& c) {
        return c.texture && std::find(touched_.begin(), touched_.end(), c.texture) != touched_.end();
    };
    // The places that differ: each changed draw where it was and where it is now.
    dirty_.clear();
    const auto drawn = commands_.begin(), drawnEnd = drawn + static_cast<std::ptrdiff_t>(n);
    for (std::size_t i = 0; i < std::max(n, was.size()); ++i) {
        const Command* now = i < n ? &commands_[i] : nullptr;
        const Command* then = i < was.size() ? &was[i] : nullptr;
        if (now && then && *now == *then && !touched(*now)) continue;
        SDL_Rect box{0, 0, 0, 0};
        if (now) grow(box, bounds(*now));
        if (then) grow(box, bounds(*then));
        dirty_.push_back(box);
    }
    // Few places, each widened to the whole of any draw in it that a clip would not cut
    // exactly, and merged where they meet.
    for (bool again = true; again;) {
        again = false;
        for (SDL_Rect& d : dirty_) {
            for (auto it = drawn; it != drawnEnd; ++it) {
                const Command& c = *it;
                const SDL_Rect b = bounds(c);
                if (clipsExactly(c) || !SDL_HasIntersection(&b, &d)) continue;
                SDL_Rect u;
                SDL_UnionRect(&d, &b, &u);
                if (u.x != d.x || u.y != d.y || u.w != d.w || u.h != d.h) {
                    d = u;
                    again = true;
                }
            }
        }
        for (std::size_t i = 0; i < dirty_.size() && !again; ++i)
            for (std::size_t j = i + 1; j < dirty_.size(); ++j)
                if (SDL_HasIntersection(&dirty_[i], &dirty_[j]) || dirty_.size() > kMostPlaces) {
                    SDL_UnionRect(&dirty_[i], &dirty_[j], &dirty_[i]);
                    dirty_.erase(dirty_.begin() + static_cast<std::ptrdiff_t>(j));
                    again = true;
                    break;
                }
    }
    long long dirtyArea = 0;
    for (SDL_Rect& d : dirty_) {
        SDL_Rect cut;
        d = SDL_IntersectRect(&d, &area, &cut) ? cut : SDL_Rect{0, 0, 0, 0};
        dirtyArea += static_cast<long long>(d.w) * d.h;
    }
    // Most of the screen changed: drawing it all is as cheap.
    if (dirtyArea * 2 > static_cast<long long>(area.w) * area.h) return false;
    clearPending_ = false;
    const Command* first = n == 0 ? nullptr : &commands_.front();
    const SDL_FRect game{fit_.x, fit_.y, fit_.scale * static_cast<float>(w_), fit_.scale * static_cast<float>(h_)};
    const bool covered = first && first->opaque && first->x <= game.x + 0.5f && first->y <= game.y + 0.5f &&
                         first->x + first->w >= game.x + game.w - 0.5f && first->y + first->h >= game.y + game.h - 0.5f;
    for (const SDL_Rect& d : dirty_) {
        if (d.w <= 0 || d.h <= 0) continue;
        SDL_RenderSetClipRect(r_, &d);
        if (!covered) {
            SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(r_, clear_.r, clear_.g, clear_.b, clear_.a);
            SDL_RenderFillRect(r_, &d);
        }
        for (auto it = drawn; it != drawnEnd; ++it) {
            const SDL_Rect b = bounds(*it);
            if (SDL_HasIntersection(&b, &d)) execute(*it);
        }
    }
    // What follows is drawn over the whole screen, never over the bars.
    if (letterbox_) {
        const SDL_Rect screen = gameRect();
        SDL_RenderSetClipRect(r_, &screen);
    } else {
        SDL_RenderSetClipRect(r_, nullptr);
    }
    ++framesPartial_;
    return true;
}

void SdlRenderer::drawCommands() {
    SDL_Surface* target = softwareTarget();
    const SDL_Rect area = letterbox_ ? gameRect() : SDL_Rect{0, 0, outW_, outH_};
    const std::size_t at = target && area.w > 0 && area.h > 0 ? darkeningAt(area) : commands_.size();
    if (at == commands_.size() || !SdlPixelLayer::matchesSdl(target->format->format, commands_[at].color)) {
        // A window keeps its last picture: only the places where this frame differs from
        // it are drawn again.
        const bool partial = target && window_ && drawnOnTarget_ && !changed_ && clear_ == shownClear_ &&
                             redrawOnly(area, commands_.size(), shown_);
        drawnOnTarget_ = target && window_;
        if (partial) return;
        for (const Command& c : commands_) execute(c);
        settleClear(nullptr);
        return;
    }
    // The window's picture is the last frame's, the last frame drawn whole.
    const bool shownOnTarget =
        window_ && drawnOnTarget_ && !changed_ && textureEpoch_ == shownEpoch_ && clear_ == shownClear_;
    drawnOnTarget_ = window_ != nullptr;
    const Color shade = commands_[at].color;
    const auto under = commands_.begin() + static_cast<std::ptrdiff_t>(at);
    const bool layerValid = layer_.holds(target, area) && layerEpoch_ == textureEpoch_ && layerClear_ == clear_;
    const bool kept =
        layerValid && layerOf_.size() == at && std::equal(layerOf_.begin(), layerOf_.end(), commands_.begin());
    // Only the bars around the screen are drawn; the screen is the kept picture.
    const SDL_FRect whole{static_cast<float>(area.x - 1), static_cast<float>(area.y - 1),
                          static_cast<float>(area.w + 2), static_cast<float>(area.h + 2)};
    const auto keepUnder = [&] {
        layerOf_.assign(commands_.begin(), under);
        layerEpoch_ = textureEpoch_;
        layerClear_ = clear_;
    };
    if (kept) {
        settleClear(&whole);
        SDL_RenderFlush(r_);
        layer_.blendOnto(target, shade);
    } else if (layerValid && !changed_ && redrawOnly(area, at, layerOf_)) {
        // The picture under it changed in a few places (the pause's own button): they
        // are drawn again on the target and copied into the kept picture.
        SDL_RenderFlush(r_);
        for (const SDL_Rect& d : dirty_) layer_.update(target, d);
        keepUnder();
        layer_.blendOnto(target, shade);
    } else if (shownOnTarget && redrawOnly(area, at, shown_)) {
        // The first darkened frame: the window shows the last frame, the picture under
        // the darkener but for a few places, which are drawn again before it is kept.
        SDL_RenderFlush(r_);
        layer_.captureBlended(target, area, shade);
        keepUnder();
    } else {
        for (auto it = commands_.begin(); it != under; ++it) execute(*it);
        settleClear(nullptr);
        SDL_RenderFlush(r_);
        layer_.captureBlended(target, area, shade);
        keepUnder();
    }
    for (std::size_t i = at + 1; i < commands_.size(); ++i) execute(commands_[i]);
    settleClear(nullptr);
}

void SdlRenderer::endFrame() {
    inFrame_ = false;
    ++frames_;
    // A window frame drawn exactly as the last one (a paused game, an idle menu) is
    // already on the screen: nothing is drawn or presented again.
    const bool same =
        window_ && !frame_ && !changed_ && commands_ == shown_ && textureEpoch_ == shownEpoch_ && clear_ == shownClear_;
    if (same) {
        clearPending_ = false;
        ++framesKept_;
    } else {
        drawCommands();
        touched_.clear();
        if (letterbox_) SDL_RenderSetClipRect(r_, nullptr);
        shown_ = commands_;
        shownEpoch_ = textureEpoch_;
        shownClear_ = clear_;
        changed_ = false;
    }
    texts_.endFrame(frames_, [this](TextEntry& e) {
        if (e.texture) SDL_DestroyTexture(e.texture);
        ++textureEpoch_;
    });
    if (!window_) {
        SDL_RenderFlush(r_);
        return;
    }
    if (frame_) {
        SDL_SetRenderTarget(r_, nullptr);
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        SDL_RenderClear(r_);
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(r_, &ow, &oh);
        const Fit f = fitInto(ow, oh);
        const SDL_FRect dst{f.x, f.y, f.scale * static_cast<float>(w_), f.scale * static_cast<float>(h_)};
        SDL_RenderCopyF(r_, frame_, nullptr, &dst);
    }
    if (!same) SDL_RenderPresent(r_);
    // Start-up is measured to this line (bench/startup).
    if (frames_ == 1 && log_)
        log_->debug("first frame shown " + std::to_string(SDL_GetTicks64()) + " ms after SDL started");
}

namespace {

// Every byte must reach the file, or the screenshot failed (a full disk among others).
template <class Fail>
bool writePng(SDL_Surface* surface, const std::string& path, Fail& fail) {
    std::string png, error;
    if (!pngBytes(static_cast<const std::uint32_t*>(surface->pixels), surface->w, surface->h, surface->pitch, png,
                  error))
        return fail(error);
    if (!writeWhole(path, png, 0644, error)) return fail(error);
    return true;
}

}  // namespace

bool SdlRenderer::saveScreenshot(const std::string& path) {
    auto fail = [&](const std::string& what) {
        const std::string msg = "cannot save the screenshot " + path + ": " + what;
        if (log_)
            log_->error(msg);
        else
            std::fprintf(stderr, "tolvane: error: %s\n", msg.c_str());
        return false;
    };
    if (surface_) {
        SDL_RenderFlush(r_);
        return writePng(surface_, path, fail);
    }
    if (!frame_) return fail("the window does not keep its frames (start with --screenshot)");
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!shot) return fail(SDL_GetError());
    if (!inFrame_) SDL_SetRenderTarget(r_, frame_);
    const int read = SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch);
    if (!inFrame_) SDL_SetRenderTarget(r_, nullptr);
    const bool ok = read == 0 ? writePng(shot, path, fail) : fail(SDL_GetError());
    SDL_FreeSurface(shot);
    return ok;
}

std::vector<std::uint32_t> SdlRenderer::targetPixels(int& w, int& h) const {
    w = h = 0;
    if (!surface_) return {};
    SDL_RenderFlush(r_);
    w = surface_->w;
    h = surface_->h;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w),
                    static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch,
                    static_cast<std::size_t>(w) * 4);
    return out;
}

Color SdlRenderer::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= w_ || y >= h_) return {0, 0, 0, 0};
    SDL_RenderFlush(r_);
    int col = x, row = h_ - 1 - y;
    if (letterbox_) {  // the target pixel under the game pixel's centre
        col = std::clamp(static_cast<int>(fit_.x + (static_cast<float>(x) + 0.5f) * fit_.scale), 0, surface_->w - 1);
        row = std::clamp(static_cast<int>(fit_.y + (static_cast<float>(row) + 0.5f) * fit_.scale), 0, surface_->h - 1);
    }
    const auto* p = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface_->pixels) +
                                                           row * surface_->pitch);
    const std::uint32_t v = p[col];
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v),
            static_cast<std::uint8_t>(v >> 24)};
}

std::optional<SdlRenderer::TextSize> SdlRenderer::textSize(std::uint64_t cacheId) const {
    const TextEntry* e = texts_.find(cacheId);
    if (!e || !e->texture) return std::nullopt;
    return TextSize{e->w, e->h};
}

}  // namespace tv
