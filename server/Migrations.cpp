#include "Migrations.hpp"

#include <pqxx/pqxx>

namespace tolvane::server {

namespace {

struct Step {
    int number;
    const char* sql;
};

// Never edit a step once it has shipped; add the next one.
constexpr Step kSteps[] = {
    {1,
     "CREATE TABLE players ("
     "  id BIGSERIAL PRIMARY KEY,"
     "  public_id TEXT NOT NULL UNIQUE,"
     "  name TEXT NOT NULL,"
     "  token_hash BYTEA NOT NULL UNIQUE,"  // SHA-256 of the token; the token itself is never kept
     "  created_at TIMESTAMPTZ NOT NULL DEFAULT now(),"
     "  window_start TIMESTAMPTZ NOT NULL DEFAULT now(),"  // the rate limit's current window
     "  window_requests INTEGER NOT NULL DEFAULT 0);"
     "CREATE TABLE scores ("
     "  board TEXT NOT NULL,"
     "  player BIGINT NOT NULL REFERENCES players (id),"
     "  score BIGINT NOT NULL,"
     "  at TIMESTAMPTZ NOT NULL DEFAULT now(),"
     "  PRIMARY KEY (board, player));"
     "CREATE INDEX scores_by_rank ON scores (board, score DESC, at);"
     "CREATE TABLE achievements ("
     "  player BIGINT NOT NULL REFERENCES players (id),"
     "  achievement TEXT NOT NULL,"
     "  at TIMESTAMPTZ NOT NULL DEFAULT now(),"
     "  PRIMARY KEY (player, achievement));"
     "CREATE TABLE saves ("
     "  player BIGINT NOT NULL REFERENCES players (id),"
     "  name TEXT NOT NULL,"
     "  version BIGINT NOT NULL,"
     "  data BYTEA NOT NULL,"
     "  description TEXT NOT NULL,"
     "  at TIMESTAMPTZ NOT NULL DEFAULT now(),"
     "  PRIMARY KEY (player, name, version));"},
    // How many players hold each score: a player's rank is one more than the players
    // above, summed over the distinct scores above theirs, which stays small however
    // many players there are.
    {2,
     "CREATE TABLE score_counts ("
     "  board TEXT NOT NULL,"
     "  score BIGINT NOT NULL,"
     "  players BIGINT NOT NULL,"
     "  PRIMARY KEY (board, score));"
     "INSERT INTO score_counts (board, score, players)"
     "  SELECT board, score, COUNT(*) FROM scores GROUP BY board, score;"},
    // A client resends a write it has no answer for; the write's own id makes the
    // second delivery a no-op.
    {3,
     "CREATE TABLE done_requests ("
     "  player BIGINT NOT NULL REFERENCES players (id),"
     "  request TEXT NOT NULL,"
     "  at TIMESTAMPTZ NOT NULL DEFAULT now(),"
     "  PRIMARY KEY (player, request));"},
    // Rate limits counted where every process sees them, so a player's limit is the
    // same however many processes answer. Unlogged: a count is worth no disk write
    // and losing the counts in a crash only forgives one window.
    {4,
     "CREATE UNLOGGED TABLE rate_counts ("
     "  key TEXT NOT NULL,"
     "  window_start BIGINT NOT NULL,"  // seconds since 1970, a multiple of the window
     "  requests INTEGER NOT NULL,"
     "  PRIMARY KEY (key, window_start));"},
    // A token per device, so that one can be rotated and all revoked ("sign out
    // everywhere"), and one-time codes that bring an account to another device.
    {5,
     "CREATE TABLE tokens ("
     "  hash BYTEA PRIMARY KEY,"  // SHA-256 of the token
     "  player BIGINT NOT NULL REFERENCES players (id),"
     "  created_at TIMESTAMPTZ NOT NULL DEFAULT now(),"
     "  replaces BYTEA,"  // the token rotated into this one: good until this one is first used
     "  revoked_at TIMESTAMPTZ);"
     "CREATE INDEX tokens_by_player ON tokens (player);"
     "INSERT INTO tokens (hash, player, created_at) SELECT token_hash, id, created_at FROM players;"
     "ALTER TABLE players ALTER COLUMN token_hash DROP NOT NULL;"
     "UPDATE players SET token_hash = NULL;"
     "CREATE TABLE link_codes ("
     "  hash BYTEA PRIMARY KEY,"  // SHA-256 of the code
     "  player BIGINT NOT NULL REFERENCES players (id),"
     "  expires_at TIMESTAMPTZ NOT NULL,"
     "  used_at TIMESTAMPTZ);"},
    // Runs the server starts: a scored run's seed, for one report by its player.
    // Banned players keep their rows, hidden. The score counts are counted again,
    // as two reports at once could leave them off by one before the player's row
    // was locked; from here on they count visible entries only.
    {6,
     "CREATE TABLE run_tickets ("
     "  id TEXT PRIMARY KEY,"
     "  player BIGINT NOT NULL REFERENCES players (id),"
     "  seed BIGINT NOT NULL,"
     "  issued_at TIMESTAMPTZ NOT NULL DEFAULT now(),"
     "  expires_at TIMESTAMPTZ NOT NULL,"
     "  used_at TIMESTAMPTZ,"
     // The report that claimed it: sent again (its answer lost, its server gone mid-check)
     // it is checked again, or answered alike once accepted.
     "  request TEXT,"
     "  accepted_at TIMESTAMPTZ);"
     "CREATE INDEX run_tickets_open ON run_tickets (player) WHERE used_at IS NULL;"
     "ALTER TABLE players ADD COLUMN banned_at TIMESTAMPTZ;"
     "CREATE TABLE admin_log ("
     "  id BIGSERIAL PRIMARY KEY,"
     "  at TIMESTAMPTZ NOT NULL DEFAULT now(),"
     "  operator TEXT NOT NULL,"
     "  action TEXT NOT NULL,"
     "  detail TEXT NOT NULL);"
     "DELETE FROM score_counts;"
     "INSERT INTO score_counts (board, score, players)"
     "  SELECT board, score, COUNT(*) FROM scores GROUP BY board, score;"},
    // The day's challenge: its tickets name their day's board, its seeds come from the
    // date and a secret kept here, made once from the system's strong random numbers.
    // The verified recording of each player's best on each board, to be watched.
    {7,
     "ALTER TABLE run_tickets ADD COLUMN challenge TEXT;"
     "CREATE TABLE daily_secret ("
     "  one BOOLEAN PRIMARY KEY DEFAULT TRUE CHECK (one),"
     "  secret TEXT NOT NULL);"
     "INSERT INTO daily_secret (secret)"
     "  VALUES (replace(gen_random_uuid()::TEXT, '-', '') || replace(gen_random_uuid()::TEXT, '-', ''));"
     "CREATE TABLE runs ("
     "  board TEXT NOT NULL,"
     "  player BIGINT NOT NULL REFERENCES players (id),"
     "  score BIGINT NOT NULL,"
     "  recording TEXT NOT NULL,"
     "  etag TEXT NOT NULL,"
     "  PRIMARY KEY (board, player));"},
    // A verified report's writes in one call, so that a report costs one round trip
    // to the database where it cost one for each of its statements. raise_score
    // raises an entry (2 raised, 1 kept as high already, 0 banned or no such player)
    // under the board's shared lock and the player's row lock, with the counts
    // changed in ascending score order (Leaderboard.hpp says why). accept_run marks
    // the ticket accepted, unlocks what the run earned and raises the player on each
    // board in turn, keeping the recording where it raised and pruning a board a
    // month old to the runs of its top rows; true when the player is banned.
    {8,
     "CREATE FUNCTION raise_score(a_locks INTEGER, a_board TEXT, a_player BIGINT, a_score BIGINT)"
     "  RETURNS INTEGER LANGUAGE plpgsql AS $$"
     "DECLARE v_banned BOOLEAN; v_old BIGINT;"
     "BEGIN"
     "  PERFORM pg_advisory_xact_lock_shared(a_locks, hashtext(a_board));"
     "  SELECT p.banned_at IS NOT NULL INTO v_banned FROM players p WHERE p.id = a_player FOR NO KEY UPDATE;"
     "  IF NOT FOUND OR v_banned THEN RETURN 0; END IF;"
     "  SELECT s.score INTO v_old FROM scores s WHERE s.board = a_board AND s.player = a_player;"
     "  IF FOUND AND v_old >= a_score THEN RETURN 1; END IF;"
     "  INSERT INTO scores AS s (board, player, score) VALUES (a_board, a_player, a_score)"
     "    ON CONFLICT (board, player) DO UPDATE SET score = EXCLUDED.score, at = now();"
     "  IF v_old IS NOT NULL THEN"
     "    INSERT INTO score_counts AS c (board, score, players) VALUES (a_board, v_old, -1)"
     "      ON CONFLICT (board, score) DO UPDATE SET players = c.players + EXCLUDED.players;"
     "  END IF;"
     "  INSERT INTO score_counts AS c (board, score, players) VALUES (a_board, a_score, 1)"
     "    ON CONFLICT (board, score) DO UPDATE SET players = c.players + EXCLUDED.players;"
     "  RETURN 2;"
     "END $$;"
     "CREATE FUNCTION accept_run(a_locks INTEGER, a_ticket TEXT, a_player BIGINT, a_score BIGINT,"
     "  a_earned TEXT[], a_boards TEXT[], a_pruned TEXT[], a_kept INTEGER, a_recording TEXT)"
     "  RETURNS BOOLEAN LANGUAGE plpgsql AS $$"
     "DECLARE v_banned BOOLEAN := FALSE; v_raised INTEGER; v_etag TEXT; v_old TEXT;"
     "BEGIN"
     "  UPDATE run_tickets SET accepted_at = now() WHERE id = a_ticket;"
     "  INSERT INTO achievements (player, achievement) SELECT a_player, e FROM unnest(a_earned) e"
     "    ON CONFLICT DO NOTHING;"
     "  v_etag := encode(sha256(convert_to(a_recording, 'UTF8')), 'hex');"
     "  FOR i IN 1 .. coalesce(array_length(a_boards, 1), 0) LOOP"
     "    v_raised := raise_score(a_locks, a_boards[i], a_player, a_score);"
     "    v_banned := v_banned OR v_raised = 0;"
     "    CONTINUE WHEN v_raised <> 2;"
     "    INSERT INTO runs AS r (board, player, score, recording, etag)"
     "      VALUES (a_boards[i], a_player, a_score, a_recording, v_etag) ON CONFLICT (board, player) DO UPDATE"
     "      SET score = EXCLUDED.score, recording = EXCLUDED.recording, etag = EXCLUDED.etag;"
     "    v_old := a_pruned[i];"
     "    CONTINUE WHEN v_old IS NULL;"
     "    DELETE FROM runs WHERE board = v_old AND player IN (SELECT s.player FROM scores s WHERE s.board = v_old"
     "      ORDER BY s.score DESC, s.at ASC OFFSET a_kept);"
     "  END LOOP;"
     "  RETURN v_banned;"
     "END $$;"},
    // A save's commit in one call, as a report's: one writer of a player's saves at a
    // time (so versions never collide), a write sent again done once, and the newest
    // version answered.
    {9,
     "CREATE FUNCTION commit_save(a_player BIGINT, a_name TEXT, a_request TEXT, a_data BYTEA, a_description TEXT)"
     "  RETURNS BIGINT LANGUAGE plpgsql AS $$"
     "DECLARE v_version BIGINT;"
     "BEGIN"
     "  PERFORM pg_advisory_xact_lock(a_player);"
     "  IF a_request <> '' THEN"
     "    INSERT INTO done_requests (player, request) VALUES (a_player, a_request) ON CONFLICT DO NOTHING;"
     "    IF NOT FOUND THEN"
     "      RETURN (SELECT COALESCE(MAX(s.version), 0) FROM saves s WHERE s.player = a_player AND s.name = a_name);"
     "    END IF;"
     "  END IF;"
     "  INSERT INTO saves (player, name, version, data, description)"
     "    SELECT a_player, a_name, COALESCE(MAX(s.version), 0) + 1, a_data, a_description FROM saves s"
     "    WHERE s.player = a_player AND s.name = a_name RETURNING version INTO v_version;"
     "  RETURN v_version;"
     "END $$;"},
    // Who sends a request, in a function a request's own statement can start from, so
    // that a request of one statement costs one round trip: the player, the retirement
    // of the token a rotated one replaced (at its first use), and the request's count
    // in its window, which stays though the request is refused later on; no count for
    // a revoked token or a banned player. A run's ticket issued in one call too.
    {10,
     "CREATE FUNCTION count_request(a_key TEXT, a_window INTEGER) RETURNS INTEGER LANGUAGE sql AS $$"
     "  INSERT INTO rate_counts AS c (key, window_start, requests)"
     "    VALUES (a_key, floor(extract(epoch FROM now()) / a_window)::BIGINT * a_window, 1)"
     "    ON CONFLICT (key, window_start) DO UPDATE SET requests = c.requests + 1 RETURNING requests $$;"
     "CREATE FUNCTION authenticate(a_token TEXT, a_window INTEGER)"
     "  RETURNS TABLE (player BIGINT, public_id TEXT, name TEXT, revoked BOOLEAN, banned BOOLEAN, requests INTEGER)"
     "  LANGUAGE plpgsql AS $$"
     "#variable_conflict use_column\n"
     "DECLARE v RECORD;"
     "BEGIN"
     "  SELECT p.id, p.public_id, p.name, t.revoked_at IS NOT NULL AS revoked, p.banned_at IS NOT NULL AS banned,"
     "    t.hash, t.replaces INTO v FROM tokens t JOIN players p ON p.id = t.player"
     "    WHERE t.hash = sha256(decode(a_token, 'hex'));"
     "  IF NOT FOUND THEN RETURN; END IF;"
     "  player := v.id; public_id := v.public_id; name := v.name; revoked := v.revoked; banned := v.banned;"
     "  IF NOT v.revoked AND NOT v.banned THEN"
     "    IF v.replaces IS NOT NULL THEN"
     "      DELETE FROM tokens WHERE hash = v.replaces;"
     "      UPDATE tokens SET replaces = NULL WHERE hash = v.hash;"
     "    END IF;"
     "    requests := count_request('player:' || v.id, a_window);"
     "  END IF;"
     "  RETURN NEXT;"
     "END $$;"
     // Tickets long past use (of no report's use any more) go, and the new one is
     // issued while the player holds fewer unused ones than a_most; false when not.
     "CREATE FUNCTION issue_ticket(a_id TEXT, a_player BIGINT, a_seed BIGINT, a_seconds INTEGER, a_challenge TEXT,"
     "  a_most INTEGER) RETURNS BOOLEAN LANGUAGE plpgsql AS $$"
     "BEGIN"
     "  DELETE FROM run_tickets WHERE player = a_player AND expires_at < now() - interval '7 days';"
     "  IF (SELECT COUNT(*) FROM run_tickets WHERE player = a_player AND used_at IS NULL AND expires_at > now())"
     "    >= a_most THEN RETURN FALSE; END IF;"
     "  INSERT INTO run_tickets (id, player, seed, expires_at, challenge)"
     "    VALUES (a_id, a_player, a_seed, now() + a_seconds * interval '1 second', a_challenge);"
     "  RETURN TRUE;"
     "END $$;"},
    // A report's ticket claimed in the statement that checks who sends it: the
    // ticket's seed, its age in seconds and its challenge's board, or NULL when it
    // cannot be claimed (the report then asks why, at the cost of a refusal alone).
    {11,
     "CREATE FUNCTION claim_ticket(a_id TEXT, a_player BIGINT, a_request TEXT) RETURNS TEXT LANGUAGE sql AS $$"
     "  UPDATE run_tickets SET used_at = now(), request = NULLIF(a_request, '') WHERE id = a_id AND player = a_player"
     "    AND accepted_at IS NULL AND ((used_at IS NULL AND expires_at >= now()) OR"
     "    (used_at IS NOT NULL AND a_request <> '' AND request = a_request))"
     "  RETURNING seed || ' ' || extract(epoch FROM now() - issued_at)::FLOAT8 || ' ' || COALESCE(challenge, '') $$;"},
    // The rank's one home: one more than the visible players above a score (the
    // counts hold the visible entries alone), read in the caller's snapshot, so a list
    // of ranks read in one statement agrees with itself. A player's visible entry, and
    // a verified report's writes followed by the reporter's entry on its first board,
    // in one call: a report costs two round trips, its ticket's claim and this.
    {12,
     "CREATE FUNCTION entry_rank(a_board TEXT, a_score BIGINT) RETURNS BIGINT LANGUAGE sql STABLE AS $$"
     "  SELECT 1 + COALESCE((SELECT SUM(c.players) FROM score_counts c WHERE c.board = a_board"
     "    AND c.score > a_score), 0)::BIGINT $$;"
     "CREATE FUNCTION player_entry(a_board TEXT, a_player BIGINT) RETURNS TABLE (score BIGINT, rank BIGINT)"
     "  LANGUAGE sql STABLE AS $$"
     "  SELECT s.score, entry_rank(s.board, s.score) FROM scores s JOIN players p ON p.id = s.player"
     "    WHERE s.board = a_board AND s.player = a_player AND p.banned_at IS NULL $$;"
     "CREATE FUNCTION report_run(a_locks INTEGER, a_ticket TEXT, a_player BIGINT, a_score BIGINT,"
     "  a_earned TEXT[], a_boards TEXT[], a_pruned TEXT[], a_kept INTEGER, a_recording TEXT)"
     "  RETURNS TABLE (banned BOOLEAN, score BIGINT, rank BIGINT) LANGUAGE plpgsql AS $$"
     "#variable_conflict use_column\n"
     "BEGIN"
     "  banned := accept_run(a_locks, a_ticket, a_player, a_score, a_earned, a_boards, a_pruned, a_kept,"
     "    a_recording);"
     // A statement of its own, after the writes: it sees them.
     "  IF NOT banned THEN SELECT e.score, e.rank INTO score, rank FROM player_entry(a_boards[1], a_player) e; END IF;"
     "  RETURN NEXT;"
     "END $$;"},
};

}  // namespace

int Migrations::apply(pqxx::connection& db) {
    pqxx::work w(db);
    w.exec("SELECT pg_advisory_xact_lock(7281001)");
    w.exec(
        "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
        "applied_at TIMESTAMPTZ NOT NULL DEFAULT now())");
    const int at = w.exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations")[0][0].as<int>();
    int reached = at;
    for (const Step& s : kSteps) {
        if (s.number <= at) continue;
        w.exec(s.sql);
        w.exec_params("INSERT INTO schema_migrations (version) VALUES ($1)", s.number);
        reached = s.number;
    }
    w.commit();
    return reached;
}

}  // namespace tolvane::server
