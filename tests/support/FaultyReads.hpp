#pragma once
#include <string>

namespace testing_support {

// The system's read(2) and pread(2) for this test program, failing as a troubled disk would for one
// file at one moment: while one lives, the next count reads of a file whose path ends
// in name fail with err. Every other read goes straight to the system.
class FaultyReads {
public:
    FaultyReads(std::string name, int count, int err);
    ~FaultyReads();
    FaultyReads(const FaultyReads&) = delete;
    FaultyReads& operator=(const FaultyReads&) = delete;
    // Reads failed so far.
    static int failed();
};

}  // namespace testing_support
