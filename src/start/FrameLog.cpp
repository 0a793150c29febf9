/*
 * Measures how long the game's frames take by taking the real renderer's place in the engine and
 * passing the drawing calls on to it. beforeFrame notes the scene, the store's commit count, the
 * picture count and the clock; afterFrame compares them with the new values and appends a record.
 * In between, beginFrame and endFrame add up the drawing time. write turns the records into text.
 */
#include "start/FrameLog.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/store/RegularFile.hpp"
#include "platform/world/Engine.hpp"

namespace tolvane::start {

FrameLog::FrameLog(tv::Engine& engine) : engine_(engine), inner_(engine.renderer()) {
    // Half an hour at 60 frames a second before the list grows in a frame.
    frames_.reserve(60u * 60u * 30u);
    // Without a renderer nothing is installed, since the drawing methods use inner_ unchecked.
    // Once installed, this object must outlive the engine's drawing.
    if (inner_) engine_.setRenderer(this);
}

// Frames hold a small index in place of a name; the list only grows, so an index stays good.
std::uint32_t FrameLog::sceneIndex(const std::string& name) {
    const auto it = std::find(scenes_.begin(), scenes_.end(), name);
    if (it != scenes_.end()) return static_cast<std::uint32_t>(it - scenes_.begin());
    scenes_.push_back(name);
    return static_cast<std::uint32_t>(scenes_.size() - 1);
}

void FrameLog::beforeFrame() {
    scene_ = engine_.activeScene();
    commits_ = engine_.store().commits();
    pictures_ = picturesMade();
    drawMs_ = 0;
    start_ = Clock::now();
}

void FrameLog::afterFrame() {
    Frame f;
    f.totalMs = static_cast<float>(std::chrono::duration<double, std::milli>(Clock::now() - start_).count());
    f.drawMs = static_cast<float>(drawMs_);
    f.loaded = engine_.activeScene() != scene_;
    f.stored = engine_.store().commits() != commits_;
    f.pictures = static_cast<std::uint32_t>(picturesMade() - pictures_);
    f.scene = sceneIndex(engine_.activeScene());
    frames_.push_back(f);
}

bool FrameLog::write(const std::string& path, std::string& error) const {
    std::string text = "# frame total_ms logic_ms draw_ms scene what_else\n";
    char line[160];
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        const Frame& f = frames_[i];
        // Logic time is what drawing leaves: 16 ms whole with 5 ms drawn gives 11. snprintf cuts a
        // line that outgrows the buffer.
        std::snprintf(line, sizeof line, "%zu %.3f %.3f %.3f %s", i + 1, static_cast<double>(f.totalMs),
                      static_cast<double>(f.totalMs - f.drawMs), static_cast<double>(f.drawMs),
                      scenes_[f.scene].c_str());
        text += line;
        if (f.loaded) text += " scene-load";
        if (f.stored) text += " settings-write";
        if (f.pictures) text += " pictures-made=" + std::to_string(f.pictures);
        text += '\n';
    }
    return tv::writeWhole(path, text, 0644, error);
}

void FrameLog::beginFrame(tv::Color clear) {
    drawStart_ = Clock::now();
    inner_->beginFrame(clear);
}
void FrameLog::drawSprite(const tv::Sprite& s, tv::Vec2 center, tv::Vec2 size, float rotationDeg, tv::Color tint) {
    inner_->drawSprite(s, center, size, rotationDeg, tint);
}
void FrameLog::drawRect(tv::Vec2 center, tv::Vec2 size, tv::Color c) { inner_->drawRect(center, size, c); }
void FrameLog::drawText(const tv::TextDraw& t) { inner_->drawText(t); }
void FrameLog::endFrame() {
    inner_->endFrame();
    // Added rather than assigned, so several begin and end pairs in one frame sum up.
    drawMs_ += std::chrono::duration<double, std::milli>(Clock::now() - drawStart_).count();
}
bool FrameLog::saveScreenshot(const std::string& path) { return inner_->saveScreenshot(path); }

}  // namespace tolvane::start
