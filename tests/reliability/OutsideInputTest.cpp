// What comes from outside (the command line, stored values, cloud records, player
// names) never runs as SQL or picks a file, and what the game keeps is its user's alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/store/Store.hpp"
#include "platform/world/Log.hpp"
#include "services/CloudFile.hpp"
#include "support/GameRun.hpp"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Client = tv::GameServicesClient;
using testing_support::CloudFile;
using testing_support::gameProgram;
using testing_support::runGame;
using Exit = testing_support::Exit;

// Only the permission bits are kept. stat follows links, so a link gives the mode of its target; a
// path that cannot be read gives 0, which no check here expects.
unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The process id keeps test programs that run side by side apart. Tests within one process share
// the folder's name, so TearDown has to empty it for the next one. It also runs after a skip, when
// there may be no folder, and remove_all accepts that.
struct GameFolder : testing::Test {
    fs::path dir = fs::path(testing::TempDir()) / ("outside-" + std::to_string(::getpid()));
    void SetUp() override {
        if (!fs::exists(gameProgram())) GTEST_SKIP() << "the game program is not built";
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(GameFolder, EverythingTheGameCreatesIsItsUsersAlone) {
    // Neither "new" nor "clouds" exists yet, so the game has to make every level itself, and the
    // folder in between is held to the same mode as the last one.
    const fs::path data = dir / "new" / "data", cloud = dir / "clouds" / "cloud.db";
    const Exit e = runGame({"--headless", "--frames", "30", "--data-dir", data.string(), "--cloud", cloud.string()},
                           dir / "err.txt");
    ASSERT_EQ(e.status, 0) << e.err;
    for (const fs::path& folder : {dir / "new", data, cloud.parent_path()}) {
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    }
    for (const fs::path& file : {data / "settings.db", data / "tolvane.log", cloud}) {
        EXPECT_EQ(modeOf(file), 0600u) << file;
    }
    // Goes over whatever else the run left in the data folder, so a file the game starts to write
    // later is held to the rule without being named above.
    for (const auto& entry : fs::directory_iterator(data)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
        }
    }
}

// A desktop with no display: said plainly, with the way out, and no game left running
// where no one sees it.
TEST_F(GameFolder, NoDisplayIsAClearErrorWithStatusTwo) {
    // Naming x11 keeps SDL from falling back to another video driver that needs no display. The
    // arguments leave out --headless, because that is the way out the message must offer.
    const Exit e = runGame({"--data-dir", (dir / "data").string(), "--frames", "30"}, dir / "err.txt", -1,
                           {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}});
    EXPECT_EQ(e.status, 2) << e.err;
    EXPECT_NE(e.err.find("no display to open a window on: set DISPLAY, or use --headless"), std::string::npos) << e.err;
}

TEST_F(GameFolder, PathsThatCannotHoldTheGamesFilesAreAClearErrorWithStatusTwo) {
    std::ofstream(dir / "plain-file") << "x";
    // A folder takes the place of the settings file itself, so the data folder is usable and only
    // the name inside it is not.
    fs::create_directories(dir / "folder-store" / "settings.db");
    fs::create_directories(dir / "cloud-folder");
    std::ofstream(dir / "cloud-folder" / "theirs.txt") << "keep";
    fs::create_directories(dir / "linked");
    // A relative link target is resolved from the link's own folder, so "../plain-file" is the
    // plain file made above. The checks at the end show whether anything went through it.
    fs::create_symlink("../plain-file", dir / "linked" / "settings.db");
    ::mkfifo((dir / "fifo").c_str(), 0600);
    // Longer than SQLite takes, short enough for the system to make.
    std::string longDir = dir.string();
    while (longDir.size() < 700) longDir += "/" + std::string(100, 'd');
    const std::string cloud = (dir / "cloud.db").string();
    // Each case ends with the path at fault, and says is a piece of the message it must cause.
    // longDir grows by 101 characters a turn until it has 700 or more: from 40 it takes seven
    // turns, to 747. Its parts of 100 characters stay within the usual limit for one name.
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--data-dir", (dir / "plain-file").string()}, "plain-file is not a folder"},
        {{"--data-dir", (dir / "plain-file" / "data").string()}, "--data-dir"},
        {{"--data-dir", longDir}, "too long"},
        {{"--data-dir", (dir / "folder-store").string()}, "settings.db is a folder"},
        {{"--data-dir", (dir / "linked").string()}, "symbolic link"},
        {{"--data-dir", (dir / "data").string(), "--cloud", (dir / "cloud-folder").string()}, "--cloud"},
        {{"--data-dir", (dir / "data").string(), "--replay", (dir / "fifo").string()}, "is a FIFO"},
        {{"--data-dir", (dir / "data").string(), "--record", (dir / "fifo").string()}, "is a FIFO"},
        {{"--data-dir", (dir / "data").string(), "--screenshot", (dir / "cloud-folder").string()}, "is a folder"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        // A usable cloud comes first, so the other cases fail for their own path alone. The
        // --cloud case gives the option a second time, after this one.
        std::vector<std::string> args = {"--headless", "--frames", "1", "--cloud", cloud};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Exit e = runGame(args, dir / "err.txt");
        EXPECT_EQ(e.status, 2) << e.err;
        EXPECT_NE(e.err.find(c.says), std::string::npos) << e.err;
    }
    // Nothing was renamed, emptied or written through the link.
    std::ifstream plain(dir / "plain-file"), theirs(dir / "cloud-folder" / "theirs.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(plain), {}), "x");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(theirs), {}), "keep");
    // The test made this file with the usual umask of 022 in mind, which gives 0644. The game sets
    // its own files to 0600, so a changed mode here would mean that it had taken the player's file
    // for its own.
    EXPECT_EQ(modeOf(dir / "plain-file"), 0644u);
    EXPECT_TRUE(fs::is_directory(dir / "folder-store" / "settings.db"));
    // A wrong path has to be refused, not treated as a damaged file and moved aside under a new
    // name.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        EXPECT_EQ(entry.path().string().find(".damaged-"), std::string::npos) << entry.path();
}

TEST_F(GameFolder, APictureOrRecordingThatCannotBeWrittenWhollyIsAFailure) {
    // Past 2 KB every write fails, as on a full device: neither fits.
    const std::string data = (dir / "data").string(), cloud = (dir / "cloud.db").string();
    // The last argument is the size limit in bytes. The finished picture has to be larger than
    // that for the test to mean anything, and the message has to name the screenshot as what
    // failed.
    const Exit shot = runGame({"--headless", "--frames", "3", "--scene", "ScoreMode", "--data-dir", data, "--cloud",
                               cloud, "--screenshot", (dir / "shot.png").string()},
                              dir / "err.txt", 2048);
    EXPECT_NE(shot.status, 0);
    EXPECT_NE(shot.err.find("cannot save the screenshot"), std::string::npos) << shot.err;
    // The recording has to pass 2048 bytes as well, so this run lasts 300 frames where the picture
    // needed 3.
    const Exit rec = runGame({"--headless", "--frames", "300", "--scene", "ScoreMode", "--data-dir", data, "--cloud",
                              cloud, "--record", (dir / "game.txt").string()},
                             dir / "err.txt", 2048);
    EXPECT_NE(rec.status, 0);
    // "File too large" is the system's text for a write past a process's file size limit. The
    // player must see that cause, and not only that the recording failed.
    EXPECT_NE(rec.err.find("could not be written completely: File too large"), std::string::npos) << rec.err;
    // Neither leaves an empty or cut-short file behind.
    EXPECT_FALSE(fs::exists(dir / "shot.png"));
    EXPECT_FALSE(fs::exists(dir / "game.txt"));
}

TEST_F(GameFolder, TheLogIsNotWrittenThroughALink) {
    const fs::path data = dir / "data";
    fs::create_directories(data);
    std::ofstream(dir / "theirs.txt") << "theirs";
    // The mode is set outright, so the 0644 expected at the end does not depend on the umask and
    // shows a change of mode made through the link.
    fs::permissions(dir / "theirs.txt",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    fs::create_symlink("../theirs.txt", data / "tolvane.log");
    const Exit e = runGame({"--headless", "--frames", "3", "--verbose", "--data-dir", data.string(), "--cloud",
                            (dir / "cloud.db").string()},
                           dir / "err.txt");
    // A log that cannot be written is only reported and the game still ends with 0, whereas a link
    // in place of settings.db stops it with status 2.
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_NE(e.err.find("cannot write the log file"), std::string::npos) << e.err;
    std::ifstream theirs(dir / "theirs.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(theirs), {}), "theirs");
    EXPECT_EQ(modeOf(dir / "theirs.txt"), 0644u);
}

// The best run's recording is written beside its file first: a link or a FIFO there is
// neither written through nor waited on, and the player is told.
TEST_F(GameFolder, TheBestRunIsNotWrittenThroughALinkNorIntoAFifo) {
    std::ofstream(dir / "theirs.txt") << "theirs";
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "a FIFO");
        // Each round has a data folder of its own, so the second one finds no settings, cloud or
        // recording from the first.
        const fs::path data = dir / (link ? "linked" : "fifo");
        fs::create_directories(data);
        // The obstacle stands at the ".new" name, not at best-run.rec. Opening a FIFO for writing
        // normally waits for a reader, and there is none here, so a game that opened it that way
        // would hang.
        if (link)
            fs::create_symlink("../theirs.txt", data / "best-run.rec.new");
        else
            ::mkfifo((data / "best-run.rec.new").c_str(), 0600);
        // A cloud of its own: the run sets a new best of its own, not one taken over.
        const Exit e = runGame({"--headless", "--autoplay", "1", "--seed", "5", "--data-dir", data.string(), "--cloud",
                                (data / "cloud.db").string()},
                               dir / "err.txt");
        // Losing the recording does not make the run a failure: the game reports it and still ends
        // with 0.
        EXPECT_EQ(e.status, 0) << e.err;
        EXPECT_NE(e.err.find("The recording of the best run could not be written"), std::string::npos) << e.err;
        EXPECT_FALSE(fs::exists(data / "best-run.rec"));
        // symlink_status looks at the link itself; status would follow it and report the plain
        // file behind it.
        EXPECT_EQ(fs::symlink_status(data / "best-run.rec.new").type(),
                  link ? fs::file_type::symlink : fs::file_type::fifo);
    }
    std::ifstream theirs(dir / "theirs.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(theirs), {}), "theirs");
}

// Texts built to break out of an SQL string or name another file.
const std::vector<std::string> kHostile = {
    "'; DROP TABLE settings; --", "\"); DELETE FROM saves; --", "Robert'); DROP TABLE players;--",
    "../../etc/passwd",           std::string("nul\0byte", 8),  "%s%n%x",
    "\xff\xfe not text",
};

// Each text is used both as a key and as a value, then read back by a second store from the file,
// so nothing held in the first one's memory can hide a loss.
TEST(OutsideInput, StoredTextsAreDataNotSql) {
    const fs::path p = fs::path(testing::TempDir()) / ("hostile-" + std::to_string(::getpid()) + ".db");
    tv::Log log;
    log.setEcho(false);
    {
        tv::Store s(log);
        ASSERT_TRUE(s.open(p.string()));
        for (std::size_t i = 0; i < kHostile.size(); ++i) {
            s.setString(kHostile[i], kHostile[i]);
            // The same text under a plain key, so the reading below depends only on how the value
            // was kept and not on how an odd key is matched.
            s.setString("Best" + std::to_string(i), kHostile[i]);
        }
        s.flush();
    }
    tv::Store again(log);
    ASSERT_TRUE(again.open(p.string()));
    // The file must still open as a sound settings database; a store that had set it aside would
    // have started afresh.
    EXPECT_TRUE(again.quarantined().empty());
    for (std::size_t i = 0; i < kHostile.size(); ++i) {
        // The store keeps texts up to their first nul, as SQLite's text does.
        const std::string upToNul = kHostile[i].substr(0, kHostile[i].find('\0'));
        // "nul\0byte" comes back as "nul". In a text without a nul, find gives npos and substr
        // keeps the whole of it.
        EXPECT_EQ(again.getString("Best" + std::to_string(i)), upToNul);
    }
    fs::remove(p);
    // SQLite's write-ahead log files may lie beside the database. Removing one that is not there
    // is no error.
    fs::remove(p.string() + "-wal");
    fs::remove(p.string() + "-shm");
}

// One text serves as player id, player name, save name, description, record, leaderboard and
// achievement. All rounds share one cloud file, so harm done by one text would still be there for
// the rounds after it.
TEST(OutsideInput, PlayerIdsAndCloudRecordsAreDataNotSql) {
    CloudFile cloud;
    for (const std::string& text : kHostile) {
        SCOPED_TRACE(text);
        LocalGameServices c(cloud.options(text, text));
        c.initialize();
        c.activate();
        c.signIn({});
        c.pump();
        ASSERT_TRUE(c.isSignedIn());
        // As above, the callback fills the handle, so pump() has to come before the commit.
        Client::SaveHandle handle;
        c.openSave(text, Client::DataSource::ReadCacheOrNetwork, Client::ConflictPolicy::UseMostRecentlySaved,
                   [&](Client::Status, Client::SaveHandle h) { handle = h; });
        c.pump();
        c.commitSave(handle, text, std::vector<std::uint8_t>(text.begin(), text.end()), {});
        c.reportScore(5, text, {});
        c.unlockAchievement(text, {});
        c.pump();
        const std::vector<std::uint8_t> back = c.latestSave(text);
        EXPECT_EQ(std::string(back.begin(), back.end()), text);  // a blob keeps every byte
        EXPECT_NE(c.unlockedAt(text), 0);
        // Each text names a leaderboard of its own, so only this round's player is on it.
        EXPECT_EQ(c.leaderboard(text, 10).size(), 1u);
    }
    // Every earlier player is still there: nothing was dropped or deleted.
    LocalGameServices last(cloud.options("ana", "Ana"));
    // The first text's score was written in the first round, so it has outlasted the six rounds
    // after it, the one with DELETE among them. This client only reads: it is never activated or
    // signed in.
    EXPECT_EQ(last.leaderboard(kHostile.front(), 10).size(), 1u);
}

}  // namespace
}  // namespace tolvane
