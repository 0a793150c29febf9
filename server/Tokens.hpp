#pragma once
#include <cstdint>
#include <pqxx/pqxx>

namespace tolvane::server {

// What the players' tokens are, beyond the request that checks one.
class Tokens {
public:
    // Sign out everywhere: every token of the player stops working (they are kept,
    // marked, so a device that shows one is told it was signed out), and the link
    // codes not yet used with them go. How many tokens were still good.
    static std::int64_t revokeAll(pqxx::transaction_base& w, std::int64_t player);
};

}  // namespace tolvane::server
