// The floor program: the least a program can do to show the game's first frame on
// SDL. It draws the same number of sprites and texts as a busy "ScoreMode" frame, made
// once from pixels and the same font, presents one frame (or flushes it offscreen with
// --headless) and quits.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    bool headless = false;
    int sprites = 13, texts = 4, spriteSize = 256;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) headless = true;
        else if (std::strcmp(argv[i], "--sprites") == 0 && i + 1 < argc) sprites = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--texts") == 0 && i + 1 < argc) texts = std::atoi(argv[++i]);
    }
    constexpr int kW = 1080, kH = 1920;
    if (SDL_Init(headless ? 0 : SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) return 1;
    SDL_Window* win = nullptr;
    SDL_Surface* target = nullptr;
    SDL_Renderer* r = nullptr;
    if (headless) {
        target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        r = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    } else {
        win = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 540, 960, SDL_WINDOW_RESIZABLE);
        // The cheapest way SDL shows a frame on a machine without a GPU: its software
        // renderer, presenting through X shared memory.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        r = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE) : nullptr;
        if (r) SDL_RenderSetLogicalSize(r, kW, kH);
    }
    if (!r) return 1;
    const char* font = std::getenv("TOLVANE_FONT");
    TTF_Font* f = TTF_OpenFont(font && *font ? font : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 96);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(spriteSize) * spriteSize);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = 0xff000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    std::vector<SDL_Texture*> tex;
    for (int i = 0; i < sprites; ++i) {
        SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, spriteSize, spriteSize);
        SDL_UpdateTexture(t, nullptr, px.data(), spriteSize * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        tex.push_back(t);
    }
    std::vector<SDL_Texture*> words;
    for (int i = 0; f && i < texts; ++i) {
        SDL_Surface* g = TTF_RenderUTF8_Blended(f, "00:00:00", SDL_Color{255, 255, 255, 255});
        if (!g) continue;
        words.push_back(SDL_CreateTextureFromSurface(r, g));
        SDL_FreeSurface(g);
    }
    SDL_SetRenderDrawColor(r, 20, 20, 40, 255);
    SDL_RenderClear(r);
    for (std::size_t i = 0; i < tex.size(); ++i) {
        const SDL_FRect dst{static_cast<float>(i % 4) * 270.0f, static_cast<float>(i / 4) * 400.0f, 270, 270};
        SDL_RenderCopyF(r, tex[i], nullptr, &dst);
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        const SDL_FRect dst{100, 200.0f * static_cast<float>(i) + 100, 400, 120};
        SDL_RenderCopyF(r, words[i], nullptr, &dst);
    }
    if (headless)
        SDL_RenderFlush(r);
    else
        SDL_RenderPresent(r);
    for (SDL_Texture* t : tex) SDL_DestroyTexture(t);
    for (SDL_Texture* t : words) SDL_DestroyTexture(t);
    if (f) TTF_CloseFont(f);
    SDL_DestroyRenderer(r);
    if (win) SDL_DestroyWindow(win);
    if (target) SDL_FreeSurface(target);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
