#pragma once
#include <cstdint>
#include <vector>

#include "world/Math.hpp"

struct SDL_Rect;
struct SDL_Surface;

namespace tv {

// The picture under a darkening fill, kept from a software renderer's target, and that
// fill itself: SDL's software renderer blends a fill a pixel at a time, this does the
// same arithmetic in a loop the compiler vectorises. A frame whose picture under the
// fill is the one kept (a paused game while its darkener fades) writes it darkened in
// one pass instead of drawing it again and blending over it.
class SdlPixelLayer {
public:
    // Whether SDL's own blended fill of colour c gives on a surface of this format what
    // blendFill gives, pixel for pixel, at every alpha; asked of SDL once per format
    // and colour, so a build of SDL that rounds otherwise keeps drawing its own way.
    static bool matchesSdl(std::uint32_t format, Color c);
    // SDL's blended fill of c over area (inside target), in place.
    static void blendFill(SDL_Surface* target, const SDL_Rect& area, Color c);

    // Keeps area of target (the picture before the fill) and writes it there under a
    // blended fill of c, in one pass over the target.
    void captureBlended(SDL_Surface* target, const SDL_Rect& area, Color c);
    // Takes part (inside the kept area) of the kept picture from target again.
    void update(const SDL_Surface* target, const SDL_Rect& part);
    // The kept picture under a blended fill of c, written to the target at its area.
    void blendOnto(SDL_Surface* target, Color c) const;
    bool holds(const SDL_Surface* target, const SDL_Rect& area) const;
    void clear();

private:
    std::vector<std::uint32_t> pixels_;
    int x_ = 0, y_ = 0, w_ = 0, h_ = 0;  // the area kept
    std::uint32_t format_ = 0;
};

}  // namespace tv
