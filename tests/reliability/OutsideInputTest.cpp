// What comes from outside (the command line, stored values, cloud records, player
// names) never runs as SQL or picks a file, and what the game keeps is its user's alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Log.hpp"
#include "platform/Store.hpp"
#include "services/CloudFile.hpp"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Client = tv::GameServicesClient;
using testing_support::CloudFile;

// The game program, built beside this test program.
fs::path gameProgram() { return fs::canonical("/proc/self/exe").parent_path() / "tolvane"; }

struct Exit {
    int status = -1;
    std::string err;
};

// Runs the game with these arguments and the usual umask; no shell in between.
Exit runGame(std::vector<std::string> args, const fs::path& errFile) {
    args.insert(args.begin(), gameProgram().string());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::umask(022);
        const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(errFile);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, {std::istreambuf_iterator<char>(in), {}}};
}

unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

struct GameFolder : testing::Test {
    fs::path dir = fs::path(testing::TempDir()) / ("outside-" + std::to_string(::getpid()));
    void SetUp() override {
        if (!fs::exists(gameProgram())) GTEST_SKIP() << "the game program is not built";
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(GameFolder, EverythingTheGameCreatesIsItsUsersAlone) {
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
    for (const auto& entry : fs::directory_iterator(data)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
        }
    }
}

TEST_F(GameFolder, ADataFolderThatCannotBeMadeIsAClearErrorWithStatusTwo) {
    std::ofstream(dir / "plain-file") << "x";
    for (const std::string& where : {std::string("/dev/null/x"), (dir / "plain-file").string(),
                                     (dir / "plain-file" / "data").string()}) {
        SCOPED_TRACE(where);
        const Exit e = runGame({"--headless", "--frames", "1", "--data-dir", where}, dir / "err.txt");
        EXPECT_EQ(e.status, 2);
        EXPECT_NE(e.err.find(where), std::string::npos) << e.err;
        EXPECT_NE(e.err.find("--data-dir"), std::string::npos) << e.err;
    }
}

// Texts built to break out of an SQL string or name another file.
const std::vector<std::string> kHostile = {
    "'; DROP TABLE settings; --", "\"); DELETE FROM saves; --", "Robert'); DROP TABLE players;--",
    "../../etc/passwd", std::string("nul\0byte", 8), "%s%n%x", "\xff\xfe not text",
};

TEST(OutsideInput, StoredTextsAreDataNotSql) {
    const fs::path p = fs::path(testing::TempDir()) / ("hostile-" + std::to_string(::getpid()) + ".db");
    tv::Log log;
    log.setEcho(false);
    {
        tv::Store s(log);
        ASSERT_TRUE(s.open(p.string()));
        for (std::size_t i = 0; i < kHostile.size(); ++i) {
            s.setString(kHostile[i], kHostile[i]);
            s.setString("Best" + std::to_string(i), kHostile[i]);
        }
        s.flush();
    }
    tv::Store again(log);
    ASSERT_TRUE(again.open(p.string()));
    EXPECT_TRUE(again.quarantined().empty());
    for (std::size_t i = 0; i < kHostile.size(); ++i) {
        // The store keeps texts up to their first nul, as SQLite's text does.
        const std::string upToNul = kHostile[i].substr(0, kHostile[i].find('\0'));
        EXPECT_EQ(again.getString("Best" + std::to_string(i)), upToNul);
    }
    fs::remove(p);
    fs::remove(p.string() + "-wal");
    fs::remove(p.string() + "-shm");
}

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
        EXPECT_EQ(c.leaderboard(text, 10).size(), 1u);
    }
    // Every earlier player is still there: nothing was dropped or deleted.
    LocalGameServices last(cloud.options("ana", "Ana"));
    EXPECT_EQ(last.leaderboard(kHostile.front(), 10).size(), 1u);
}

}  // namespace
}  // namespace tolvane
