/*
 * Encodes the picture in memory with libpng's simplified API, in one write to a buffer sized for
 * the worst case.
 */
#include "backends/sdl/PngImage.hpp"

#include <png.h>

#include <bit>

namespace tv {

bool pngBytes(const std::uint32_t* argb, int width, int height, int pitch, std::string& out, std::string& error) {
    // Pitch is in bytes: a row 100 pixels wide needs at least 400.
    if (width <= 0 || height <= 0 || pitch < width * 4) {
        error = "the picture has no pixels";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    // On a little-endian machine 0xAARRGGBB lies in memory as B, G, R, A.
    image.height = static_cast<png_uint_32>(height);
    // The words' bytes in memory, which is what libpng reads.
    image.format = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, argb, pitch, nullptr)) {
        error = image.message[0] ? image.message : "the PNG encoder failed";
        png_image_free(&image);
        out.clear();
        return false;
    }
    // The write set size to the bytes used, so the spare tail goes.
    out.resize(size);
    return true;
}

}  // namespace tv
