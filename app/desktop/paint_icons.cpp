// paint_icons: writes the program's icon as PNG files at the sizes asked for, painted
// by the game's own painters. The build runs it; the install puts the files where
// desktops look for icons.
//   paint_icons OUT_PREFIX SIZE...      writes OUT_PREFIX-SIZE.png for each size
#include <SDL.h>
#include <SDL_image.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/PixelCanvas.hpp"
#include "scenes/Art.hpp"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: paint_icons OUT_PREFIX SIZE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        int size = 0;
        const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), size);
        if (ec != std::errc() || end != arg.data() + arg.size() || size < 16 || size > 4096) {
            std::fprintf(stderr, "paint_icons: bad size \"%s\" (16 to 4096)\n", argv[i]);
            return 2;
        }
        tv::PixelCanvas canvas(size, size);
        tolvane::Art::paintIcon(canvas);
        // The canvas holds 0xAARRGGBB words, which is SDL's ARGB8888.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(canvas.pixels().data(), size, size, 32, size * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
        const std::string path = std::string(argv[1]) + "-" + std::string(arg) + ".png";
        const bool ok = s && IMG_SavePNG(s, path.c_str()) == 0;
        if (s) SDL_FreeSurface(s);
        if (!ok) {
            std::fprintf(stderr, "paint_icons: cannot write %s: %s\n", path.c_str(), SDL_GetError());
            return 1;
        }
    }
    return 0;
}
