// Stands in for a program asked the GL question, as a driver may behave:
//   fake_gl_probe answer TEXT | chatter | env NAME | hang | quiet-hang | crash | fail | cut | silent
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    const char* arg = argc > 2 ? argv[2] : "";
    auto is = [&](const char* m) { return std::strcmp(mode, m) == 0; };
    if (is("answer")) std::printf("gl-renderer:%s\n", arg);
    if (is("chatter")) {
        std::fprintf(stderr, "MESA-LOADER: failed to open swrast\nglx: failed to create drisw screen\n");
        std::printf("gl-renderer:llvmpipe (LLVM 15.0.6, 256 bits)\n");
    }
    if (is("env")) std::printf("gl-renderer:%s\n", std::getenv(arg) ? std::getenv(arg) : "");
    if (is("hang") || is("quiet-hang")) {
        if (is("quiet-hang")) {
            std::fclose(stdout);
            std::fclose(stderr);
        }
        for (;;) pause();
    }
    if (is("crash")) {
        std::printf("gl-renderer:AMD Radeon RX 6600\n");
        std::fflush(stdout);
        const rlimit noCore{0, 0};  // a crash, with no core file left behind
        setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGSEGV, SIG_DFL);  // a sanitizer's handler would make it an exit
        std::raise(SIGSEGV);
    }
    if (is("fail")) {
        std::fprintf(stderr, "cannot start SDL video: No available video device\n");
        return 1;
    }
    if (is("cut")) std::printf("gl-renderer:llvmpipe");
    return 0;
}
