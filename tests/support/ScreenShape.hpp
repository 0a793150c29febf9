#pragma once
#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// A phone's screen in pixels, as a test parameter named like "1080x2220".
struct ScreenShape {
    int width, height;
};

inline std::string shapeName(const testing::TestParamInfo<ScreenShape>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

}  // namespace testing_support
