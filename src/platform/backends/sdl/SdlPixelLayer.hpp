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
    // blended fill of c, in one pass.
    void captureBlended(SDL_Surface* target, const SDL_Rect& area, Color c);
    // Takes parts of the kept picture (where they fall inside its area) from target again.
    void update(const SDL_Surface* target, const std::vector<SDL_Rect>& parts);
    // The kept picture under a blended fill of c, written to the target at its area:
    // what blendFill gives over it.
    void blendOnto(SDL_Surface* target, Color c);
    bool holds(const SDL_Surface* target, const SDL_Rect& area) const;
    void clear();

private:
    // A kept row in runs: a long run of one colour is darkened once and written as a
    // fill, so a frame reads little more than the pixels between such runs, and only
    // those are kept as pixels. The darkened rows are written past the cache: the next
    // to read them is the display.
    struct Run {
        std::int32_t length;  // below zero: that many pixels of their own, read from the picture
        std::uint32_t colour;
    };
    static constexpr int kRunsPerRow = 32;
    // Keeps p (a row of the area) as the given row of the picture.
    void keepRow(int row, const std::uint32_t* p);
    // Keeps p as pixels [from, to) of the given row.
    void keepPart(int row, int from, int to, const std::uint32_t* p);
    // The kept row, whole.
    void keptRow(int row, std::uint32_t* out) const;
    // The kept picture under a blended fill of c onto the target; first taken from the
    // target row by row when keep.
    void writeBlended(SDL_Surface* target, Color c, bool keep);
    template <bool kAlpha>
    void writeDarkened(SDL_Surface* target, Color c, bool keep);

    std::vector<std::uint32_t> pixels_;  // the picture, where it is not in a long run
    std::vector<Run> runs_;              // kRunsPerRow places a row
    std::vector<int> runsInRow_;         // how many of them each row uses
    std::vector<std::uint32_t> row_;     // a darkened row before it is written out
    int x_ = 0, y_ = 0, w_ = 0, h_ = 0;  // the area kept
    std::uint32_t format_ = 0;
};

}  // namespace tv
