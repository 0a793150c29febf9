/*
 * Turns the command line into an Options record and makes the game's data folder. The kOptions
 * table is the centre: parseOptions looks an argument up there through findOption, finds its value
 * and lets the row's apply function store it, while usage prints the same rows as the help text.
 * An apply function answers with an empty string on success or with what it expected, from which
 * parseOptions builds the error. Rules that join several options are checked after the whole line
 * is read.
 */
#include "start/Options.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

namespace tolvane::start {

namespace {

constexpr int kMaxPixels = 16384;

// Takes the whole text or fails: "60" gives 60, while "60x", an empty text, a sign or a number too
// large for T give false. The sign is refused first because from_chars would read "-5" into an
// int. out can already be changed when trailing characters make this fail.
template <class T>
bool parseNumber(std::string_view s, T& out) {
    if (s.empty() || s[0] == '+' || s[0] == '-') return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Splits at the first x of either case: "1080x1920" gives w = 1080 and h = 1920. A second x lands
// in the height's text and fails there. Both sides must lie from 1 to kMaxPixels; w and h may
// already be overwritten when the answer is false.
bool parseSize(std::string_view s, int& w, int& h) {
    const std::size_t x = s.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    if (!parseNumber(s.substr(0, x), w) || !parseNumber(s.substr(x + 1), h)) return false;
    return w > 0 && h > 0 && w <= kMaxPixels && h <= kMaxPixels;
}

bool parseCount(std::string_view s, int& n, int max) { return parseNumber(s, n) && n > 0 && n <= max; }

}  // namespace

std::string versionLine() {
#ifdef TOLVANE_VERSION
    return std::string("tolvane ") + TOLVANE_VERSION + "\n";
#else
    return "tolvane (version unknown)\n";
#endif
}

bool validServicesUrl(std::string_view url) {
    std::string_view rest;
    for (const std::string_view scheme : {"https://", "http://"})
        if (url.substr(0, scheme.size()) == scheme) rest = url.substr(scheme.size());
    if (rest.empty()) return false;
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    // The port may be left out for the scheme's own (a page's origin leaves it out).
    const std::size_t colon = rest.rfind(':');
    if (rest.empty() || colon == 0) return false;
    // Without a colon, substr with npos takes the whole rest, so the host is checked before the
    // early return too.
    for (char c : rest.substr(0, colon))
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
    if (colon == std::string_view::npos) return true;
    int port = 0;
    const std::string_view p = rest.substr(colon + 1);
    const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
    // An empty port fails in from_chars, and text after the digits fails the end test, so "80a" is
    // refused.
    return ec == std::errc() && end == p.data() + p.size() && port > 0 && port < 65536;
}

namespace {

// An option takes the value a row names, or none (a flag). apply stores it; on a value
// it cannot take it returns what was expected ("" when all is well). A reason that
// starts with "!" is the whole message.
struct OptionRow {
    const char* name;
    const char* value;  // what it takes, for "needs ..."; null for a flag
    const char* shown;  // as --help shows it
    const char* help;   // lines after the first start with "\n"
    // Captureless lambdas convert to this plain function pointer, which lets the table be
    // constexpr. For a flag, the value passed is empty.
    std::string (*apply)(Options&, std::string_view value);
};

// This and the two helpers below return the empty string that stands for success, so a row can
// store and answer in one expression.
std::string flag(bool& target) {
    target = true;
    return {};
}
std::string text(std::string& target, std::string_view value) {
    target = value;
    return {};
}
std::string count(int& target, std::string_view value, int max, const char* expected) {
    return parseCount(value, target, max) ? std::string() : expected;
}

// One row per option: the parser and --help both read this table, in this order.
constexpr OptionRow kOptions[] = {
    {"--size", "WxH", "--size WxH", "the game's screen in pixels (default 1080x1920; e.g. 1080x2220, 1200x2000)",
     [](Options& o, std::string_view v) {
         return parseSize(v, o.screenWidth, o.screenHeight) ? std::string() : "WxH, such as 1080x1920";
     }},
    {"--window", "WxH", "--window WxH",
     "the window's size at start (default 540x960); it can be resized; headless, the screenshot shows such a window",
     [](Options& o, std::string_view v) {
         o.windowGiven = true;
         return parseSize(v, o.windowWidth, o.windowHeight) ? std::string() : "WxH, such as 540x960";
     }},
    {"--data-dir", "a folder", "--data-dir DIR",
     "where settings and the log are kept (default: the system's place for them)",
     [](Options& o, std::string_view v) { return text(o.dataDir, v); }},
    {"--seed", "a number", "--seed N", "start the random numbers from N, for a repeatable game",
     [](Options& o, std::string_view v) {
         // Parsed into a local first, so o.seed stays unset on a bad value; 0 is a seed of its
         // own, distinct from none given.
         std::uint64_t s = 0;
         if (!parseNumber(v, s)) return std::string("a whole number from 0");
         o.seed = s;
         return std::string();
     }},
    {"--scene", "a scene name", "--scene NAME", "start in this scene (default Intro)",
     [](Options& o, std::string_view v) { return text(o.scene, v); }},
    {"--headless", nullptr, "--headless", "no window and no sound",
     [](Options& o, std::string_view) { return flag(o.headless); }},
    {"--frames", "a count", "--frames N", "run N frames, then exit (headless default 60)",
     [](Options& o, std::string_view v) {
         // count can write its target even when it fails, such as for 0, so it works on a local
         // and o.frames is set on success alone.
         int n = 0;
         std::string bad = count(n, v, 1'000'000'000, "a count from 1");
         if (bad.empty()) o.frames = n;
         return bad;
     }},
    {"--fps", "a rate", "--fps N", "headless frames per second of game time (default 60)",
     [](Options& o, std::string_view v) { return count(o.fps, v, 1000, "frames per second from 1 to 1000"); }},
    {"--screenshot", "a file name", "--screenshot FILE", "write the last frame as PNG at exit (also headless)",
     [](Options& o, std::string_view v) { return text(o.screenshot, v); }},
    {"--record", "a file name", "--record FILE", "record the touches of a game to FILE",
     [](Options& o, std::string_view v) { return text(o.record, v); }},
    {"--replay", "a file name", "--replay FILE", "play back touches recorded with --record",
     [](Options& o, std::string_view v) { return text(o.replay, v); }},
    {"--frame-log", "a file name", "--frame-log FILE",
     "write each frame's time (logic and drawing, and what else it did) to FILE at exit",
     [](Options& o, std::string_view v) { return text(o.frameLog, v); }},
    {"--autoplay", "a count", "--autoplay N", "let the computer play N games",
     [](Options& o, std::string_view v) { return count(o.autoplay, v, 1'000'000, "a count of games from 1"); }},
    {"--daily", nullptr, "--daily", "play the day's challenge: one seed for every player each UTC day",
     [](Options& o, std::string_view) { return flag(o.daily); }},
    {"--watch-rank", "a rank", "--watch-rank N",
     "watch the kept run at rank N of the leaderboard (with --daily, of the day's\n"
     "challenge); P pauses and plays, the right arrow plays at 2x, Escape leaves",
     [](Options& o, std::string_view v) { return count(o.watchRank, v, 1'000'000, "a rank from 1"); }},
    {"--cloud", "a file name", "--cloud FILE",
     "the game services' cloud database (default: tolvane-cloud.db beside the data\n"
     "folder, so data folders side by side share one cloud, like two phones)",
     [](Options& o, std::string_view v) { return text(o.cloud, v); }},
    {"--services", "a server address", "--services URL",
     "play with the services server at URL (https://HOST:PORT, or http:// on a\n"
     "network of your own) instead of the cloud file; its certificate is checked\n"
     "against the system's",
     [](Options& o, std::string_view v) {
         // The leading "!" makes parseOptions use this message whole, without its own "bad value
         // for" wording.
         if (!validServicesUrl(v))
             return "!--services needs an address of the form https://HOST[:PORT] or http://HOST[:PORT], not \"" +
                    std::string(v) + "\"";
         return text(o.services, v);
     }},
    {"--services-ca", "a file name", "--services-ca FILE",
     "also trust the certificate authority (or self-signed certificate) in FILE, PEM,\n"
     "for the services server's certificate",
     [](Options& o, std::string_view v) { return text(o.servicesCa, v); }},
    {"--sign-out-everywhere", nullptr, "--sign-out-everywhere",
     "with --services: sign the account out on every device, this one too, and exit",
     [](Options& o, std::string_view) { return text(o.accountAction, "sign-out-everywhere"); }},
    {"--link-code", nullptr, "--link-code",
     "with --services: print a code that brings this device's account to another\n"
     "(good for ten minutes, once), and exit",
     [](Options& o, std::string_view) { return text(o.accountAction, "link-code"); }},
    {"--link", "a link code", "--link CODE",
     "with --services: take the account of the device that showed CODE, and exit",
     [](Options& o, std::string_view v) {
         // The three account options write the same accountAction, so when several are given the
         // last one on the line decides.
         o.accountAction = "link";
         return text(o.accountCode, v);
     }},
    {"--player", "a player id", "--player ID", "who signs in to the game services (default: the system user)",
     [](Options& o, std::string_view v) { return text(o.player, v); }},
    {"--player-name", "a name", "--player-name N", "the name shown for that player (default: the player id)",
     [](Options& o, std::string_view v) { return text(o.playerName, v); }},
    {"--renderer", "a renderer name", "--renderer NAME",
     "draw with this SDL renderer (software, opengl, opengles2, ...; default auto:\n"
     "accelerated where the GPU draws, else SDL's software renderer)",
     [](Options& o, std::string_view v) { return text(o.renderer, v); }},
    {"--verbose", nullptr, "--verbose", "debug lines on the terminal too, such as the renderer chosen and why",
     [](Options& o, std::string_view) { return flag(o.verbose); }},
    {"--version", nullptr, "--version", "the program's version",
     [](Options& o, std::string_view) { return flag(o.version); }},
    {"--help", nullptr, "--help", "this text", [](Options& o, std::string_view) { return flag(o.help); }},
};

// A linear search by exact name, with -h as the one short form. Null means unknown; the pointer
// stays good for the whole run because the table is static.
const OptionRow* findOption(std::string_view name) {
    if (name == "-h") name = "--help";
    for (const OptionRow& row : kOptions)
        if (name == row.name) return &row;
    return nullptr;
}

}  // namespace

std::string usage() {
    std::string u = "usage: tolvane [options]\n";
    for (const OptionRow& row : kOptions) {
        std::string shown = row.shown;
        // Help text starts after 20 characters: two spaces and the name padded to 18. "--size WxH"
        // has 10 characters and gets 8 spaces; a name of 18 or more still gets one, by size() + 1,
        // and pushes its text to the right.
        shown.resize(std::max<std::size_t>(shown.size() + 1, 18), ' ');
        u += "  " + shown;
        for (const char* c = row.help; *c; ++c)
            u += *c == '\n' ? std::string("\n") + std::string(20, ' ') : std::string(1, *c);
        u += "\n";
    }
    return u;
}

// Stops at the first bad argument and returns false with error set; out then keeps what earlier
// arguments stored. A repeated option replaces its earlier value, since apply assigns.
bool parseOptions(int argc, const char* const argv[], Options& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string_view name = arg, value;
        bool hasInline = false;
        if (arg.starts_with("--")) {
            // Splits at the first equals sign, so a value may hold more of them: "--record=a=b"
            // gives the file name "a=b".
            if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                hasInline = true;
            }
        }
        const OptionRow* row = findOption(name);
        if (!row) {
            error = arg.starts_with("-") ? "unknown option " + std::string(name)
                                         : "unexpected argument \"" + std::string(arg) + "\"";
            return false;
        }
        if (!row->value && hasInline) {
            error = std::string(name) + " takes no value";
            return false;
        }
        // The option's value, from "--name=value" or the next argument.
        if (row->value && !hasInline && i + 1 < argc) value = argv[++i];
        // hasInline keeps "--scene=" from taking the next argument as its value: it stays empty
        // and ends here, as does an option at the end of the line without its value.
        if (row->value && value.empty()) {
            error = std::string(name) + " needs " + row->value;
            return false;
        }
        const std::string bad = row->apply(out, value);
        if (!bad.empty()) {
            // For "--fps 0" the message reads: bad value for --fps: "0" (expected frames per
            // second from 1 to 1000).
            error = bad[0] == '!' ? bad.substr(1)
                                  : "bad value for " + std::string(name) + ": \"" + std::string(value) +
                                        "\" (expected " + bad + ")";
            return false;
        }
    }
    // Checked after the loop so that the order of the options does not matter. Zero in watchRank
    // and autoplay means not given, as count refuses 0.
    if (out.watchRank && (!out.replay.empty() || !out.record.empty() || out.autoplay)) {
        error = "--watch-rank plays a kept run; it cannot be used with --record, --replay or --autoplay";
        return false;
    }
    if (!out.record.empty() && !out.replay.empty()) {
        error = "--record and --replay cannot be used together";
        return false;
    }
    return true;
}

// Walks the path from the front and makes the missing parts: for "/a/b" it looks at "/a", then
// "/a/b". pos starts at 1 so that a leading slash does not yield an empty part. Folders made
// before a failure stay.
bool prepareDataDir(const std::string& dir, std::string& error) {
    if (dir.empty()) {
        error = "no data folder";
        return false;
    }
    // Each missing folder on the way is made owner-only: it holds the player's settings.
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        const std::string part = dir.substr(0, pos);
        struct stat st {};
        if (::stat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                error = "the data folder " + dir + " cannot be made: " + part + " is not a folder";
                return false;
            }
            continue;
        }
        // EEXIST is let pass for a folder that another process made between stat and mkdir.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            // Kept at once, because building the message may change errno.
            const int err = errno;
            error = "the data folder " + dir + " cannot be made: " + std::strerror(err);
            return false;
        }
    }
    // A folder that cannot be written is not refused here: the settings in it are read
    // and shown, and the store says why progress is not being saved.
    return true;
}

}  // namespace tolvane::start
