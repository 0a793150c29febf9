// A game recorded while the autoplayer plays replays to the same stored state, and
// recordings that do not fit are refused with a reason.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "autoplay/Autoplayer.hpp"
#include "core/Catalog.hpp"
#include "platform/backends/headless/HeadlessBackend.hpp"
#include "platform/record/Recorder.hpp"
#include "start/Options.hpp"
#include "start/Session.hpp"
#include "support/Harness.hpp"

namespace {

using testing_support::Harness;
using tolvane::Autoplayer;

// Plays a seeded bot game through a recorder and leaves the recording at path. The end state goes
// out through finalState, the stored best is the return value. Failures are EXPECTs because
// gtest's ASSERT macros can only be used in functions that return void.
std::string recordBotGame(const std::string& path, std::uint64_t seed, int runs, std::string& finalState) {
    Harness h(1080, 1920, seed);
    tv::Replay header;
    header.fingerprint = tolvane::run::contentFingerprint(h.engine);
    header.seed = seed;
    header.screenWidth = 1080;
    header.screenHeight = 1920;
    header.scene = tolvane::scenes::MainMenu;
    // Adds the engine's own starting conditions to the header, such as its minimum hit as the
    // "hit" note. This has to come before open, which is handed the finished header and already
    // fails if it cannot write it.
    tolvane::run::captureStart(h.engine, nullptr, header);
    tv::Recorder rec;
    std::string error;
    EXPECT_TRUE(rec.open(path, header, error)) << error;
    rec.attach(h.engine);
    Autoplayer::Config c;
    c.seed = seed;
    c.runs = runs;
    c.strongShare = 0.5f;
    Autoplayer bot(h.engine, c);
    h.load(tolvane::scenes::MainMenu);
    // The frame limit keeps a stuck bot from hanging the test: 200000 frames of 0.04 s are 8000 s
    // of game time. The check of done() after the loop tells a finished bot from one that ran into
    // the limit.
    for (int i = 0; i < 200000 && !bot.done(); ++i) {
        bot.beforeFrame(0.04);
        // The frame is run by the recorder rather than by the engine directly, after the bot has
        // acted, so the bot's touches belong to the frame they were made for.
        rec.runFrame(0.04);
    }
    EXPECT_TRUE(bot.done());
    // Taken before finish, which writes it into the recording; the replaying test compares it with
    // what load gives back and with its own end state.
    finalState = tolvane::run::finalState(h.engine);
    EXPECT_TRUE(rec.finish(finalState));
    return h.engine.store().getString(tolvane::keys::Best);
}

// Replays by hand on a fresh harness: size, seed, start settings, scene, touches and frame lengths
// all come from the loaded recording, so anything it failed to hold can show up as a different end
// state.
TEST(Replay, BotGameReplaysToTheSameStoredState) {
    const std::string path = testing::TempDir() + "replay-bot-" + std::to_string(::getpid()) + ".txt";
    std::string recorded;
    const std::string best = recordBotGame(path, 11, 4, recorded);
    EXPECT_NE(best, "");

    tv::Replay r;
    std::string error;
    ASSERT_TRUE(tv::Replay::load(path, r, error)) << error;
    EXPECT_EQ(r.finalState, recorded);
    Harness h(r.screenWidth, r.screenHeight, r.seed);
    EXPECT_EQ(r.fingerprint, tolvane::run::contentFingerprint(h.engine));
    tolvane::run::applyStart(h.engine, nullptr, r);
    h.load(r.scene);
    for (const tv::Replay::Frame& f : r.frames) {
        // A frame's events are fed before the frame runs, the same order as in recording. Only
        // presses and releases are passed on, so the final comparison relies on the bot's game
        // depending on nothing else.
        for (const tv::Replay::Event& e : f.events) {
            if (e.kind == tv::Replay::Event::Kind::Down) h.engine.input().fingerDown(e.id, e.pos);
            if (e.kind == tv::Replay::Event::Kind::Up) h.engine.input().fingerUp(e.id, e.pos);
        }
        // Uses the recorded length of the frame, since a different step could move the game to
        // another state even with the same touches.
        h.engine.runFrame(f.seconds);
    }
    EXPECT_EQ(tolvane::run::finalState(h.engine), recorded);
    std::remove(path.c_str());
}

// A run played with keys alone (colours, fire, pause, back) is held by its recording
// and replays, through the program's own replay path, to the same end.
TEST(Replay, AGamePlayedWithKeysReplaysToTheSameState) {
    const std::string path = testing::TempDir() + "replay-keys-" + std::to_string(::getpid()) + ".txt";
    std::string recorded;
    {
        Harness h(1080, 1920, 5);
        tv::Replay header;
        header.fingerprint = tolvane::run::contentFingerprint(h.engine);
        header.seed = 5;
        header.screenWidth = 1080;
        header.screenHeight = 1920;
        header.scene = tolvane::scenes::ScoreMode;
        tolvane::run::captureStart(h.engine, nullptr, header);
        tv::Recorder rec;
        std::string error;
        ASSERT_TRUE(rec.open(path, header, error)) << error;
        rec.attach(h.engine);
        h.load(tolvane::scenes::ScoreMode);
        tv::Input& in = h.engine.input();
        // Cycles through every key now and then; a pause is undone two keys later.
        const tv::Key script[] = {tv::Key::Digit2, tv::Key::Fire,   tv::Key::Next,  tv::Key::Fire,
                                  tv::Key::Pause,  tv::Key::Digit5, tv::Key::Pause, tv::Key::Previous,
                                  tv::Key::Fire,   tv::Key::Back,   tv::Key::Fire,  tv::Key::Pause};
        std::size_t next = 0;
        // At most 6000 frames of 0.02 s, or 120 s of play; leaving the score scene ends the loop
        // sooner, and the scene check below fails if the limit was reached instead.
        for (int i = 0; i < 6000 && h.scene() == tolvane::scenes::ScoreMode; ++i) {
            // Presses a key at frames 36, 73, 110 and so on. The twelve keys take 444 frames, then
            // next wraps round to the first through the remainder.
            if (i % 37 == 36) in.pressKey(script[next++ % std::size(script)]);
            rec.runFrame(0.02);
        }
        EXPECT_EQ(h.scene(), tolvane::scenes::LoseScreen) << "the run ends";
        recorded = tolvane::run::finalState(h.engine);
        ASSERT_TRUE(rec.finish(recorded));
    }
    tv::Replay r;
    std::string error;
    ASSERT_TRUE(tv::Replay::load(path, r, error)) << error;
    int keyLines = 0;
    for (const auto& f : r.frames)
        for (const auto& e : f.events) keyLines += e.kind == tv::Replay::Event::Kind::Key;
    // Guards the comparisons below against a recording that holds hardly any keys, which would say
    // little about replaying them.
    EXPECT_GE(keyLines, 5);

    Harness h(r.screenWidth, r.screenHeight, r.seed);
    tolvane::run::applyStart(h.engine, nullptr, r);
    h.load(r.scene);
    tv::HeadlessBackend backend(r.screenWidth, r.screenHeight, false);
    tolvane::start::Options opt;
    opt.headless = true;
    testing::internal::CaptureStdout();
    // The loaded recording is passed in as the source of input, so nothing is fed by hand here.
    // Standard output is captured around the call and dropped.
    EXPECT_EQ(tolvane::start::runFrames(h.engine, backend, opt, nullptr, &r, nullptr), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(tolvane::run::finalState(h.engine), recorded);

    // Without its keys the same recording ends elsewhere: they are what played.
    for (auto& f : r.frames)
        std::erase_if(f.events, [](const tv::Replay::Event& e) { return e.kind == tv::Replay::Event::Kind::Key; });
    // A new harness is needed because the first has already been played to its end. Only key
    // events were erased from r; its frames, their lengths and its start settings are the same.
    Harness bare(r.screenWidth, r.screenHeight, r.seed);
    tolvane::run::applyStart(bare.engine, nullptr, r);
    bare.load(r.scene);
    testing::internal::CaptureStdout();
    tolvane::start::runFrames(bare.engine, backend, opt, nullptr, &r, nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(tolvane::run::finalState(bare.engine), recorded);
    std::remove(path.c_str());
}

// Each text must be refused, and the error must contain the given reason, so a refusal on other
// grounds fails too.
TEST(Replay, RefusesRecordingsThatDoNotFit) {
    // A complete header that the cases extend with one bad part. Its first line with the line
    // break is 9 characters, so substr(9) drops exactly that line and lets a case put "replay 2"
    // in its place.
    const std::string head = "replay 1\nfingerprint ab\nseed 3\nscreen 1080 1920\nscene Intro\n";
    struct Case {
        std::string text, reason;
    } cases[] = {
        {"", "empty"},
        {"replay 2\n" + head.substr(9), "format version 2"},
        {"hello\n", "not a recording"},
        {"replay 1\nf 0.02\n", "before the first frame"},
        {head + "d 64 1 1\nf 0.02\n", "id from 0 to 63"},
        {head + "d 0 nan 1\nf 0.02\n", "position"},
        {head + "f -1\n", "0 s or more"},
        {head + "f 0.02\nf 0.02\nf  \n", "0 s or more"},
        {head + "f 0.02\nf 0.02 0.02\n", "0 s or more"},
        {head + "d 0 1 1 1\nf 0.02\n", "id from 0 to 63"},
        {head + "note a b%4\n", "bad note"},
        {head + "note a %4G\n", "bad note"},
        {head + "f 0.02\nfinal a\nf 0.02\n", "nothing may follow"},
        {head + "setting i Best 1x\n", "not a whole number"},
        {head + "setting s Time %G\n", "a setting needs"},
        {"replay 1\nseed 3\n", "lacks"},
        {head + "zap\n", "unknown line"},
        {head + "k 7\nf 0.02\n", "a key line"},
        {head + "k back\nf 0.02\n", "a key line"},
    };
    for (const Case& c : cases) {
        tv::Replay r;
        std::string error;
        EXPECT_FALSE(tv::Replay::parse(c.text, r, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    }
}

// Writes a recording with the format's own functions and parses it back, comparing with exact
// equality and no tolerance.
TEST(Replay, TextsAndNumbersComeBackExactly) {
    tv::Replay r;
    r.fingerprint = "f";
    // The largest 64-bit unsigned value: a detour through a signed integer or a double would
    // change it.
    r.seed = 18446744073709551615ull;
    r.screenWidth = 1200;
    r.screenHeight = 2000;
    r.scene = "Main Menu";
    // Spaces, percent signs and line breaks would split or garble a line of text unless encoded.
    // The two settings after it cover an empty value, and percent signs that only look like
    // escapes together with a trailing space.
    r.settings.push_back({'s', "Username", "a b%c\n|"});
    r.settings.push_back({'s', "Time", ""});
    r.settings.push_back({'s', "Mixed", "%a%%b c% "});
    // The move comes before the first frame line and so belongs to frame 0. The lengths repeat,
    // change and return (1/3, 1/3, 0.25, 1/3), and must still give four separate frames.
    std::string text = r.header() + tv::Replay::eventLine({tv::Replay::Event::Kind::Move, 2, {0.1f, 1919.9f}}) + "\n" +
                       tv::Replay::frameLine(1.0 / 3.0) + "\n" + tv::Replay::frameLine(1.0 / 3.0) + "\n" +
                       tv::Replay::frameLine(0.25) + "\n" + tv::Replay::frameLine(1.0 / 3.0) + "\nfinal " +
                       tv::Replay::encode("x y") + "\n";
    tv::Replay back;
    std::string error;
    ASSERT_TRUE(tv::Replay::parse(text, back, error)) << error;
    EXPECT_EQ(back.seed, r.seed);
    EXPECT_EQ(back.scene, "Main Menu");
    EXPECT_EQ(back.settings[0].value, "a b%c\n|");
    EXPECT_EQ(back.settings[1].value, "");
    EXPECT_EQ(back.settings[2].value, "%a%%b c% ");
    ASSERT_EQ(back.frames.size(), 4u);
    // One third has no finite decimal form, so this holds only if the text carries enough digits
    // to restore the same double.
    EXPECT_EQ(back.frames[0].seconds, 1.0 / 3.0);
    EXPECT_EQ(back.frames[1].seconds, 1.0 / 3.0);
    EXPECT_EQ(back.frames[2].seconds, 0.25);
    EXPECT_EQ(back.frames[3].seconds, 1.0 / 3.0);
    EXPECT_EQ(back.frames[0].events[0].pos.x, 0.1f);
    EXPECT_EQ(back.finalState, "x y");
}

}  // namespace

namespace tolvane {
namespace {

// A recording's start settings are outside input: a value its key's type cannot hold
// is skipped, never a crash, and only the game's own keys are taken.
TEST(ReplayStart, ValuesATypeCannotHoldAreSkipped) {
    testing_support::Harness h;
    tv::Replay r;
    // 1e40 is a valid number but beyond the largest float, about 3.4e38. "Unknown" has a good
    // value and is refused for its key alone, while the text for Best must be stored as plain
    // text, quote and semicolon included.
    r.settings = {{'f', keys::EffectVolume, "1e40"}, {'f', keys::ButtonMusic, "nan"},
                  {'f', "Unknown", "0.5"},           {'i', keys::Score, "7"},
                  {'f', keys::EffectVolume, "inf"},  {'s', keys::Best, "'; DROP TABLE settings; --"}};
    run::applyStart(h.engine, nullptr, r);
    tv::Store& s = h.engine.store();
    // Neither entry for this key, 1e40 or inf, may get in: one accepted value would be enough to
    // create the key.
    EXPECT_FALSE(s.hasKey(keys::EffectVolume));
    EXPECT_FALSE(s.hasKey(keys::ButtonMusic));
    EXPECT_FALSE(s.hasKey("Unknown"));
    EXPECT_EQ(s.getInt(keys::Score), 7);
    EXPECT_EQ(s.getString(keys::Best), "'; DROP TABLE settings; --");
}

}  // namespace
}  // namespace tolvane

namespace {

TEST(Replay, TheTouchTargetsSizeTravelsWithTheRecording) {
    Harness recorded;
    recorded.engine.setMinimumHit(126.0f);
    tv::Replay header;
    tolvane::run::captureStart(recorded.engine, nullptr, header);
    const tv::Replay::Note* hit = header.note("hit");
    ASSERT_NE(hit, nullptr);
    struct Case {
        const char* value;  // nullptr: no note, as in a recording made before targets grew
        float expect;
    };
    // The first value points into header's note, so header must stay alive and unchanged through
    // the loop. An unusable value gives 0, the same as having no note.
    const Case cases[] = {{hit->value.c_str(), 126.0f}, {nullptr, 0.0f}, {"1e9", 0.0f}, {"nan", 0.0f}, {"-5", 0.0f}};
    for (const Case& c : cases) {
        tv::Replay r;
        if (c.value) r.notes.push_back({"hit", c.value});
        Harness replayed;
        // Starts from a size that no case expects, so a result of 0 shows that applyStart set it
        // rather than left it alone.
        replayed.engine.setMinimumHit(50.0f);
        tolvane::run::applyStart(replayed.engine, nullptr, r);
        EXPECT_EQ(replayed.engine.minimumHit(), c.expect) << (c.value ? c.value : "no note");
    }
}

}  // namespace

// A recording whose first lines cannot be written (here a file-size limit, as a full
// disk would) says which file and why, rather than nothing.
TEST(Replay, ARecordingThatCannotStartSaysWhy) {
    const std::string path = testing::TempDir() + "replay-limit-" + std::to_string(::getpid()) + ".txt";
    tv::Replay header;
    header.scene = tolvane::scenes::MainMenu;
    // 64 KiB of setting text cannot fit under the 1024-byte limit set below, so writing the header
    // has to fail.
    header.settings.push_back({'s', "Long", std::string(64 * 1024, 'x')});
    // Runs only in the child process of EXPECT_EXIT, because the lowered hard limit and the
    // ignored signal would otherwise stay in force for the tests that follow.
    const auto openUnderALimit = [&] {
        // By default this signal kills a process that writes past its file-size limit. Ignored,
        // the write fails with an error that the recorder can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        tv::Recorder rec;
        std::string error;
        const bool opened = rec.open(path, header, error);
        // Goes to standard error because that is the stream EXPECT_EXIT matches its pattern
        // against.
        std::fprintf(stderr, "opened=%d error=%s\n", opened, error.c_str());
        std::_Exit(0);
    };
    EXPECT_EXIT(openUnderALimit(), testing::ExitedWithCode(0),
                "opened=0 error=cannot write the recording: .*replay-limit-.*: File too large");
    std::remove(path.c_str());
}
