// The program's end: every setting not yet written gets one more attempt, and what
// could not be kept is said in words.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/Catalog.hpp"
#include "platform/store/Store.hpp"
#include "services/CloudFile.hpp"
#include "services/PlayServicesManager.hpp"
#include "start/Session.hpp"
#include "support/FaultyDisk.hpp"
#include "support/Harness.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::FaultyDisk;

// Counts log lines, not occurrences: a line holding the text twice adds one. It sees just what
// recent() still holds.
int told(const tv::Log& log, const std::string& part) {
    int n = 0;
    for (const std::string& line : log.recent()) n += line.find(part) != std::string::npos;
    return n;
}

// Each case stores 46 on a working disk, brings on the trouble, sets 74 and ends the game. The
// file is then read back without the trouble: 74 if the last attempt got through, 46 if it didn't.
TEST(EndCleanly, EveryUnwrittenSettingIsTriedOnceMoreAndWhatIsLostIsSaid) {
    const fs::path dir = fs::path(testing::TempDir()) / ("end-cleanly-" + std::to_string(::getpid()));
    struct Case {
        const char* what;
        std::function<void(FaultyDisk&)> trouble, atTheEnd;
        bool kept;
        bool fromTheStart = false;  // the file could not be opened even at the start
    } cases[] = {
        {"opens that fail, and work by the end", [](FaultyDisk& d) { d.failOpens(1000); },
         [](FaultyDisk& d) { d.failOpens(0); }, true, true},
        {"a disk that fills, and has room by the end", [](FaultyDisk& d) { d.set(FaultyDisk::Fault::Full); },
         [](FaultyDisk& d) { d.set(FaultyDisk::Fault::None); }, true},
        {"a disk still full at the end", [](FaultyDisk& d) { d.set(FaultyDisk::Fault::Full); }, [](FaultyDisk&) {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string file = (dir / "settings.db").string();
        {
            // The harness outlives the disk declared inside it, so its store is still there when
            // the faults end. That is why the store is moved to memory before the inner scope
            // closes.
            testing_support::Harness h;
            {
                FaultyDisk disk;
                {
                    // This store has a scope of its own, so it is gone before the engine opens the
                    // same file.
                    tv::Store before(h.engine.log());
                    ASSERT_TRUE(before.open(file));
                    before.setString(tolvane::keys::Best, "46");
                }
                // With the trouble already here, the engine's store can't open the file at all.
                // The other cases open it normally and meet the trouble after a frame.
                if (c.fromTheStart) c.trouble(disk);
                h.engine.store().open(file);
                h.frames(1);
                if (!c.fromTheStart) c.trouble(disk);
                h.engine.store().setString(tolvane::keys::Best, "74");
                h.engine.store().save();
                h.frames(3);  // a file in trouble is tried again only every so many frames
                // Shows that the trouble really held: had the save or a frame written the 74, the
                // end would have nothing left to try.
                ASSERT_TRUE(h.engine.store().dirty());
                c.atTheEnd(disk);
                tolvane::start::endCleanly(h.engine, 0.1);
                // A kept setting leaves nothing unwritten and no message. A lost one stays
                // unwritten and is reported exactly once.
                EXPECT_EQ(h.engine.store().dirty(), !c.kept);
                EXPECT_EQ(told(h.engine.log(), "Not kept on this device"), c.kept ? 0 : 1);
                if (!c.kept) {
                    EXPECT_EQ(told(h.engine.log(), "Lost: Best 74"), 1) << "says what it could not keep";
                }
                h.engine.store().openInMemory();  // no more writes once the faults are gone
            }
        }
        // A new store reads the file itself. The engine's own store would have answered 74 from
        // memory even when the disk still held 46.
        tv::Log log;
        log.setEcho(false);
        tv::Store s(log);
        s.open(file);
        EXPECT_EQ(s.getString(tolvane::keys::Best), c.kept ? "74" : "46");
    }
    fs::remove_all(dir);
}

// The end waits for the services' answers to the requests it makes (the cloud's
// reading and write-back of the device's best), within its bound, and says so when it
// gives up.
TEST(EndCleanly, TheServicesAnswersAreAwaitedWithinTheBound) {
    struct Case {
        const char* what;
        int latePumps;
        double bound;
        bool written;
    } cases[] = {
        {"answers a few pumps late", 30, 2.0, true},
        {"answers that would come long after", 100000, 0.2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the harness, so it is destroyed after the engine whose services are
        // attached to it.
        testing_support::CloudFile cloud;
        testing_support::Harness h;
        tolvane::LocalGameServices& client = cloud.attach(h.engine);
        auto& m = h.engine.world().create(tolvane::names::PlayServicesManager).add<tolvane::PlayServicesManager>();
        h.frames(1);
        m.SignIn();
        h.frames(10);
        ASSERT_TRUE(m.IsAuthenticated());
        // The best is set after signing in, so the cloud has yet to receive it when the end comes.
        h.engine.store().setString(tolvane::keys::Best, "46");
        h.engine.store().setString(tolvane::keys::BestTime, "01:02:03");
        h.frames(1);
        // Holds back the answer to an open request by this many pumps. 30 pumps fit within the
        // bound of 2.0, so the record is written; 100000 don't fit within 0.2, so the end gives
        // up.
        client.inject(tolvane::LocalGameServices::Request::Open, tolvane::LocalGameServices::Fault::Late, c.latePumps);
        tolvane::start::endCleanly(h.engine, c.bound);
        const std::vector<std::uint8_t> record = client.latestSave("Best");
        // The record is the score and the time joined by a bar, here "46|01:02:03". With nothing
        // committed the bytes are empty, and so is the text.
        EXPECT_EQ(std::string(record.begin(), record.end()), c.written ? "46|01:02:03" : "");
        EXPECT_EQ(told(h.engine.log(), "The game ended before the game services answered"), c.written ? 0 : 1);
    }
}

}  // namespace
