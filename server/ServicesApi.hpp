#pragma once
#include <cstddef>
#include <string>

namespace httplib {
class Server;
}

namespace tolvane::server {

// What the game's services client asks for, over HTTP with JSON bodies. Every
// answer is JSON; a refused request gets {"error": "..."} with a status that says
// whether to try again (429, 503) or not (4xx). The server keeps nothing between
// requests but its database connections: any number of them can share one database.
class ServicesApi {
public:
    struct Config {
        std::string database;         // libpq connection string
        int requestsPerWindow = 120;  // per player, in each window
        int windowSeconds = 10;
        std::size_t maxBody = 4u << 20;  // a run's recording is most of a report
    };
    explicit ServicesApi(Config config) : config_(std::move(config)) {}
    void install(httplib::Server& http);

    static constexpr std::size_t kMaxName = 40;
    static constexpr std::size_t kMaxDescription = 200;
    static constexpr std::size_t kMaxSave = 4096;

private:
    Config config_;
};

}  // namespace tolvane::server
