// The floor programs for start-up, bare SDL and SQLite with nothing of the game.
//   floor [--settings FILE]
//                     a 540 x 960 window showing one frame of 13 sprites and 4 texts,
//                     made from pixels and the game's font at their drawn pixel size, on
//                     SDL's software renderer presenting through X shared memory (the
//                     cheapest way SDL shows a frame without a GPU); it prints
//                     "first frame shown" once the frame is presented, and quits
//   floor --headless [--settings FILE]
//                     what the game's headless first frame does with SDL: loads it and
//                     quits, calling only SDL_Quit as the game does at its end. The game
//                     draws nothing headless unless asked for a picture and never starts
//                     SDL there; starting it would cost the floor work the game does not
//                     do (with a display named, SDL's start even asks D-Bus to launch a
//                     session bus, which forks).
// With --settings, both first read the game's stored settings from FILE, as a first
// frame that shows them must: one SQLite connection, every row of the settings table,
// and no check of the file. The connection may write (SQLite reads a WAL file so), which
// lets it remove the WAL's files at its close as the game does, leaving the folder as
// it found it. A file it cannot read stops it.
#include <SDL.h>
#include <SDL_ttf.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Every stored setting, its key and value taken as the game takes them; false when
// the file could not be read.
bool readSettings(const char* path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &st, nullptr);
    while (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        sqlite3_column_text(st, 0);
        if (sqlite3_column_int(st, 1) == 2)
            sqlite3_column_text(st, 2);
        else
            sqlite3_column_double(st, 2);
    }
    if (rc == SQLITE_OK) rc = sqlite3_finalize(st);
    sqlite3_close(db);
    if (rc != SQLITE_OK) std::fprintf(stderr, "floor: cannot read the settings in %s\n", path);
    return rc == SQLITE_OK;
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    const char* settings = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0)
            headless = true;
        else if (std::strcmp(argv[i], "--settings") == 0 && i + 1 < argc)
            settings = argv[++i];
        else
            return 2;
    }
    if (settings && !readSettings(settings)) return 1;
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
