"""Probes of the services' front door and of one process behind it, run by
scripts/front-door-test.sh against what it started. Loopback only; every loop is
bounded in count and time."""
import argparse
import json
import socket
import ssl
import sys
import threading
import time

failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def host_port(address):
    host, port = address.rsplit(":", 1)
    return host, int(port)


class Door:
    def __init__(self, url, ca):
        self.host, self.port = host_port(url[len("https://"):])
        self.context = ssl.create_default_context(cafile=ca)

    def connect(self, timeout=10):
        raw = socket.create_connection((self.host, self.port), timeout)
        return self.context.wrap_socket(raw, server_hostname=self.host)


def read_answer(sock, deadline=10.0, data=b""):
    """The status and body of one HTTP/1.1 answer with a Content-Length."""
    sock.settimeout(deadline)
    while b"\r\n\r\n" not in data:
        piece = sock.recv(65536)
        if not piece:
            break
        data += piece
    head, _, body = data.partition(b"\r\n\r\n")
    if not head:
        return 0, b""
    status = int(head.split(b" ", 2)[1])
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(body) < length:
        piece = sock.recv(65536)
        if not piece:
            break
        body += piece
    return status, body


def request(connect, method, path, body=None, headers=None, timeout=10):
    sock = connect()
    try:
        text = f"{method} {path} HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n"
        for name, value in (headers or {}).items():
            text += f"{name}: {value}\r\n"
        payload = b"" if body is None else json.dumps(body).encode()
        if body is not None:
            text += f"Content-Type: application/json\r\nContent-Length: {len(payload)}\r\n"
        sock.sendall(text.encode() + b"\r\n" + payload)
        status, answer = read_answer(sock, timeout)
        try:
            return status, json.loads(answer or b"null")
        except ValueError:
            return status, None
    finally:
        sock.close()


def plain(address):
    host, port = host_port(address)
    return lambda: socket.create_connection((host, port), 10)


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def chunked_flood(connect, total=400 << 20, piece=64 << 10):
    """Sends a chunked POST of up to total bytes, stopping as soon as an answer comes.
    Returns the status (0: none) and how many bytes went out."""
    sock = connect()
    sent = 0
    try:
        sock.sendall(b"POST /v1/session HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                     b"Transfer-Encoding: chunked\r\n\r\n")
        chunk = f"{piece:x}\r\n".encode() + b"x" * piece + b"\r\n"
        started = time.monotonic()
        early = b""
        while sent < total and time.monotonic() - started < 60:
            # Has an answer come? (A TLS socket can be readable with no answer in it.)
            sock.setblocking(False)
            try:
                early = sock.recv(65536)
            except (BlockingIOError, ssl.SSLWantReadError):
                pass
            except OSError:
                break
            sock.setblocking(True)
            if early:
                break
            try:
                sock.sendall(chunk)
            except (BrokenPipeError, ConnectionResetError):
                break
            sent += piece
        try:
            sock.setblocking(True)
            status, _ = read_answer(sock, 10, early)
        except (ConnectionResetError, ssl.SSLError, OSError):
            status = 0
        return status, sent
    finally:
        sock.close()


def probe_tls(door, url):
    status, body = request(door.connect, "GET", "/v1/health")
    check(status == 200 and body == {"ok": True}, "the door answers through TLS with the test certificate")
    trusting = ssl.create_default_context()
    try:
        trusting.wrap_socket(socket.create_connection((door.host, door.port), 5), server_hostname=door.host).close()
        check(False, "a client not told of the test certificate refuses it")
    except ssl.SSLCertVerificationError:
        check(True, "a client not told of the test certificate refuses it")
    h2 = door.context
    h2.set_alpn_protocols(["h2", "http/1.1"])
    sock = door.connect()
    check(sock.selected_alpn_protocol() == "h2", "the door speaks HTTP/2 to a client that offers it")
    sock.close()
    h2.set_alpn_protocols(["http/1.1"])


def probe_chunked(door, direct, pid):
    status, sent = chunked_flood(door.connect)
    check(status == 413 and sent < (64 << 20),
          f"a 400 MiB chunked body is refused with 413 at the door (answer {status} after {sent >> 20} MiB)")
    before = resident_kib(pid)
    status, sent = chunked_flood(plain(direct))
    time.sleep(0.2)
    grown = resident_kib(pid) - before
    check(status == 413 and sent < (64 << 20),
          f"a 400 MiB chunked body is refused with 413 by a process (answer {status} after {sent >> 20} MiB)")
    check(grown < 10 * 1024, f"the process's memory grew {grown} KiB for it (under 10 MiB)")


def timed(connect, method, path, token=None):
    headers = {"Authorization": "Bearer " + token} if token else None
    started = time.monotonic()
    status, _ = request(connect, method, path, headers=headers)
    return status, time.monotonic() - started


def probe_slow_clients(door, direct):
    status, body = request(door.connect, "POST", "/v1/players", {"name": "Honest"})
    token = (body or {}).get("token", "")
    check(status == 201, "an honest player signs up through the door")
    me = "/v1/leaderboards/leaderboard_best_score/me"
    normal = max(timed(door.connect, "GET", me, token)[1] for _ in range(10))

    # Slow clients: each sends the start of a request and then a header line a second,
    # never finishing, for as long as the honest requests below take.
    stop = threading.Event()
    slow = []
    for _ in range(200):
        sock = door.connect()
        sock.sendall(b"POST /v1/session HTTP/1.1\r\nHost: localhost\r\n")
        slow.append(sock)

    def trickle():
        while not stop.wait(1.0):
            for s in slow:
                try:
                    s.sendall(b"X-Slow: 1\r\n")
                except OSError:
                    pass

    threading.Thread(target=trickle, daemon=True).start()
    results = [timed(door.connect, "GET", me, token) for _ in range(30)]
    stop.set()
    for s in slow:
        s.close()
    answered = sum(1 for status, _ in results if status == 200)
    slowest = max(seconds for _, seconds in results)
    check(answered == len(results), f"with 200 slow clients at the door, {answered} of {len(results)} honest "
                                    f"requests were answered")
    check(slowest < max(1.0, 10 * normal),
          f"the slowest of them took {slowest * 1000:.0f} ms (alone: {normal * 1000:.0f} ms)")

    # At a process reached directly, as many silent clients as it has threads are cut
    # off by its timeouts (idle 5 s, then read 2 s, here), and an honest request is
    # answered after them.
    silent = []
    for _ in range(16):
        sock = plain(direct)()
        sock.sendall(b"GET /v1/health HTTP/1.1\r\nHost: localhost\r\n")
        silent.append(sock)
    started = time.monotonic()
    status, seconds = timed(plain(direct), "GET", "/v1/health")
    check(status == 200 and seconds < 9,
          f"behind 16 silent clients a process answered in {seconds:.1f} s (its timeouts add up to 7 s)")
    closed = 0
    for sock in silent:
        sock.settimeout(max(0.1, 9 - (time.monotonic() - started)))
        try:
            closed += sock.recv(4096) is not None
        except OSError:
            closed += 1
        sock.close()
    check(closed == len(silent), f"{closed} of {len(silent)} silent clients were cut off")


def probe_forwarded(trusting, untrusting):
    def sign_ups(address, forwarded):
        return [request(plain(address), "POST", "/v1/players", {"name": "Signup"},
                        headers={"X-Forwarded-For": f})[0] for f in forwarded]

    spread = sign_ups(trusting, [f"198.51.100.{i}" for i in range(1, 6)])
    check(spread == [201] * 5, f"behind a trusted proxy, sign-ups from five addresses are not pooled: {spread}")
    same = sign_ups(trusting, ["198.51.100.77"] * 4)
    check(same == [201, 201, 201, 429], f"one forwarded address is limited to 3 a minute: {same}")
    forged = sign_ups(untrusting, [f"203.0.113.{i}" for i in range(1, 6)])
    check(429 in forged, f"forged headers from an address that is no trusted proxy are ignored: {forged}")


def probe_limits(door, trusting):
    status, body = request(door.connect, "POST", "/v1/players", {"name": "Eager"})
    token = (body or {}).get("token", "")
    me = "/v1/leaderboards/leaderboard_best_score/me"
    # 120 requests in 10 s for a player, however many processes share them: within 250
    # quick requests one window holds more than 120.
    answers = []
    for _ in range(250):
        answers.append(timed(door.connect, "GET", me, token)[0])
        if answers[-1] != 200:
            break
    check(status == 201 and answers[-1] == 429 and len(answers) <= 241,
          f"a player's limit holds across four processes: the first refusal was request {len(answers)}, "
          f"answered {answers[-1]}")
    # Wrong tokens: refused, and after 30 a minute from one address refused unread.
    wrong = [request(plain(trusting), "GET", me, headers={"Authorization": "Bearer " + "ab" * 32,
                                                          "X-Forwarded-For": "198.51.100.200"})[0]
             for _ in range(32)]
    check(wrong == [401] * 30 + [429] * 2, f"wrong tokens from one address are limited: {wrong[-4:]}")


def probe_tokens(door, upstreams):
    def auth(token):
        return {"Authorization": "Bearer " + token}

    me = "/v1/leaderboards/leaderboard_best_score/me"
    _, body = request(door.connect, "POST", "/v1/players", {"name": "Mover"})
    first = (body or {}).get("token", "")
    # Rotation: the old token works until the new one is first used, then no more.
    status, body = request(door.connect, "POST", "/v1/tokens", {}, headers=auth(first))
    second = (body or {}).get("token", "")
    check(status == 200 and len(second) == 64 and second != first, "a token is rotated")
    before = request(door.connect, "GET", me, headers=auth(first))[0]
    used = request(door.connect, "GET", me, headers=auth(second))[0]
    after = request(door.connect, "GET", me, headers=auth(first))[0]
    check((before, used, after) == (200, 200, 401),
          f"the old token works until the new one is used, then not: {(before, used, after)}")

    # A link code brings the account to another device, once.
    status, body = request(door.connect, "POST", "/v1/link-codes", {}, headers=auth(second))
    code = (body or {}).get("code", "")
    check(status == 201 and len(code) == 10, f"a link code is made: {code}")
    typed = code[:5].lower() + "-" + code[5:]
    status, body = request(plain(upstreams[1]), "POST", "/v1/link", {"code": typed})
    third = (body or {}).get("token", "")
    check(status == 200 and len(third) == 64, "another process takes the code as typed by a person")
    again = request(plain(upstreams[2]), "POST", "/v1/link", {"code": code})[0]
    check(again == 404, f"the code is refused on its second use: {again}")
    both = [request(door.connect, "GET", me, headers=auth(t))[0] for t in (second, third)]
    check(both == [200, 200], f"both devices are signed in: {both}")

    # Sign out everywhere: both devices' tokens are refused by every process.
    status, body = request(door.connect, "POST", "/v1/tokens/revoke", {}, headers=auth(third))
    check(status == 200 and (body or {}).get("revoked") == 2, f"sign out everywhere revokes both: {body}")
    refused = [request(plain(u), "GET", me, headers=auth(t)) for u in upstreams for t in (second, third)]
    check(all(s == 401 and (b or {}).get("code") == "signed-out" for s, b in refused),
          f"the revoked tokens are refused on every process: {[s for s, _ in refused]}")


def main():
    parser = argparse.ArgumentParser()
    for name in ("url", "ca", "upstreams", "direct-pid", "trusting", "untrusting"):
        parser.add_argument("--" + name, required=True)
    a = parser.parse_args()
    door = Door(a.url, a.ca)
    upstreams = a.upstreams.split()
    probe_tls(door, a.url)
    probe_chunked(door, upstreams[0], int(a.direct_pid))
    probe_slow_clients(door, upstreams[0])
    probe_forwarded(a.trusting, a.untrusting)
    probe_limits(door, a.trusting)
    probe_tokens(door, upstreams)
    if failures:
        print(f"{len(failures)} probe(s) failed", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
