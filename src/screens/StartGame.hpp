#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/render/Image.hpp"
#include "platform/ui/Button.hpp"
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"
#include "platform/world/Math.hpp"

namespace tv {
class AudioMixer;
}

namespace tolvane {

// The main menu: its pieces fly in while the start button and the small backdrop fade
// in, and fly out again, fading, before a run or the tutorial loads.
class StartGame : public tv::Behaviour {
public:
    void onStart() override;
    void onUpdate() override;

    void StartG();
    void StartT();
    void OpenSettings();
    void Credits();

    tv::ObjectRef logo;
    tv::ObjectRef player;
    tv::Ref<tv::Image> miniBack;
    tv::Ref<tv::Button> startGBtn;
    tv::Ref<tv::Button> startT;
    tv::Ref<tv::Button> openS;
    tv::Ref<tv::Button> credit;
    tv::Ref<tv::Button> leaderB;
    tv::Ref<tv::Button> achiveM;
    tv::Ref<tv::Button> dailyB;  // the day's challenge

    bool startG = false;
    bool entrance = false;  // true while the fly-in runs; the sign-in waits for it
    bool tuto = false;
    bool daily = false;  // the day's challenge was chosen and is known

    tv::AudioMixer* audMix = nullptr;
    float speed = 0;     // pixels each piece travels per frame
    float distance = 0;  // how far out each piece starts, in screen heights

private:
    // One moving piece: where it belongs and which way is "out of view".
    struct Piece {
        tv::ObjectRef object;
        tv::Vec3* home;
        tv::Vec3 outward;
    };

    void applyRanger();
    void moveAll(float sign);

    tv::Vec3 tutoLocation{};
    tv::Vec3 logoLocation{};
    tv::Vec3 settingsLocation{};
    tv::Vec3 creditsLocation{};
    tv::Vec3 arrowLocation{};
    tv::Vec3 leaderdLocation{};
    tv::Vec3 achivementsLocation{};
    tv::Vec3 dailyLocation{};
    std::vector<tv::ObjectRef> sounders;
    std::uint8_t ranger = 0;  // alpha of the start button and the small backdrop

    // In the order they are put home.
    std::array<Piece, 8> pieces_{};
    tv::ObjectRef left_;
};

}  // namespace tolvane
