/*
 * Turns a recorded game into lines of text and back. Writing puts the header lines first, then for
 * each frame its event lines followed by the frame line that closes it, and a final line if there
 * is an end state. Reading goes from load to parse, which splits a line into Words and offers it
 * to readEvent and then to HeaderLines. Events wait in a pending list until the next frame line
 * takes them, so the order of lines carries meaning. Free text passes through encode and decode,
 * which keeps spaces and line breaks out of the words.
 */
#include "record/Replay.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "store/RegularFile.hpp"

namespace tv {

namespace {

// A line's words, split at single spaces. No line the reader takes has more than
// kMax, so those are kept in place (a replay splits a line a frame) and the count
// goes on beyond them, which every check of a line's length sees as wrong.
class Words {
public:
    static constexpr std::size_t kMax = 4;
    // Two spaces in a row give an empty word between them, so "a  b" counts three. One space at
    // the very end adds nothing: "f 0.5 " still counts two.
    explicit Words(std::string_view line) {
        std::size_t i = 0;
        while (i < line.size()) {
            const std::size_t j = line.find(' ', i);
            const std::size_t end = j == std::string_view::npos ? line.size() : j;
            if (count_ < kMax) words_[count_] = line.substr(i, end - i);
            ++count_;
            i = end + 1;
        }
    }
    std::size_t size() const { return count_; }
    // An index past the line's last word gives an empty view, so callers may look at w[1] before
    // they have checked the size.
    std::string_view operator[](std::size_t i) const { return i < kMax ? words_[i] : std::string_view(); }

private:
    // The words point into the line passed in, so that text must outlive this object.
    std::array<std::string_view, kMax> words_{};
    std::size_t count_ = 0;
};

// Takes the word only if all of it is a number that fits T: "12x", "+5" and an overflowing value
// fail, and so does "-1" for an unsigned T. After a failure out may already have changed, as with
// the 12 of "12x".
template <class T>
bool parseInt(std::string_view s, T& out) {
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// from_chars reads what the recorder writes, without strtod's locale and copy (a
// replay reads one number a frame); anything else strtod takes as it always did, and
// so does a standard library without from_chars for doubles (the web build's).
bool parseDouble(std::string_view s, double& out) {
    // The limit of 64 matches the 65-byte buffer below, which needs one more byte for the
    // terminator.
    if (s.empty() || s.size() > 64) return false;
#ifdef __cpp_lib_to_chars
    const auto [at, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars also accepts "inf" and "nan", hence the finite check. A partial match or a value
    // out of range falls through to strtod.
    if (ec == std::errc() && at == s.data() + s.size()) return std::isfinite(out);
#endif
    // strtod wants a terminated string; the words are short, so a small copy does.
    char buf[65];
    s.copy(buf, s.size());
    buf[s.size()] = '\0';
    char* end = nullptr;
    out = std::strtod(buf, &end);
    // The end must be that of the whole word, so trailing characters fail, and so does a zero byte
    // inside the word, where strtod stops early.
    return end == buf + s.size() && std::isfinite(out);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string format(const char* fmt, double v) {
    // The longest result of the formats used here, %.17g, is about 24 characters, so nothing is
    // cut off.
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

}  // namespace

// Escapes the percent sign, the space, control bytes and everything beyond ASCII as two hex
// digits: "a b%" becomes "a%20b%25".
std::string Replay::encode(std::string_view raw) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(raw.size());
    for (const char ch : raw) {
        // Plain char may be signed; without the cast a byte from 0x80 up would be negative and
        // index outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7f || c == '%') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    // An empty value still needs a word of its own.
    return out.empty() ? std::string("%") : out;
}

// Undoes encode, taking hex digits in either case. Returns false on a cut-off or non-hex escape,
// and out then holds what was decoded before it.
bool Replay::decode(std::string_view encoded, std::string& out) {
    out.clear();
    // A lone "%" stands for the empty value. It cannot be mistaken for a real percent sign, which
    // is written "%25".
    if (encoded == "%") return true;
    out.reserve(encoded.size());
    // Plain runs are copied whole: a recording's random state is thousands of them.
    for (std::size_t i = 0; i < encoded.size();) {
        // find gives npos when no escape is left; the minimum turns that into the end of the text,
        // so the last run is copied like the others.
        const std::size_t escape = std::min(encoded.find('%', i), encoded.size());
        out.append(encoded.substr(i, escape - i));
        if (escape == encoded.size()) break;
        // Both digits must be inside the text: "%4" has size 2 and 0 + 2 >= 2 fails, while "%41"
        // has size 3 and passes.
        if (escape + 2 >= encoded.size()) return false;
        const int hi = hexValue(encoded[escape + 1]), lo = hexValue(encoded[escape + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i = escape + 3;
    }
    return true;
}

Replay::Event Replay::fromRaw(const Input::RawEvent& e) {
    // Indexed by the number of the raw kind, so the order here must match the enumerators of
    // Input::RawEvent. FocusLost has no entry, so it cannot come out of this conversion.
    static constexpr Event::Kind kKinds[] = {Event::Kind::Down,   Event::Kind::Move, Event::Kind::Up,
                                             Event::Kind::Cancel, Event::Kind::Back, Event::Kind::Key};
    Event out;
    out.kind = kKinds[static_cast<int>(e.kind)];
    out.id = e.id;
    out.pos = e.pos;
    return out;
}

std::string Replay::eventLine(const Event& e) {
    // Nine significant digits are enough to tell any two floats apart, so a position keeps its
    // exact value through the text.
    auto finger = [&](char c) {
        return std::string(1, c) + " " + std::to_string(e.id) + " " + format("%.9g", e.pos.x) + " " +
               format("%.9g", e.pos.y);
    };
    switch (e.kind) {
        case Event::Kind::Down:
            return finger('d');
        case Event::Kind::Move:
            return finger('m');
        case Event::Kind::Up:
            return finger('u');
        case Event::Kind::Cancel:
            return "c";
        case Event::Kind::Back:
            return "b";
        case Event::Kind::FocusLost:
            return "l";
        case Event::Kind::Key:
            return "k " + std::string(keyName(static_cast<Key>(e.id)));
    }
    // Reached only by a value outside the enumerators, since the switch handles each of them.
    return "c";
}

// Seventeen digits bring the same double back, so a replay runs the same frames.
std::string Replay::frameLine(double seconds) { return "f " + format("%.17g", seconds); }

std::string Replay::header() const {
    // This line has to come first: parse refuses any other line until it has seen the version.
    std::string h = "replay " + std::to_string(version) + "\n";
    h += "fingerprint " + encode(fingerprint) + "\n";
    h += "seed " + std::to_string(seed) + "\n";
    h += "screen " + std::to_string(screenWidth) + " " + std::to_string(screenHeight) + "\n";
    h += "scene " + encode(scene) + "\n";
    // The type is written bare, as one letter; key and value are encoded so that the line keeps
    // exactly four words.
    for (const Setting& s : settings)
        h += std::string("setting ") + s.type + " " + encode(s.key) + " " + encode(s.value) + "\n";
    for (const Note& n : notes) h += "note " + encode(n.key) + " " + encode(n.value) + "\n";
    return h;
}

std::string Replay::text() const {
    std::string t = header();
    // Frames mostly last as long as the one before: their line is written once.
    std::string line;
    double lineOf = 0;
    for (const Frame& f : frames) {
        for (const Event& e : f.events) t += eventLine(e) + "\n";
        // The bytes are compared, not the values, because 0.0 == -0.0 although they print
        // differently. The empty check makes the first frame write its line even when it lasts 0
        // s, the starting value of lineOf.
        if (line.empty() || std::memcmp(&lineOf, &f.seconds, sizeof lineOf) != 0) {
            line = frameLine(f.seconds) + "\n";
            lineOf = f.seconds;
        }
        t += line;
    }
    // Without an end state the line is left out, and reading the text back leaves finalState empty
    // again.
    if (!finalState.empty()) t += "final " + encode(finalState) + "\n";
    return t;
}

// Gives the first note with that key when there are several, or null when there is none. The
// pointer goes into notes, so adding or removing notes can invalidate it.
const Replay::Note* Replay::note(std::string_view key) const {
    for (const Note& n : notes)
        if (n.key == key) return &n;
    return nullptr;
}

namespace {

// An event line (finger down, move or up; cancel, back, focus lost; a key) goes to the
// events of the coming frame. False when the line is none of these; why is set when it
// is one but wrong.
bool readEvent(const Words& w, std::vector<Replay::Event>& pending, std::string& why) {
    using Event = Replay::Event;
    const std::string_view tag = w[0];
    Event e;
    if (tag == "d" || tag == "m" || tag == "u") {
        e.kind = tag == "d" ? Event::Kind::Down : tag == "m" ? Event::Kind::Move : Event::Kind::Up;
        double x = 0, y = 0;
        // Four times the largest screen, so coordinates from -65536 to 65536 pass; a finger may be
        // reported somewhat off the screen.
        constexpr double kNear = Replay::kMaxPixels * 4.0;
        if (w.size() != 4 || !parseInt(w[1], e.id) || e.id < 0 || e.id > Replay::kMaxFingerId ||
            !parseDouble(w[2], x) || !parseDouble(w[3], y) || std::fabs(x) > kNear || std::fabs(y) > kNear) {
            why = "a finger event needs an id from 0 to " + std::to_string(Replay::kMaxFingerId) +
                  " and a position on or near the screen";
            // True here means the line was recognised, not that it was good. The caller tells the
            // two apart by why, and does not try the line as a header line.
            return true;
        }
        e.pos = {static_cast<float>(x), static_cast<float>(y)};
    } else if (tag == "c" || tag == "b" || tag == "l") {
        if (w.size() != 1) {
            why = "\"" + std::string(tag) + "\" takes nothing after it";
            return true;
        }
        e.kind = tag == "c" ? Event::Kind::Cancel : tag == "b" ? Event::Kind::Back : Event::Kind::FocusLost;
    } else if (tag == "k") {
        const std::optional<Key> k = w.size() == 2 ? keyFromName(w[1]) : std::nullopt;
        // The back key has its own "b" line, so a key line naming it is refused.
        if (!k || *k == Key::Back) {
            why = "a key line names one of 1 to 6, fire, pause, previous, next, other";
            return true;
        }
        e.kind = Event::Kind::Key;
        e.id = static_cast<int>(*k);
    } else {
        return false;
    }
    pending.push_back(e);
    return true;
}

// The lines that say where a recording starts and where it ended, and which of them
// have been seen.
struct HeaderLines {
    // The first three are required before a frame may appear; a missing fingerprint is not checked
    // for.
    bool seenScreen = false, seenSeed = false, seenScene = false, ended = false;

    // False when the line is none of these; why is set when it is one but wrong.
    bool read(const Words& w, Replay& out, std::string& why) {
        const std::string_view tag = w[0];
        auto need = [&](std::size_t n) { return w.size() == n; };
        // Returns true for a wrong line, since true only says that the tag was known; the reason
        // left in why is what makes parse fail.
        auto bad = [&](const char* what) {
            why = what;
            return true;
        };
        if (tag == "fingerprint") {
            if (!need(2) || !Replay::decode(w[1], out.fingerprint)) return bad("bad fingerprint");
        } else if (tag == "seed") {
            // A second seed line replaces the first, as do repeated screen and scene lines, while
            // settings and notes add up.
            if (!need(2) || !parseInt(w[1], out.seed)) return bad("bad seed");
            seenSeed = true;
        } else if (tag == "screen") {
            if (!need(3) || !parseInt(w[1], out.screenWidth) || !parseInt(w[2], out.screenHeight) ||
                out.screenWidth <= 0 || out.screenHeight <= 0 || out.screenWidth > Replay::kMaxPixels ||
                out.screenHeight > Replay::kMaxPixels)
                return bad("bad screen size");
            seenScreen = true;
        } else if (tag == "scene") {
            // "scene %" decodes to an empty name and is refused, since a scene must be named.
            if (!need(2) || !Replay::decode(w[1], out.scene) || out.scene.empty()) return bad("bad scene name");
            seenScene = true;
        } else if (tag == "setting") {
            return readSetting(w, out, why);
        } else if (tag == "note") {
            Replay::Note n;
            if (!need(3) || !Replay::decode(w[1], n.key) || !Replay::decode(w[2], n.value)) return bad("bad note");
            out.notes.push_back(std::move(n));
        } else if (tag == "final") {
            if (!need(2) || !Replay::decode(w[1], out.finalState)) return bad("bad final state");
            ended = true;
        } else {
            return false;
        }
        return true;
    }

    static bool readSetting(const Words& w, Replay& out, std::string& why) {
        Replay::Setting s;
        // The length of the type word is tested before its first character is read, so an empty
        // word is not indexed.
        if (w.size() != 4 || w[1].size() != 1 || std::string_view("ifs").find(w[1][0]) == std::string_view::npos ||
            !Replay::decode(w[2], s.key) || !Replay::decode(w[3], s.value) || s.key.empty()) {
            why = "a setting needs a type (i, f or s), a key and a value";
            return true;
        }
        s.type = w[1][0];
        if (s.type == 'i') {
            // The number is parsed just to check it; the setting keeps its text. An empty value
            // passes for type s but not for i or f.
            int v = 0;
            if (!parseInt(s.value, v)) why = "the int setting " + s.key + " is not a whole number";
        } else if (s.type == 'f') {
            double v = 0;
            if (!parseDouble(s.value, v)) why = "the float setting " + s.key + " is not a number";
        }
        // Relies on why being empty on entry, which parse ensures with a new string for each line.
        if (why.empty()) out.settings.push_back(std::move(s));
        return true;
    }
};

}  // namespace

bool Replay::parse(std::string_view text, Replay& out, std::string& error) {
    out = Replay{};
    // A fresh Replay carries the current version; zero marks that the "replay" line has not been
    // seen yet.
    out.version = 0;
    if (text.size() > kMaxBytes) {
        error = "the recording is larger than " + std::to_string(kMaxBytes >> 20) + " MB";
        return false;
    }
    std::vector<Event> pending;
    HeaderLines header;
    // Nearly every frame lasts as long as the one before, and the same words read as
    // the same number.
    std::string_view lastDuration;
    double lastSeconds = 0;
    std::size_t lineNo = 0, pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        // The last line may lack its line break. pos then becomes one more than the size, which
        // ends the loop.
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        // Takes lines ended by CR LF too. Blank lines are skipped but still counted, so the
        // numbers in errors match the file.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        const Words w(line);
        const std::string_view tag = w[0];
        if (out.version == 0) {
            int v = 0;
            if (tag != "replay" || w.size() != 2 || !parseInt(w[1], v))
                return fail("not a recording (no \"replay\" line)");
            if (v != kVersion)
                return fail("the recording has format version " + std::to_string(v) + "; this build reads version " +
                            std::to_string(kVersion));
            out.version = v;
            continue;
        }
        if (header.ended) return fail("nothing may follow the \"final\" line");
        if (tag == "f") {
            double s = lastSeconds;
            // The empty check keeps a first line of just "f" from matching the unset lastDuration.
            const bool same = !lastDuration.empty() && w[1] == lastDuration;
            // When the words are the same, s keeps lastSeconds and no number is parsed. The length
            // is still checked, so "f 0.5 x" fails after "f 0.5".
            if (w.size() != 2 || (!same && !parseDouble(w[1], s)) || s < 0)
                return fail("a frame needs a duration of 0 s or more");
            lastDuration = w[1];
            lastSeconds = s;
            if (!header.seenSeed || !header.seenScreen || !header.seenScene)
                return fail("the seed, screen and scene lines must come before the first frame");
            out.frames.push_back({s, std::move(pending)});
            // A moved-from vector has no guaranteed content; clearing it makes sure the next frame
            // starts without events.
            pending.clear();
            continue;
        }
        std::string why;
        // Each reader returns false for a tag it does not know, so only a line that both turn down
        // is unknown. The message shows at most 20 characters of the tag.
        if (!readEvent(w, pending, why) && !header.read(w, out, why))
            why = "unknown line \"" + std::string(tag.substr(0, 20)) + "\"";
        if (!why.empty()) return fail(why);
    }
    if (out.version == 0) {
        error = "the recording is empty";
        return false;
    }
    if (!header.seenSeed || !header.seenScreen || !header.seenScene) {
        error = "the recording lacks its seed, screen or scene line";
        return false;
    }
    // A "final" line is not required: a recording that stopped early still loads, with finalState
    // empty.
    return true;
}

bool Replay::load(const std::string& path, Replay& out, std::string& error) {
    // Only a regular file: a FIFO with no writer would wait for ever, a device never ends.
    std::string why;
    const int fd = openRegular(path, O_RDONLY, 0, why);
    if (fd < 0) {
        error = why;
        return false;
    }
    struct stat st {};
    // The size is taken from the open descriptor, so it belongs to the file being read, and it is
    // checked before memory is set aside for it.
    if (::fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kMaxBytes) {
        ::close(fd);
        error = path + " is not a readable recording of at most " + std::to_string(kMaxBytes >> 20) + " MB";
        return false;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        // A read may return fewer bytes than asked for, so it goes on from done, and an
        // interrupted call is tried again.
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // An error or an early end, as when the file shrank meanwhile, leaves done short, which is
        // reported below.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done != text.size()) {
        error = path + " could not be read whole";
        return false;
    }
    if (!parse(text, out, error)) {
        error = path + ", " + error;
        return false;
    }
    return true;
}

}  // namespace tv
