#pragma once
#include <initializer_list>

#include "audio/AudioClip.hpp"

namespace tv {

// Small building blocks for sounds made in code.
namespace synth {

enum class Wave { Sine, Square, Triangle, Saw, Noise };

struct Note {
    float start;     // seconds
    float duration;  // seconds
    float freq;      // Hz at the start
    float freqEnd;   // Hz at the end (a slide); equal to freq for a steady note
    float gain;      // 0..1
    Wave wave = Wave::Sine;
};

// Mixes the notes into a clip of the given length with short attack and release ramps.
AudioClip render(const char* name, float seconds, std::initializer_list<Note> notes, int sampleRate = 22050);
void mixNote(AudioClip& clip, const Note& n);

}  // namespace synth
}  // namespace tv
