#include "scenes/Sounds.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/Synth.hpp"
#include "platform/world/Engine.hpp"

namespace tolvane {

namespace {

using tv::synth::Note;
using tv::synth::Wave;

constexpr int kRate = 22050;
constexpr float kPi = 3.14159265f;

using Envelope = std::function<float(float t)>;  // gain over seconds since the note began

Envelope decay(float seconds) {
    return [seconds](float t) { return std::exp(-t / seconds); };
}
// Rises and falls once over the note, for swells rather than hits.
Envelope swell(float seconds) {
    return [seconds](float t) { return std::sin(kPi * std::clamp(t / seconds, 0.0f, 1.0f)); };
}

float midi(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

// A mix in floating point, so notes can be shaped (the synth's notes are flat) and so
// tails can run over the end of a loop into its start.
class Track {
public:
    Track(float seconds, bool loop) : mix_(samplesIn(seconds), 0.0f), loop_(loop) {}
    static std::size_t samplesIn(float seconds) { return static_cast<std::size_t>(std::lround(seconds * kRate)); }

    // Notes are mixed as they are added, or only listed while a list is given (a loop
    // made a few notes a frame).
    void listInto(std::vector<std::pair<Note, Envelope>>* list) { list_ = list; }
    void add(Note n, const Envelope& env = {}) {
        if (list_) {
            list_->emplace_back(n, env);
            return;
        }
        const long at = std::lround(n.start * kRate);
        n.start = 0;
        const tv::AudioClip one = tv::synth::render("", n.duration, {n}, kRate);
        const long size = static_cast<long>(mix_.size());
        for (std::size_t i = 0; i < one.samples.size(); ++i) {
            long j = at + static_cast<long>(i);
            if (loop_) j = ((j % size) + size) % size;
            if (j < 0 || j >= size) continue;
            float v = static_cast<float>(one.samples[i]) / 32767.0f;
            if (env) v *= env(static_cast<float>(i) / kRate);
            mix_[static_cast<std::size_t>(j)] += v;
        }
    }

    std::vector<std::int16_t> finish(float gain) const {
        std::vector<std::int16_t> out;
        out.reserve(mix_.size());
        for (float v : mix_)
            out.push_back(static_cast<std::int16_t>(std::lround(std::clamp(v * gain, -1.0f, 1.0f) * 32767.0f)));
        return out;
    }

private:
    std::vector<float> mix_;
    bool loop_;
    std::vector<std::pair<Note, Envelope>>* list_ = nullptr;
};

// A recipe made a note per step, so a long loop never holds up a frame.
class SteppedTrack {
public:
    SteppedTrack(float seconds, bool loop, void (*notes)(Track&), float gain)
        : seconds_(seconds), loop_(loop), notes_(notes), gain_(gain) {}
    bool step(std::vector<std::int16_t>& out) {
        if (!track_) {  // the first step lists the notes; the mix is not made before it is wanted
            track_.emplace(seconds_, loop_);
            track_->listInto(&list_);
            notes_(*track_);
            track_->listInto(nullptr);
            return false;
        }
        if (next_ < list_.size()) {
            track_->add(list_[next_].first, list_[next_].second);
            ++next_;
            return false;
        }
        out = track_->finish(gain_);
        track_.reset();
        list_ = {};
        next_ = 0;
        return true;
    }

private:
    float seconds_;
    bool loop_;
    std::optional<Track> track_;
    void (*notes_)(Track&);
    float gain_;
    std::vector<std::pair<Note, Envelope>> list_;
    std::size_t next_ = 0;
};

void click(Track& t) {
    t.add({0.0f, 0.05f, 1900, 1300, 0.45f, Wave::Sine}, decay(0.012f));
    t.add({0.0f, 0.02f, 7000, 5000, 0.12f, Wave::Noise}, decay(0.004f));
}

// Two bright notes a fifth apart, the second ringing out.
void success(Track& t) {
    t.add({0.0f, 0.2f, midi(84), midi(84), 0.38f, Wave::Sine}, decay(0.09f));
    t.add({0.0f, 0.2f, midi(96), midi(96), 0.08f, Wave::Triangle}, decay(0.05f));
    t.add({0.09f, 0.36f, midi(91), midi(91), 0.42f, Wave::Sine}, decay(0.12f));
    t.add({0.09f, 0.36f, midi(103), midi(103), 0.08f, Wave::Triangle}, decay(0.07f));
}

// The arrow striking a post: a low thud with a short dull ring.
void hitSide(Track& t) {
    t.add({0.0f, 0.4f, 150, 60, 0.6f, Wave::Sine}, decay(0.12f));
    t.add({0.0f, 0.06f, 2500, 900, 0.3f, Wave::Noise}, decay(0.02f));
    t.add({0.0f, 0.6f, 523, 515, 0.12f, Wave::Triangle}, decay(0.14f));
    t.add({0.0f, 0.5f, 1187, 1180, 0.06f, Wave::Sine}, decay(0.09f));
}

// The arrow striking the top: a bonk with metallic, out-of-tune partials.
void hitTop(Track& t) {
    t.add({0.0f, 0.25f, 480, 330, 0.45f, Wave::Sine}, decay(0.08f));
    t.add({0.0f, 0.7f, 910, 905, 0.2f, Wave::Sine}, decay(0.22f));
    t.add({0.0f, 0.7f, 1520, 1515, 0.14f, Wave::Sine}, decay(0.16f));
    t.add({0.0f, 0.6f, 2470, 2460, 0.08f, Wave::Sine}, decay(0.1f));
    t.add({0.0f, 0.03f, 6000, 3000, 0.2f, Wave::Noise}, decay(0.008f));
}

// The sad trombone: three falling notes, the last one wobbling and sagging.
void loser(Track& t) {
    struct Step {
        float start, len;
        int note;
        int sag;  // semitones the note falls by as it ends
    };
    for (const Step& s : {Step{0.0f, 0.3f, 62, 0}, Step{0.32f, 0.3f, 61, 0}, Step{0.64f, 0.75f, 60, 2}}) {
        const float f = midi(s.note), to = midi(s.note - s.sag);
        auto env = [len = s.len](float x) { return std::min(1.0f, x / 0.04f) * (1.0f - 0.45f * x / len); };
        t.add({s.start, s.len, f, to, 0.16f, Wave::Saw}, env);
        t.add({s.start, s.len, f * 1.012f, to * 1.012f, 0.12f, Wave::Saw}, env);  // beats as a slow wobble
        t.add({s.start, s.len, f * 0.5f, to * 0.5f, 0.22f, Wave::Triangle}, env);
    }
}

// The hoop's colour change: a quick bright rise, two glassy notes, unlike any hit.
void colourChange(Track& t) {
    t.add({0.0f, 0.12f, midi(86), midi(91), 0.3f, Wave::Sine}, decay(0.05f));
    t.add({0.07f, 0.16f, midi(93), midi(98), 0.32f, Wave::Sine}, decay(0.06f));
    t.add({0.07f, 0.16f, midi(105), midi(110), 0.06f, Wave::Triangle}, decay(0.04f));
}

// A small crowd's "yeah": a swell of hiss with several rising voices in it.
void cheer(Track& t) {
    t.add({0.0f, 0.9f, 1800, 5200, 0.3f, Wave::Noise}, swell(0.9f));
    t.add({0.05f, 0.8f, 700, 2400, 0.16f, Wave::Noise}, swell(0.8f));
    const float voices[5] = {196, 233, 262, 294, 175};
    for (int i = 0; i < 5; ++i) {
        const float start = 0.02f * static_cast<float>(i), len = 0.75f - 0.03f * static_cast<float>(i);
        t.add({start, len, voices[i], voices[i] * 1.5f, 0.07f, Wave::Saw}, swell(len));
        t.add({start, len, voices[i] * 2.0f, voices[i] * 3.0f, 0.03f, Wave::Triangle}, swell(len));
    }
}

// A rising arpeggio that lands on a held major chord.
void newBest(Track& t) {
    const int run[4] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        const float at = 0.11f * static_cast<float>(i);
        t.add({at, 0.2f, midi(run[i]), midi(run[i]), 0.12f, Wave::Square}, decay(0.1f));
        t.add({at, 0.2f, midi(run[i]), midi(run[i]), 0.22f, Wave::Triangle}, decay(0.12f));
    }
    for (int n : {84, 88, 91}) {
        t.add({0.44f, 1.16f, midi(n), midi(n), 0.1f, Wave::Square}, decay(0.45f));
        t.add({0.44f, 1.16f, midi(n), midi(n), 0.16f, Wave::Triangle}, decay(0.5f));
    }
    t.add({0.44f, 1.16f, midi(60), midi(60), 0.22f, Wave::Triangle}, decay(0.5f));
}

// Eight bars at 128 beats a minute (15 s): C, Am, F, G twice, with bass, a soft
// arpeggio, light drums and a melody. Tails wrap round, so the loop has no seam.
constexpr float kBeat = 60.0f / 128.0f;

void music(Track& t) {
    constexpr float beat = kBeat;
    struct Chord {
        int root;  // bass note
        int tones[3];
    };
    const Chord chords[4] = {{48, {60, 64, 67}}, {45, {57, 60, 64}}, {41, {53, 57, 60}}, {43, {55, 59, 62}}};
    struct Tone {
        float at, len;  // beats within the bar
        int note;
    };
    const std::vector<Tone> melody[8] = {
        {{0, 1, 76}, {1, 0.5f, 79}, {1.5f, 0.5f, 76}, {2, 1, 72}, {3, 1, 74}},
        {{0, 1.5f, 76}, {1.5f, 0.5f, 74}, {2, 1, 72}, {3, 1, 69}},
        {{0, 1, 72}, {1, 0.5f, 74}, {1.5f, 0.5f, 76}, {2, 1.5f, 77}, {3.5f, 0.5f, 76}},
        {{0, 1, 74}, {1, 1, 71}, {2, 2, 67}},
        {{0, 0.5f, 76}, {0.5f, 0.5f, 79}, {1, 1, 84}, {2, 0.5f, 83}, {2.5f, 0.5f, 81}, {3, 1, 79}},
        {{0, 1, 81}, {1, 0.5f, 79}, {1.5f, 0.5f, 76}, {2, 2, 72}},
        {{0, 1, 77}, {1, 1, 76}, {2, 1, 74}, {3, 1, 72}},
        {{0, 1.5f, 74}, {1.5f, 0.5f, 71}, {2, 1, 74}, {3, 1, 67}},
    };
    const int arp[8] = {0, 1, 2, 1, 0, 1, 2, 1};
    for (int bar = 0; bar < 8; ++bar) {
        const Chord& c = chords[bar % 4];
        const float b0 = static_cast<float>(bar) * 4 * beat;
        // Bass: root, fifth, octave, fifth.
        const int bass[4] = {c.root, c.root + 7, c.root + 12, c.root + 7};
        for (int i = 0; i < 4; ++i) {
            const float at = b0 + static_cast<float>(i) * beat, f = midi(bass[i]);
            t.add({at, beat * 0.95f, f, f, 0.2f, Wave::Triangle}, decay(0.35f));
            t.add({at, beat * 0.6f, f, f, 0.035f, Wave::Square}, decay(0.12f));
        }
        for (int i = 0; i < 8; ++i) {
            const float f = midi(c.tones[arp[i]] + (i >= 4 ? 12 : 0));
            t.add({b0 + static_cast<float>(i) * beat * 0.5f, beat * 0.5f, f, f, 0.055f, Wave::Triangle}, decay(0.12f));
        }
        for (const Tone& m : melody[bar]) {
            const float f = midi(m.note), at = b0 + m.at * beat, len = m.len * beat;
            t.add({at, len, f, f, 0.13f, Wave::Triangle}, decay(0.25f + 0.2f * m.len));
            t.add({at, len, f * 2, f * 2, 0.035f, Wave::Sine}, decay(0.15f));
        }
        // Drums: kick on one and three, snare on two and four, hats on the off-beats.
        for (int i = 0; i < 4; ++i) {
            const float at = b0 + static_cast<float>(i) * beat;
            if (i % 2 == 0) {
                t.add({at, 0.16f, 130, 45, 0.32f, Wave::Sine}, decay(0.07f));
            } else {
                t.add({at, 0.14f, 3200, 2000, 0.07f, Wave::Noise}, decay(0.04f));
                t.add({at, 0.1f, 210, 160, 0.08f, Wave::Sine}, decay(0.04f));
            }
            t.add({at + beat * 0.5f, 0.04f, 9000, 9000, 0.03f, Wave::Noise}, decay(0.012f));
        }
    }
}

struct Recipe {
    const char* name;
    float seconds;
    bool loop;  // tails wrap round into the start
    float gain;
    void (*notes)(Track&);
};

const Recipe kRecipes[] = {
    {"click", 0.08f, false, 1.0f, click},
    {"success", 0.45f, false, 1.0f, success},
    {"hitSide", 0.6f, false, 1.0f, hitSide},
    {"hitTop", 0.7f, false, 1.0f, hitTop},
    {"loser", 1.4f, false, 1.0f, loser},
    {"cheer", 0.9f, false, 1.0f, cheer},
    {"colourChange", 0.25f, false, 1.0f, colourChange},
    {"newBest", 1.6f, false, 1.0f, newBest},
    {"music", 32 * kBeat, true, 0.75f, music},  // kept under the effects, which must stand out over it
};

}  // namespace

// Each sound is synthesised the first time it is played; its length is known at once
// from its recipe. The music loop takes longer than a whole start-up, so it is made a
// note at a time over the frames after it starts, and heard once it is made.
void Sounds::install(tv::Engine& engine) {
    auto& clips = engine.clips();
    for (const Recipe& r : kRecipes) {
        const std::size_t count = Track::samplesIn(r.seconds);
        if (r.loop) {
            clips.add(
                tv::AudioClip::stepped(r.name, kRate, count,
                                       [making = std::make_shared<SteppedTrack>(r.seconds, r.loop, r.notes, r.gain)](
                                           std::vector<std::int16_t>& out) { return making->step(out); }));
            continue;
        }
        clips.add(tv::AudioClip::deferred(r.name, kRate, count, [r] {
            Track t(r.seconds, r.loop);
            r.notes(t);
            return t.finish(r.gain);
        }));
    }
}

const tv::AudioClip* Sounds::get(tv::Engine& engine, std::string_view name) {
    if (const tv::AudioClip* c = engine.clips().find(name)) return c;
    engine.warnOnce("There is no sound named \"" + std::string(name) + "\"; it stays silent");
    return nullptr;
}

}  // namespace tolvane
