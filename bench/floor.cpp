// The floor programs for start-up, bare SDL with nothing of the game.
//   floor             a 540 x 960 window showing one frame of 13 sprites and 4 texts,
//                     made from pixels and the game's font at their drawn pixel size, on
//                     SDL's software renderer presenting through X shared memory (the
//                     cheapest way SDL shows a frame without a GPU); it prints
//                     "first frame shown" once the frame is presented, and quits
//   floor --headless  what the game's headless first frame does with SDL: loads it and
//                     quits, calling only SDL_Quit as the game does at its end. The game
//                     draws nothing headless unless asked for a picture and never starts
//                     SDL there; starting it would cost the floor work the game does not
//                     do (with a display named, SDL's start even asks D-Bus to launch a
//                     session bus, which forks).
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    const bool headless = argc > 1 && std::strcmp(argv[1], "--headless") == 0;
    if (headless) {
        SDL_Quit();
        return 0;
    }
    constexpr int kWinW = 540, kWinH = 960, kSprites = 13, kTexts = 4, kSprite = 135;
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) return 1;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* win = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWinW, kWinH,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* r = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!r) return 1;
    const char* font = std::getenv("TOLVANE_FONT");
    TTF_Font* f = TTF_OpenFont(font && *font ? font : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 48);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(kSprite) * kSprite);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = 0xff000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    std::vector<SDL_Texture*> tex;
    for (int i = 0; i < kSprites; ++i) {
        SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSprite, kSprite);
        SDL_UpdateTexture(t, nullptr, px.data(), kSprite * 4);
        tex.push_back(t);
    }
    std::vector<SDL_Texture*> words;
    for (int i = 0; f && i < kTexts; ++i) {
        SDL_Surface* g = TTF_RenderUTF8_Blended(f, "00:00:00", SDL_Color{255, 255, 255, 255});
        if (!g) continue;
        words.push_back(SDL_CreateTextureFromSurface(r, g));
        SDL_FreeSurface(g);
    }
    SDL_SetRenderDrawColor(r, 20, 20, 40, 255);
    SDL_RenderClear(r);
    for (std::size_t i = 0; i < tex.size(); ++i) {
        const SDL_Rect dst{static_cast<int>(i % 4) * kSprite, static_cast<int>(i / 4) * 200, kSprite, kSprite};
        SDL_RenderCopy(r, tex[i], nullptr, &dst);
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        int w = 0, h = 0;
        SDL_QueryTexture(words[i], nullptr, nullptr, &w, &h);
        const SDL_Rect dst{50, 100 * static_cast<int>(i) + 50, w, h};
        SDL_RenderCopy(r, words[i], nullptr, &dst);
    }
    SDL_RenderPresent(r);
    std::printf("first frame shown\n");
    std::fflush(stdout);
    for (SDL_Texture* t : tex) SDL_DestroyTexture(t);
    for (SDL_Texture* t : words) SDL_DestroyTexture(t);
    if (f) TTF_CloseFont(f);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(win);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
