#include "run/RunReplay.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

#include "core/Catalog.hpp"
#include "platform/world/Engine.hpp"
#include "services/DailyChallenge.hpp"
#include "services/LocalGameServices.hpp"

namespace tolvane::run {

namespace {

// Raised whenever play changes in a way the names do not show (a tuning value, a
// rule), so that older recordings are refused rather than replayed wrongly.
constexpr int kContentRevision = 3;

constexpr const char* kCloudNote = "cloud";
// The touch targets' least size in screen pixels where the game was played: where a
// press lands depends on it. A recording without it was made with none.
constexpr const char* kHitNote = "hit";
constexpr float kMaxHit = 1000.0f;
// A recording that starts inside a game (a scored run) also carries the engine's
// random draws and its step clock as they were at its first frame.
constexpr const char* kRandomNote = "random";
constexpr const char* kClockNote = "clock";
// The day's challenge the game's services gave it ("DAY BOARD SEED"), and "daily" in
// the start note when the game went into it at once.
constexpr const char* kChallengeNote = "challenge";
constexpr const char* kStartNote = "start";
constexpr const char* kDailyStart = "daily";

void mix(std::uint64_t& h, std::string_view s) {
    for (const char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    h ^= 0xff;
    h *= 1099511628211ull;
}

}  // namespace

std::string contentFingerprint(tv::Engine& engine) {
    std::uint64_t h = 14695981039346656037ull;
    mix(h, std::to_string(kContentRevision));
    for (const auto& [name, builder] : engine.scenes().all()) mix(h, name);
    for (const keys::Stored& k : keys::all) mix(h, std::string(k.key) + k.type);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g %.17g", engine.config().fixedStep, engine.config().maxFrameTime);
    mix(h, buf);
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

std::string finalState(tv::Engine& engine) {
    tv::Store& s = engine.store();
    return "scene=" + engine.activeScene() + " Score=" + std::to_string(s.getInt(keys::Score)) +
           " Time=" + s.getString(keys::Time) + " Best=" + s.getString(keys::Best) +
           " BestTime=" + s.getString(keys::BestTime);
}

void captureStart(tv::Engine& engine, const LocalGameServices* cloud, tv::Replay& header) {
    tv::Store& s = engine.store();
    for (const keys::Stored& k : keys::all) {
        if (!s.hasKey(k.key)) continue;
        std::string value;
        if (k.type == 'i') {
            value = std::to_string(s.getInt(k.key));
        } else if (k.type == 'f') {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(s.getFloat(k.key)));
            value = buf;
        } else {
            value = s.getString(k.key);
        }
        header.settings.push_back({k.type, k.key, value});
    }
    if (engine.minimumHit() > 0.0f) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(engine.minimumHit()));
        header.notes.push_back({kHitNote, buf});
    }
    if (cloud && cloud->cloudOpen()) {
        const std::vector<std::uint8_t> bytes = cloud->latestSave(saves::Best);
        header.notes.push_back({kCloudNote, std::string(bytes.begin(), bytes.end())});
    }
}

void captureClock(tv::Engine& engine, tv::Replay& header) {
    header.notes.push_back({kRandomNote, engine.random().state()});
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g %.9g", engine.stepRemainder(), static_cast<double>(engine.timeScale()));
    header.notes.push_back({kClockNote, buf});
}

bool applyClock(tv::Engine& engine, const tv::Replay& replay) {
    if (const tv::Replay::Note* n = replay.note(kRandomNote); n && !engine.random().setState(n->value)) return false;
    if (const tv::Replay::Note* n = replay.note(kClockNote)) {
        char* end = nullptr;
        const double remainder = std::strtod(n->value.c_str(), &end);
        const double scale = std::strtod(end, &end);
        if (*end != '\0' || !std::isfinite(remainder) || !std::isfinite(scale) || remainder < 0 ||
            remainder > engine.config().fixedStep || scale < 0 || scale > 100)
            return false;
        engine.resumeClock(remainder, static_cast<float>(scale));
    }
    return true;
}

void applyStart(tv::Engine& engine, LocalGameServices* cloud, const tv::Replay& replay) {
    tv::Store& s = engine.store();
    for (const tv::Replay::Setting& st : replay.settings) {
        // Only the keys the game knows, with the types it gives them.
        bool known = false;
        for (const keys::Stored& k : keys::all) known = known || (st.key == k.key && st.type == k.type);
        if (!known) continue;
        // A value the key's type cannot hold (out of range, not finite) is skipped like
        // an unknown key: it is the file's word, not the game's.
        if (st.type == 'i') {
            int v = 0;
            const auto [end, ec] = std::from_chars(st.value.data(), st.value.data() + st.value.size(), v);
            if (ec == std::errc() && end == st.value.data() + st.value.size()) s.setInt(st.key, v);
        } else if (st.type == 'f') {
            const double v = std::strtod(st.value.c_str(), nullptr);
            if (std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max())
                s.setFloat(st.key, static_cast<float>(v));
        } else {
            s.setString(st.key, st.value);
        }
    }
    engine.setMinimumHit(0.0f);
    if (const tv::Replay::Note* hit = replay.note(kHitNote)) {
        const double v = std::strtod(hit->value.c_str(), nullptr);
        if (std::isfinite(v) && v > 0.0 && v <= kMaxHit) engine.setMinimumHit(static_cast<float>(v));
    }
    const tv::Replay::Note* note = replay.note(kCloudNote);
    if (!cloud || !note || note->value.empty()) return;
    // Puts the recorded record into the fresh cloud through the client, as a device
    // would have, then signs out again so the game signs in as it did.
    cloud->initialize();
    cloud->activate();
    cloud->signIn(nullptr);
    cloud->pump();
    tv::GameServicesClient::SaveHandle handle;
    cloud->openSave(saves::Best, tv::GameServicesClient::DataSource::ReadCacheOrNetwork,
                    tv::GameServicesClient::ConflictPolicy::UseMostRecentlySaved,
                    [&handle](tv::GameServicesClient::Status, tv::GameServicesClient::SaveHandle h) { handle = h; });
    cloud->pump();
    if (handle.valid())
        cloud->commitSave(handle, "replay", std::vector<std::uint8_t>(note->value.begin(), note->value.end()), nullptr);
    cloud->pump();
    cloud->signOut();
}

void captureChallenge(const Challenge& challenge, bool atOnce, tv::Replay& header) {
    header.notes.push_back(
        {kChallengeNote, challenge.day + " " + challenge.board + " " + std::to_string(challenge.seed)});
    if (atOnce) header.notes.push_back({kStartNote, kDailyStart});
}

bool recordedChallenge(const tv::Replay& replay, std::optional<Challenge>& challenge) {
    challenge.reset();
    const tv::Replay::Note* n = replay.note(kChallengeNote);
    if (!n) return true;
    const std::string& v = n->value;
    const std::size_t a = v.find(' '), b = a == std::string::npos ? a : v.find(' ', a + 1);
    if (b == std::string::npos) return false;
    Challenge c;
    c.day = v.substr(0, a);
    c.board = v.substr(a + 1, b - a - 1);
    const char* seed = v.data() + b + 1;
    const auto [end, ec] = std::from_chars(seed, v.data() + v.size(), c.seed);
    // A challenge's board names its own day, as every server and the local cloud name it.
    std::string boardDay;
    if (ec != std::errc() || end != v.data() + v.size() || end == seed ||
        !DailyChallenge::isChallengeBoard(c.board, &boardDay) || boardDay != c.day)
        return false;
    challenge = std::move(c);
    return true;
}

bool startsWithChallenge(const tv::Replay& replay) {
    const tv::Replay::Note* n = replay.note(kStartNote);
    return n && n->value == kDailyStart && replay.note(kChallengeNote);
}

void feedEvents(tv::Engine& engine, const tv::Replay::Frame& frame) {
    using Kind = tv::Replay::Event::Kind;
    tv::Input& in = engine.input();
    for (const tv::Replay::Event& e : frame.events) {
        switch (e.kind) {
            case Kind::Down:
                in.fingerDown(e.id, e.pos);
                break;
            case Kind::Move:
                in.fingerMove(e.id, e.pos);
                break;
            case Kind::Up:
                in.fingerUp(e.id, e.pos);
                break;
            case Kind::Cancel:
                in.cancelAll();
                break;
            case Kind::Back:
                in.pressBack();
                break;
            case Kind::FocusLost:
                engine.reportFocusLost();
                break;
            case Kind::Key:
                in.pressKey(static_cast<tv::Key>(e.id));
                break;
        }
    }
}

void replayFrames(tv::Engine& engine, const tv::Replay& replay, const std::function<bool()>& poll) {
    for (const tv::Replay::Frame& f : replay.frames) {
        feedEvents(engine, f);
        if (poll && !poll()) break;
        engine.runFrame(f.seconds);
        if (engine.quitRequested()) break;
    }
}
}  // namespace tolvane::run
