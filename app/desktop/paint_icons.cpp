// paint_icons: writes the program's icon as PNG files at the sizes asked for, painted
// by the game's own painters. The build runs it; the install puts the files where
// desktops look for icons.
//   paint_icons OUT_PREFIX SIZE...      writes OUT_PREFIX-SIZE.png for each size
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/backends/sdl/PngImage.hpp"
#include "platform/render/PixelCanvas.hpp"
#include "platform/store/RegularFile.hpp"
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
        const std::string path = std::string(argv[1]) + "-" + std::string(arg) + ".png";
        std::string png, error;
        if (!tv::pngBytes(canvas.pixels().data(), size, size, size * 4, png, error) ||
            !tv::writeWhole(path, png, 0644, error)) {
            std::fprintf(stderr, "paint_icons: cannot write %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
