#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/Renderer.hpp"

namespace tv {
class Engine;
}

namespace tolvane::start {

// Each frame's own time, from its input to its present (the wait that holds the loop
// at 60 frames a second left out), split into the game's logic and its drawing, with
// what else happened in it: a scene load, a write of the stored settings, pictures
// made (sprites painted, copies at a drawn size, texts rendered). Kept in
// memory and written once at the end, so logging costs no frame a write. It times the
// drawing by standing between the engine and its renderer.
class FrameLog final : public tv::Renderer {
public:
    explicit FrameLog(tv::Engine& engine);
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // The frame loop calls these around every frame, after the backend's wait.
    void beforeFrame();
    void afterFrame();
    // One line a frame: its number, whole, logic and drawing milliseconds, the scene it
    // ended in and what else it did. False, with the reason, when the file is not written.
    bool write(const std::string& path, std::string& error) const;

    void beginFrame(tv::Color clear) override;
    void drawSprite(const tv::Sprite& s, tv::Vec2 center, tv::Vec2 size, float rotationDeg, tv::Color tint) override;
    void drawRect(tv::Vec2 center, tv::Vec2 size, tv::Color c) override;
    void drawText(const tv::TextDraw& t) override;
    void endFrame() override;
    bool saveScreenshot(const std::string& path) override;
    std::uint64_t picturesMade() const override { return inner_ ? inner_->picturesMade() : 0; }

private:
    using Clock = std::chrono::steady_clock;
    struct Frame {
        float totalMs = 0, drawMs = 0;
        std::uint32_t scene = 0;     // index into scenes_
        std::uint32_t pictures = 0;  // made in the frame
        bool loaded = false, stored = false;
    };
    std::uint32_t sceneIndex(const std::string& name);

    tv::Engine& engine_;
    tv::Renderer* inner_ = nullptr;
    std::vector<Frame> frames_;
    std::vector<std::string> scenes_;
    Clock::time_point start_, drawStart_;
    double drawMs_ = 0;
    std::uint64_t commits_ = 0, pictures_ = 0;
    std::string scene_;
};

}  // namespace tolvane::start
