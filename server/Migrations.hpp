#pragma once
#include <pqxx/connection>

namespace tolvane::server {

// The schema, as numbered steps. Each runs once, in order, inside one transaction
// that also records it, under a lock, so servers starting together apply it once.
class Migrations {
public:
    // Brings the database to the newest step; returns the step it is at.
    static int apply(pqxx::connection& db);
};

}  // namespace tolvane::server
