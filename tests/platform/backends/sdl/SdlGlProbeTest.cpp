#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/backends/sdl/RendererChoice.hpp"
#include "platform/backends/sdl/SdlGlProbe.hpp"

namespace {

using namespace std::chrono_literals;

TEST(SdlGlProbe, TheAnswerIsAWholeLineOfTextAmongWhateverTheDriverPrints) {
    struct Case {
        const char* what;
        std::string output;
        const char* gl;  // nullptr: no answer
    };
    const Case cases[] = {
        {"the answer alone", "gl-renderer:llvmpipe (LLVM 15.0.6, 256 bits)\n", "llvmpipe (LLVM 15.0.6, 256 bits)"},
        {"after the driver's warnings", "MESA: error: ZINK: failed to choose pdev\ngl-renderer:softpipe\n", "softpipe"},
        {"no GL context", "gl-renderer:\n", ""},
        {"nothing", "", nullptr},
        {"cut short", "gl-renderer:NVIDIA GeForce", nullptr},
        {"only within a line", "note: gl-renderer:llvmpipe\n", nullptr},
        {"a control character", "gl-renderer:llvm\x1b[2Jpipe\n", nullptr},
        {"far too long", "gl-renderer:" + std::string(300, 'x') + "\n", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tv::glAnswerIn(c.output).value_or("(none)"), c.gl ? c.gl : "(none)") << c.what;
    }
}

// The process asked is a stand-in that answers, chatters, hangs, crashes or fails; the
// game always gets a result within the limit, and no process of it is left behind.
TEST(SdlGlProbe, AHungCrashedOrFailingProcessGivesNoAnswerAndIsReaped) {
    ::setenv("TOLVANE_GL_PROBE_TEST", "virgl (Intel(R) Iris(R) Xe Graphics)", 1);
    struct Case {
        std::vector<std::string> args;
        const char* gl;       // nullptr: no answer
        const char* trouble;  // a piece of the reason, when there is no answer
    };
    const Case cases[] = {
        {{"answer", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"}, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", ""},
        {{"chatter"}, "llvmpipe (LLVM 15.0.6, 256 bits)", ""},
        {{"answer", ""}, "", ""},
        // The environment goes through as it is, so the driver asked is this process's.
        {{"env", "TOLVANE_GL_PROBE_TEST"}, "virgl (Intel(R) Iris(R) Xe Graphics)", ""},
        {{"hang"}, nullptr, "did not answer within 300 ms"},
        {{"quiet-hang"}, nullptr, "did not answer within 300 ms"},
        {{"crash"}, nullptr, "crashed (signal 11"},
        {{"fail"}, nullptr, "exit status 1) (it said \"cannot start SDL video: No available video device\")"},
        {{"cut"}, nullptr, "gave no answer"},
        {{"silent"}, nullptr, "gave no answer"},
    };
    for (const Case& c : cases) {
        // The macro has to be a string literal, as the missing-program case below joins "-missing"
        // to it at compile time.
        std::vector<std::string> command{TOLVANE_FAKE_GL_PROBE};
        command.insert(command.end(), c.args.begin(), c.args.end());
        const auto t0 = std::chrono::steady_clock::now();
        const tv::SdlGlProbe::Result r = tv::SdlGlProbe::ask(command, 300ms);
        const auto took = std::chrono::steady_clock::now() - t0;
        const std::string what = c.args[0];
        EXPECT_EQ(r.gl.value_or("(none)"), c.gl ? c.gl : "(none)") << what << ": " << r.trouble;
        // An empty piece is found at position 0 of any string, so rows that expect an answer put
        // no demand on the reason here.
        EXPECT_NE(r.trouble.find(c.trouble), std::string::npos) << what << ": " << r.trouble;
        // The bound is looser than the 300 ms limit to leave room for starting, ending and reaping
        // the process on a busy machine.
        EXPECT_LT(took, 2s) << what;
        EXPECT_GT(r.peakKb, 0) << what;
        // With WNOHANG, 0 would mean a child still running and a positive pid one that had ended
        // unreaped; -1 with ECHILD means this process has no children, so the test must start none
        // of its own.
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << what << ": a process was left behind";
        EXPECT_EQ(errno, ECHILD) << what;
    }
    const tv::SdlGlProbe::Result missing = tv::SdlGlProbe::ask({TOLVANE_FAKE_GL_PROBE "-missing"}, 300ms);
    EXPECT_FALSE(missing.gl);
    EXPECT_NE(missing.trouble.find("cannot start"), std::string::npos) << missing.trouble;
}

}  // namespace
