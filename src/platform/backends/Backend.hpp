#pragma once

namespace tv {

class AudioDevice;
class Input;
class Renderer;

// What the platform gives the engine: input, a place to draw and a sound card. The
// desktop backend has a window; the headless one has none and is driven by its caller.
class Backend {
public:
    virtual ~Backend() = default;
    // Moves this frame's window and touch events into input. False when the player
    // closed the window.
    virtual bool poll(Input& input) = 0;
    // The duration of the frame that just ended, in seconds.
    virtual double frameSeconds() = 0;
    // Null when nothing is drawn.
    virtual Renderer* renderer() = 0;
    // Null when there is no sound device.
    virtual AudioDevice* audio() = 0;
    // True once after the window lost focus or was minimised.
    virtual bool takeFocusLost() { return false; }
    // A buzz of the phone or the controllers for this long, at strength 0..1 where the
    // device has strengths; nothing where there is nothing to shake.
    virtual void vibrate(int /*milliseconds*/, float /*strength*/) {}
    // How many points (a window's, a page's CSS pixels) a screen pixel is shown at now;
    // 0 where nothing is shown.
    virtual float pointsPerPixel() const { return 0.0f; }
};

}  // namespace tv
