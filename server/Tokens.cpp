/*
 * Revokes a player's tokens and link codes inside the caller's transaction, so both take effect
 * only if it commits.
 */
#include "Tokens.hpp"

namespace tolvane::server {

std::int64_t Tokens::revokeAll(pqxx::transaction_base& w, std::int64_t player) {
    // Tokens already revoked keep their first time and are not counted.
    const auto n =
        w.exec_params("UPDATE tokens SET revoked_at = now() WHERE player = $1 AND revoked_at IS NULL", player)
            .affected_rows();
    w.exec_params("DELETE FROM link_codes WHERE player = $1", player);
    return static_cast<std::int64_t>(n);
}

}  // namespace tolvane::server
