/*
 * Turns one operator command line into a single database transaction. The arguments are sorted
 * into options and command words, the word count is checked, and only then is the database opened
 * and migrated. The command's change or export and its log row share that transaction, so a throw
 * anywhere before the commit leaves neither behind. Exit status is 0 when committed or when help
 * was asked for, 2 for a bad command line or no database, and 1 for an exception from the database
 * work.
 */
#include "Admin.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <pqxx/pqxx>
#include <string>
#include <vector>

#include "Leaderboard.hpp"
#include "Migrations.hpp"
#include "Tokens.hpp"

namespace tolvane::server {

namespace {

constexpr const char* kUsage =
    "usage: tolvane-server admin [--database CONNINFO] [--operator NAME] COMMAND\n"
    "  ban PLAYER              hide the player's entries and refuse their tokens\n"
    "  unban PLAYER            show them again and take their tokens\n"
    "  sign-out-everywhere PLAYER\n"
    "                          every token of the player stops working, on every device\n"
    "  delete-score BOARD PLAYER\n"
    "                          remove the player's entry from the board\n"
    "  reset-board BOARD       remove every entry of the board\n"
    "  export BOARD            the board's visible entries as CSV on the standard output\n"
    "PLAYER is the public id the leaderboard shows (p...). The database defaults to\n"
    "$TOLVANE_DATABASE and the operator to the system user; each command is logged in\n"
    "the database's admin_log with both.\n";

// A uid with no passwd entry, as can happen in a container, gives "uid 1000" or the like, so the
// log row still names an operator.
std::string systemUser() {
    if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_name;
    return "uid " + std::to_string(::getuid());
}

// An unknown id throws instead of returning a marker value, which ends the command before its log
// row is written.
std::int64_t playerId(pqxx::work& w, const std::string& publicId) {
    const pqxx::result r = w.exec_params("SELECT id FROM players WHERE public_id = $1", publicId);
    if (r.empty()) throw std::runtime_error("there is no player " + publicId);
    return r[0][0].as<std::int64_t>();
}

void log(pqxx::work& w, const std::string& op, const std::string& action, const std::string& detail) {
    w.exec_params("INSERT INTO admin_log (operator, action, detail) VALUES ($1, $2, $3)", op, action, detail);
}

}  // namespace

int Admin::run(int argc, char** argv) {
    // The variable is tested first because building a std::string from a null pointer is
    // undefined; unset and empty both end as "no database" below.
    std::string database = std::getenv("TOLVANE_DATABASE") ? std::getenv("TOLVANE_DATABASE") : "";
    std::string op = systemUser();
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        // An option in last place has no value to take and falls through to the words. "ban p1
        // --database" thus counts three words where two are wanted, and is refused.
        if ((a == "--database" || a == "--operator") && i + 1 < argc)
            (a == "--database" ? database : op) = argv[++i];
        else if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else
            words.push_back(a);
    }
    // The count includes the command itself: "delete-score BOARD PLAYER" is 3, "ban PLAYER" is 2.
    // An unknown or absent command gives 0, which the check below refuses, so the last else of the
    // dispatch can only be export.
    const std::size_t wants = words.empty()                ? 0
                              : words[0] == "delete-score" ? 3
                              : words[0] == "ban" || words[0] == "unban" || words[0] == "export" ||
                                      words[0] == "reset-board" || words[0] == "sign-out-everywhere"
                                  ? 2
                                  : 0;
    if (wants == 0 || words.size() != wants || database.empty()) {
        std::fputs(database.empty() ? "tolvane-server admin: no database; give --database or set TOLVANE_DATABASE\n"
                                    : "tolvane-server admin: not a command\n",
                   stderr);
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        pqxx::connection db(database);
        // This must finish before the transaction below opens, since a pqxx connection carries one
        // transaction at a time.
        Migrations::apply(db);
        pqxx::work w(db);
        const std::string& cmd = words[0];
        std::string said;
        if (cmd == "ban" || cmd == "unban") {
            // False means the player was already in the wanted state; the command still succeeds
            // and is logged.
            const bool changed = cmd == "ban" ? Leaderboard::ban(w, playerId(w, words[1]))
                                              : Leaderboard::unban(w, playerId(w, words[1]));
            said = words[1] + (changed ? (cmd == "ban" ? " banned" : " unbanned")
                                       : (cmd == "ban" ? " was banned already" : " was not banned"));
            log(w, op, cmd, words[1]);
        } else if (cmd == "sign-out-everywhere") {
            said =
                std::to_string(Tokens::revokeAll(w, playerId(w, words[1]))) + " token(s) of " + words[1] + " revoked";
            log(w, op, cmd, words[1]);
        } else if (cmd == "delete-score") {
            const bool removed = Leaderboard::remove(w, words[1], playerId(w, words[2]));
            said = removed ? "the entry of " + words[2] + " on " + words[1] + " deleted"
                           : words[2] + " has no entry on " + words[1];
            log(w, op, cmd, words[1] + " " + words[2]);
        } else if (cmd == "reset-board") {
            said = std::to_string(Leaderboard::reset(w, words[1])) + " entries of " + words[1] + " deleted";
            log(w, op, cmd, words[1]);
        } else {
            Leaderboard::exportCsv(w, words[1], std::cout);
            said = words[1] + " exported";
            log(w, op, cmd, words[1]);
        }
        w.commit();
        // Status goes to stderr, so an export redirected from standard output holds no status
        // line.
        std::fprintf(stderr, "tolvane-server admin: %s (by %s, logged)\n", said.c_str(), op.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvane-server admin: %s\n", e.what());
        return 1;
    }
}

}  // namespace tolvane::server
