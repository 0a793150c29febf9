/*
 * Turns the command line into an Options record, checks the form of a services address and creates
 * the data folder. parseOptions walks the arguments once, writes accepted values straight into out
 * and stops at the first problem with its reason in error, so after a failure out may be partly
 * filled and should not be used. Number values go through the small helpers at the top, which
 * accept a text only when all of it is a number within range. prepareDataDir works apart from the
 * parser, on a path it is given.
 */
#include "app/Options.hpp"

#include <cerrno>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::app {

namespace {

// The limit for each side, for the game's screen and the window alike.
constexpr int kMaxPixels = 16384;

// Takes the whole text or nothing. from_chars stops at the first character it cannot use, so "60x"
// reads 60 but ends early and is refused; a number too large for T comes back as an error in ec.
// The emptiness test must come before s[0] is read. out can already hold a number when this
// returns false, as with "60x".
template <class T>
bool parseNumber(std::string_view s, T& out) {
    if (s.empty() || s[0] == '+' || s[0] == '-') return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Splits at the first x, so "1080x1920" gives 1080 and 1920. A missing side, as in "1080x", leaves
// parseNumber an empty text, and a second x, as in "10x20x30", leaves it "20x30"; both are
// refused.
bool parseSize(std::string_view s, int& w, int& h) {
    const std::size_t x = s.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    if (!parseNumber(s.substr(0, x), w) || !parseNumber(s.substr(x + 1), h)) return false;
    return w > 0 && h > 0 && w <= kMaxPixels && h <= kMaxPixels;
}

// The range is tested after n is written, so a caller must not use n when this returns false.
bool parseCount(std::string_view s, int& n, int max) { return parseNumber(s, n) && n > 0 && n <= max; }

}  // namespace

std::string versionLine() {
#ifdef TOLVANE_VERSION
    return std::string("tolvane ") + TOLVANE_VERSION + "\n";
#else
    return "tolvane (version unknown)\n";
#endif
}

// Names and defaults here are plain text, not derived from parseOptions, so a changed option has
// to be edited in both places.
std::string usage() {
    return "usage: tolvane [options]\n"
           "  --size WxH        the game's screen in pixels (default 1080x1920; e.g. 1080x2220, 1200x2000)\n"
           "  --window WxH      the window's size at start (default 540x960); it can be resized\n"
           "  --data-dir DIR    where settings and the log are kept (default: the system's place for them)\n"
           "  --seed N          start the random numbers from N, for a repeatable game\n"
           "  --scene NAME      start in this scene (default Intro)\n"
           "  --headless        no window and no sound\n"
           "  --frames N        run N frames, then exit (headless default 60)\n"
           "  --fps N           headless frames per second of game time (default 60)\n"
           "  --screenshot FILE write the last frame as PNG at exit (also headless)\n"
           "  --record FILE     record the touches of a game to FILE\n"
           "  --replay FILE     play back touches recorded with --record\n"
           "  --autoplay N      let the computer play N games\n"
           "  --cloud FILE      the game services' cloud database (default: tolvane-cloud.db beside the data\n"
           "                    folder, so data folders side by side share one cloud, like two phones)\n"
           "  --services URL    play with the services server at URL (http://HOST:PORT) instead of the cloud file\n"
           "  --player ID       who signs in to the game services (default: the system user)\n"
           "  --player-name N   the name shown for that player (default: the player id)\n"
           "  --renderer NAME   draw with this SDL renderer (software, opengl, opengles2, ...; default auto:\n"
           "                    accelerated where the GPU draws, else SDL's software renderer)\n"
           "  --verbose         debug lines on the terminal too, such as the renderer chosen and why\n"
           "  --version         the program's version\n"
           "  --help            this text\n";
}

bool validServicesUrl(std::string_view url) {
    constexpr std::string_view kScheme = "http://";
    if (url.substr(0, kScheme.size()) != kScheme) return false;
    std::string_view rest = url.substr(kScheme.size());
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    // Searching from the end leaves any earlier colon in the host part, where the character check
    // refuses it. A colon at 0 means the host is empty.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    // The cast matters: isalnum is undefined for negative values, which a plain char holding a
    // non-ASCII byte can be.
    for (char c : rest.substr(0, colon))
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
    int port = 0;
    const std::string_view p = rest.substr(colon + 1);
    // An empty port is an error for from_chars. A port with a minus sign does parse, and the range
    // test then refuses it.
    const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
    return ec == std::errc() && end == p.data() + p.size() && port > 0 && port < 65536;
}

// Starts at 1 because argv[0] is the program's name. Options are applied in order, so when one is
// given twice the later value wins.
bool parseOptions(int argc, const char* const argv[], Options& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view name = arg, inlineValue;
        bool hasInline = false;
        if (arg.starts_with("--")) {
            // Only the first equals sign splits, so a value may hold more of them:
            // "--data-dir=/a=b" gives the name "--data-dir" and the value "/a=b". Short forms are
            // not split, which makes "-h=1" an unknown option.
            if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
                hasInline = true;
            }
        }
        // For options that are simply on or off. "--headless=1" is refused instead of having its
        // value ignored.
        auto flag = [&](bool& target) {
            if (hasInline) {
                error = std::string(name) + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        // The option's value, from "--name=value" or the next argument.
        std::string_view value;
        // Steps i past the argument it uses, so the loop does not read the value as an option of
        // its own. The next argument is taken as it stands, even if it begins with a dash. An
        // empty value, from "--data-dir=" or a quoted empty argument, counts as missing.
        auto takeValue = [&](const char* what) {
            if (hasInline) {
                value = inlineValue;
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                error = std::string(name) + " needs " + what;
                return false;
            }
            if (value.empty()) {
                error = std::string(name) + " needs " + what;
                return false;
            }
            return true;
        };
        // Returns false each time so that a branch can return its result directly. It quotes
        // value, so it is for use after takeValue has succeeded.
        auto bad = [&](const char* what) {
            error = "bad value for " + std::string(name) + ": \"" + std::string(value) + "\" (expected " + what + ")";
            return false;
        };

        if (name == "--help" || name == "-h") {
            if (!flag(out.help)) return false;
        } else if (name == "--version") {
            if (!flag(out.version)) return false;
        } else if (name == "--headless") {
            if (!flag(out.headless)) return false;
        } else if (name == "--verbose") {
            if (!flag(out.verbose)) return false;
        } else if (name == "--size") {
            if (!takeValue("WxH")) return false;
            if (!parseSize(value, out.screenWidth, out.screenHeight)) return bad("WxH, such as 1080x1920");
        } else if (name == "--window") {
            if (!takeValue("WxH")) return false;
            if (!parseSize(value, out.windowWidth, out.windowHeight)) return bad("WxH, such as 540x960");
        } else if (name == "--data-dir") {
            if (!takeValue("a folder")) return false;
            out.dataDir = value;
        } else if (name == "--cloud") {
            if (!takeValue("a file name")) return false;
            out.cloud = value;
        } else if (name == "--services") {
            if (!takeValue("a server address")) return false;
            if (!validServicesUrl(value)) {
                error = "--services needs an address of the form http://HOST:PORT, not \"" + std::string(value) + "\"";
                return false;
            }
            out.services = value;
        } else if (name == "--player") {
            if (!takeValue("a player id")) return false;
            out.player = value;
        } else if (name == "--player-name") {
            if (!takeValue("a name")) return false;
            out.playerName = value;
        } else if (name == "--seed") {
            if (!takeValue("a number")) return false;
            // Read as 64 unsigned bits, so the whole range is open to seeds, and 0 is a seed like
            // any other, unlike the counts, which start from 1.
            std::uint64_t s = 0;
            if (!parseNumber(value, s)) return bad("a whole number from 0");
            out.seed = s;
        } else if (name == "--scene") {
            if (!takeValue("a scene name")) return false;
            out.scene = value;
        } else if (name == "--frames") {
            if (!takeValue("a count")) return false;
            // Goes through a local so that out.frames stays unset unless the count is good;
            // runFrames picks its own limit when it is unset.
            int n = 0;
            if (!parseCount(value, n, 1'000'000'000)) return bad("a count from 1");
            out.frames = n;
        } else if (name == "--fps") {
            if (!takeValue("a rate")) return false;
            if (!parseCount(value, out.fps, 1000)) return bad("frames per second from 1 to 1000");
        } else if (name == "--renderer") {
            if (!takeValue("a renderer name")) return false;
            out.renderer = value;
        } else if (name == "--screenshot") {
            if (!takeValue("a file name")) return false;
            out.screenshot = value;
        } else if (name == "--record") {
            if (!takeValue("a file name")) return false;
            out.record = value;
        } else if (name == "--replay") {
            if (!takeValue("a file name")) return false;
            out.replay = value;
        } else if (name == "--autoplay") {
            if (!takeValue("a count")) return false;
            if (!parseCount(value, out.autoplay, 1'000'000)) return bad("a count of games from 1");
        } else if (arg.starts_with("-")) {
            // name leaves out an inline value, so "--foo=1" is reported as "--foo".
            error = "unknown option " + std::string(name);
            return false;
        } else {
            error = "unexpected argument \"" + std::string(arg) + "\"";
            return false;
        }
    }
    // Tested after the loop because the two options can come in either order.
    if (!out.record.empty() && !out.replay.empty()) {
        error = "--record and --replay cannot be used together";
        return false;
    }
    return true;
}

// Makes the folder and its missing parents from the top down. For "/home/a/b" the loop cuts at
// each slash and at the end, trying "/home", "/home/a" and "/home/a/b". Starting at 1 skips the
// leading slash, which would otherwise give an empty first part.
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
        // stat follows symbolic links, so a link to a folder counts as a folder.
        if (::stat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                error = "the data folder " + dir + " cannot be made: " + part + " is not a folder";
                return false;
            }
            continue;
        }
        // EEXIST is no failure: another process may have made the folder between the stat and this
        // call.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            // Kept at once, because building the message can allocate and change errno.
            const int err = errno;
            error = "the data folder " + dir + " cannot be made: " + std::strerror(err);
            return false;
        }
    }
    // A folder that cannot be written is not refused here: the settings in it are read
    // and shown, and the store says why progress is not being saved.
    return true;
}

}  // namespace tolvane::app
