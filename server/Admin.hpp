#pragma once

namespace tolvane::server {

// `tolvane-server admin ...`: the operator's commands on the services' database (ban
// and unban a player, delete one score, reset a board, export a board as CSV). Each
// keeps every rank right, as the server's own changes do, and is logged in the
// database with who and when.
class Admin {
public:
    // argv holds the words after "admin". The process's exit status.
    static int run(int argc, char** argv);
};

}  // namespace tolvane::server
