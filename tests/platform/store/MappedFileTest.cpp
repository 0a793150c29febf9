#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "platform/store/MappedFile.hpp"

namespace fs = std::filesystem;

namespace {

// A file's bytes as they are on disk, and still after a move; nothing but an empty
// mapping, with the reason, for what is not a regular file with bytes in it.
TEST(MappedFile, MapsARegularFilesBytesAndNothingElse) {
    const fs::path dir = fs::temp_directory_path() / ("tolvane-mapped-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    const std::string bytes = std::string("face\0data", 9) + std::string(10000, 'g');
    std::ofstream(dir / "font.ttf", std::ios::binary) << bytes;
    std::ofstream(dir / "empty.ttf").close();
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    std::string error;
    tv::MappedFile file((dir / "font.ttf").string(), error);
    ASSERT_EQ(file.size(), bytes.size()) << error;
    tv::MappedFile moved = std::move(file);
    EXPECT_TRUE(file.empty());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(moved.data()), moved.size()), bytes);

    for (const char* name : {"missing.ttf", "empty.ttf", "folder", "fifo"}) {
        SCOPED_TRACE(name);
        std::string why;
        const tv::MappedFile none((dir / name).string(), why);
        EXPECT_TRUE(none.empty());
        EXPECT_EQ(none.data(), nullptr);
        EXPECT_NE(why.find(name), std::string::npos) << why;
    }
    fs::remove_all(dir);
}

}  // namespace
