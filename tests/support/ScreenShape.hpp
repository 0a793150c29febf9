#pragma once
#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// A phone's screen in pixels, as a test parameter named like "1080x2220".
struct ScreenShape {
    int width, height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
    friend void PrintTo(const ScreenShape& s, std::ostream* os) { *os << s.name(); }
};

inline std::string shapeName(const testing::TestParamInfo<ScreenShape>& info) { return info.param.name(); }

}  // namespace testing_support
