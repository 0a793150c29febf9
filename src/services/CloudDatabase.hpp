#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/DatabaseFile.hpp"

struct sqlite3;
struct sqlite3_value;

namespace tolvane {

// The local game services' "cloud": a SQLite database of its own, apart from any
// device's settings, so several data folders (devices) can share one. It holds the
// players, the leaderboard scores, the unlocked achievements with their times and the
// saved games with their last versions. A damaged file is kept aside and every row
// that could still be read goes into its successor; a file in trouble is attached
// again before each write.
class CloudDatabase {
public:
    // The file is created 0600 when missing, in a folder of its user's alone. A file
    // already there is opened at its first use (a start and its first frames make
    // none); what its path alone tells is settled at once.
    // tell: how the player hears of damage and trouble; the terminal when none.
    // makeLater: a missing file too is made only at its first use.
    explicit CloudDatabase(std::string path, tv::DatabaseFile::Tell tell = {}, bool makeLater = false);
    ~CloudDatabase();
    CloudDatabase(const CloudDatabase&) = delete;
    CloudDatabase& operator=(const CloudDatabase&) = delete;

    // Attached, or in trouble and trying again (perhaps with nothing read): a sign-in
    // may find it writable.
    bool isOpen() const {
        const tv::DatabaseFile::State s = file().state();
        return s == tv::DatabaseFile::State::Writable || s == tv::DatabaseFile::State::Trouble;
    }
    // Nothing can be kept at the path (a folder in its place, a link, a name SQLite
    // refuses). Known from the start, without opening a file already there.
    bool unusable() const { return file_.state() == tv::DatabaseFile::State::Unusable; }
    // What the player was last told about the file; empty when nothing went wrong.
    const std::string& problem() const { return file().problem(); }
    // Where a damaged file was kept, if one was.
    const std::string& keptAs() const {
        file();
        return keptAs_;
    }
    // Versions of a save kept besides the newest: a short history, not every commit.
    static constexpr int kOlderVersionsKept = 4;

    // Writes: false when nothing was written. A player is added or renamed; a
    // board keeps each player's best; asking to unlock again keeps the first unlock
    // and its time; a commit is a new version of the save.
    // A cloud that cannot be written for now still knows the players it has.
    bool enrol(std::string_view player, std::string_view name);
    // Every report is counted as an attempt; the recording of the run is kept while it
    // is the player's best on the board.
    bool reportScore(std::string_view board, std::string_view player, std::int64_t score,
                     std::string_view recording = {});
    // One run counted on several boards (the best scores of all time, the week and the
    // day) at once: on all of them or on none.
    bool reportScore(const std::vector<std::string>& boards, std::string_view player, std::int64_t score,
                     std::string_view recording = {});
    bool unlock(std::string_view achievement, std::string_view player);
    // version, when given, is set to the save's newest version once it is written.
    bool commit(std::string_view player, std::string_view save, std::string_view description,
                const std::vector<std::uint8_t>& data, std::int64_t* version = nullptr);

    struct Row {
        std::string playerId, name;
        std::int64_t score = 0;
        std::int64_t rank = 0;  // 1: the best; equal scores share a rank
    };
    // The board's best first, the earliest first among equals; skip: rows left out
    // before the first (pages of the list).
    std::vector<Row> leaderboard(std::string_view board, int limit, std::int64_t skip = 0) const;
    // The player's row with up to count rows on either side, in the list's order;
    // empty while the player has no entry.
    std::vector<Row> around(std::string_view board, std::string_view player, int count) const;
    struct Standing {
        std::int64_t rank = 0;  // 1: the best
        std::int64_t score = 0;
    };
    std::optional<Standing> standing(std::string_view board, std::string_view player) const;
    // False when the file could not be read; score is left empty when the player has none.
    bool playerScore(std::string_view board, std::string_view player, std::optional<std::int64_t>& score) const;
    // The row at a rank (1: the best) and its kept recording (empty when none was kept).
    struct Run {
        std::string name;
        std::int64_t score = 0;
        std::string recording;
    };
    std::optional<Run> runAt(std::string_view board, std::int64_t rank) const;
    // Runs reported to a board by a player.
    std::int64_t attempts(std::string_view board, std::string_view player) const;
    // Unlock time in seconds since the epoch, or 0 while locked.
    std::int64_t unlockedAt(std::string_view achievement, std::string_view player) const;
    // The newest version of a save (0: nothing saved yet); empty when the file could not be read.
    std::optional<std::int64_t> newestVersion(std::string_view player, std::string_view save) const;
    bool readVersion(std::string_view player, std::string_view save, std::int64_t version,
                     std::vector<std::uint8_t>& data) const;
    std::vector<std::uint8_t> latestSave(std::string_view player, std::string_view save,
                                         std::string* description) const;

private:
    // The file, attached first if it waits for its first use.
    tv::DatabaseFile& file() const;
    sqlite3* db() const { return file().db(); }
    // Attaches the file (again), carrying every row that could be read into a fresh
    // file when the old one was damaged.
    void attach() const;
    // Checks that the tables are ours and keeps every row that can be read, for a
    // damaged file's successor.
    int readCloud(sqlite3* db);
    void dropSalvage() const;
    bool writable();
    // Boards of a challenge's day, or of a day's or a week's best scores, past their
    // first month keep their top rows' recordings.
    bool trimOldChallenges();
    bool exec(const char* sql) const;

    std::string path_;
    // Attached at the first use, which may be a reading: what attaching changes is
    // mutable.
    mutable tv::DatabaseFile file_;
    mutable bool waiting_ = false;
    // The rows of each table that could be read at the last attach, in table order.
    using Rows = std::vector<std::vector<sqlite3_value*>>;
    mutable std::vector<Rows> salvaged_;
    mutable std::string keptAs_;
};

}  // namespace tolvane
