#pragma once
#include <cstdint>
#include <string>

namespace tv {

// A picture of 0xAARRGGBB words (pitch bytes from one row to the next, the top row
// first) as the bytes of an 8-bit RGBA PNG file. False with the reason in error.
// libpng is here already, under the font library, so a screenshot costs the program
// no image library of its own at start.
bool pngBytes(const std::uint32_t* argb, int width, int height, int pitch, std::string& out, std::string& error);

}  // namespace tv
