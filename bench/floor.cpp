// The floor programs for start-up, bare SDL and SQLite with nothing of the game.
//   floor --picture FILE [--settings FILE]
//                     a 540 x 960 window showing the game's own first frame, the same
//                     pixels drawn the cheapest way SDL shows a frame without a GPU: FILE
//                     holds them as the game's window shows them (540 x 960 words
//                     0xAARRGGBB, top row first), read straight into one texture, which is
//                     copied without blending on SDL's software renderer and presented
//                     through X shared memory; it prints "first frame shown" once the
//                     frame is presented, and quits
//   floor --unpack PNG FILE
//                     writes such a FILE from the game's picture of that frame (set-up,
//                     before the floor is run)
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
#include <png.h>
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

constexpr int kWinW = 540, kWinH = 960;

// A PNG of the window's size as raw 0xAARRGGBB words, top row first.
bool unpack(const char* png, const char* raw) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png)) return false;
    image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    std::vector<std::uint32_t> px(static_cast<std::size_t>(kWinW) * kWinH);
    const bool ok = image.width == kWinW && image.height == kWinH &&
                    png_image_finish_read(&image, nullptr, px.data(), kWinW * 4, nullptr);
    png_image_free(&image);
    std::FILE* out = ok ? std::fopen(raw, "wb") : nullptr;
    const bool written = out && std::fwrite(px.data(), 4, px.size(), out) == px.size();
    if (out) std::fclose(out);
    if (!written) std::fprintf(stderr, "floor: cannot unpack %s (a %d x %d PNG) into %s\n", png, kWinW, kWinH, raw);
    return written;
}

// The window's picture from a raw file, read into one texture, copied and presented.
bool showPicture(SDL_Renderer* r, const char* path) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWinW, kWinH);
    void* px = nullptr;
    int pitch = 0;
    std::FILE* in = std::fopen(path, "rb");
    bool ok = t && in && SDL_LockTexture(t, nullptr, &px, &pitch) == 0;
    for (int y = 0; ok && y < kWinH; ++y)
        ok = std::fread(static_cast<std::uint8_t*>(px) + static_cast<std::ptrdiff_t>(y) * pitch, 4, kWinW, in) ==
             static_cast<std::size_t>(kWinW);
    if (in) std::fclose(in);
    if (px) SDL_UnlockTexture(t);
    if (ok) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(r, t, nullptr, nullptr);
        SDL_RenderPresent(r);
    } else {
        std::fprintf(stderr, "floor: cannot read the picture in %s\n", path);
    }
    if (t) SDL_DestroyTexture(t);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    const char* settings = nullptr;
    const char* picture = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0)
            headless = true;
        else if (std::strcmp(argv[i], "--unpack") == 0 && i + 2 < argc)
            return unpack(argv[i + 1], argv[i + 2]) ? 0 : 1;
        else if (std::strcmp(argv[i], "--picture") == 0 && i + 1 < argc)
            picture = argv[++i];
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
    if (!picture) return 2;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* win = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWinW, kWinH,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* r = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!r) return 1;
    const bool shown = showPicture(r, picture);
    if (shown) {
        std::printf("first frame shown\n");
        std::fflush(stdout);
    }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return shown ? 0 : 1;
}
