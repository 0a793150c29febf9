#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/ReplyQueue.hpp"

namespace tolvane {
namespace {

using Request = ReplyQueue::Request;
using Fault = ReplyQueue::Fault;

// What one request under a fault does: whether its work ran, and on which pumps
// (1 is the next) it was answered, with what.
TEST(ReplyQueue, EachFaultDoesWhatItSays) {
    struct Case {
        const char* name;
        bool faulty;
        Fault fault;
        // Extra pumps a late reply waits: 3 moves the answer from pump 1 to pump 4.
        int frames;
        bool worked;
        std::vector<std::pair<int, bool>> answers;
    };
    const Case cases[] = {
        {"no fault", false, Fault::Late, 0, true, {{1, true}}},
        {"fail", true, Fault::Fail, 0, false, {{1, false}}},
        {"late", true, Fault::Late, 3, true, {{4, true}}},
        {"twice", true, Fault::Twice, 0, true, {{1, true}, {1, true}}},
        {"never", true, Fault::Never, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyQueue q;
        if (c.faulty) q.inject(Request::Commit, c.fault, c.frames);
        // A fault for another kind of request touches nothing here.
        q.inject(Request::SignIn, Fault::Fail);
        // The reply captures pump by reference and so notes the pump it came on; an answer given
        // inside schedule would show as 0.
        int works = 0, pump = 0;
        std::vector<std::pair<int, bool>> answers;
        // This work succeeds whenever it runs, so an answer of false can come only from the fault.
        q.schedule(
            Request::Commit, [&] { return ++works > 0; }, [&](bool ok) { answers.emplace_back(pump, ok); });
        EXPECT_EQ(works, c.worked ? 1 : 0) << "the work runs when asked, before any pump";
        // Six pumps go past the latest expected answer, on pump 4, so a surplus reply would be
        // recorded too.
        for (pump = 1; pump <= 6; ++pump) q.pump();
        EXPECT_EQ(answers, c.answers);
        // Holds for the fault that never answers as well: its request must not stay behind in the
        // queue.
        EXPECT_EQ(q.size(), 0u);
    }
}

TEST(ReplyQueue, RepliesComeInOrderOrNewestFirstAndAskingAgainWaitsAPump) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "newest first" : "in order");
        ReplyQueue q;
        q.setReverseOrder(reverse);
        std::string heard;
        q.inject(Request::Read, Fault::Late, 1);
        q.schedule(
            Request::Read, [] { return true; }, [&](bool) { heard += 'r'; });
        q.post([&] { heard += 'a'; });
        q.schedule(
            Request::Open, [] { return true; },
            [&](bool) {
                heard += 'b';
                // Posted while the queue is being pumped, so it must wait for the next pump: the
                // first one gives "ab", not "abc".
                q.post([&] { heard += 'c'; });
            });
        q.pump();
        EXPECT_EQ(heard, reverse ? "ba" : "ab");
        q.pump();
        // The late read, asked first, falls due with the reply asked from a reply.
        EXPECT_EQ(heard, reverse ? "bacr" : "abrc");
    }
}

TEST(ReplyQueue, ClearedFaultsAnswerEveryRequestOnceInOrder) {
    ReplyQueue q;
    // Either setting left in place would show: this fault would leave the string empty, and the
    // reverse order would give "yx".
    q.inject(Request::Unlock, Fault::Never);
    q.setReverseOrder(true);
    q.clearFaults();
    std::string heard;
    for (char c : {'x', 'y'})
        q.schedule(
            Request::Unlock, [] { return true; }, [&heard, c](bool) { heard += c; });
    q.pump();
    EXPECT_EQ(heard, "xy");
}

// A request asked without an answer function is carried out and awaited all the same.
TEST(ReplyQueue, ARequestWithoutAnAnswerIsDoneAndAwaitedUntilItsPump) {
    ReplyQueue q;
    int works = 0;
    q.inject(Request::Unlock, Fault::Twice);
    q.schedule(Request::Unlock, [&] { return ++works > 0; }, {});
    q.schedule(Request::Unlock, [&] { return ++works > 0; }, {});
    EXPECT_EQ(works, 2);
    EXPECT_EQ(q.size(), 2u);
    q.pump();
    EXPECT_EQ(q.size(), 0u);
}

}  // namespace
}  // namespace tolvane
