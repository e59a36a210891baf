#!/usr/bin/env python3
"""Loopback HTTP peers for the client's tests: a capture server and servers with one fault each.

    http_peers.py MODE [--v6] [--capture FILE] [--header TEXT] [--size N]

challenge: every request gets a 401 with "WWW-Authenticate: TEXT" (--header); --capture records the requests.
body: a body of N random bytes (--size) with its Content-Length; the body is first written to the --capture file.

Binds a free port on 127.0.0.1 (::1 with --v6), prints it on the first line of stdout and serves until it is
killed. Every connection is served on a thread of its own; a request is read up to its blank line and the body of
its Content-Length.
"""
import os
import socket
import sys
import threading
import time

OK = b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"

RESPONSES = {
    "capture": [OK],
    "continue": [b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody"],
    "extra": [b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA"],
    "longheader": [b"HTTP/1.1 200 OK\r\nX-Long: " + b"x" * 5000 + b"\r\nContent-Length: 2\r\n\r\nok"],
    "status599": [b"HTTP/1.1 599 Odd\r\nContent-Length: 2\r\n\r\nok"],
    # the body goes on after the length the device wrote in lower case, then the device pauses
    "lowercase": [b"HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nok", 0.1, b"more", 2.0, b"late"],
    "longchunkline": [b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + b"e" * 5000 + b"\r\nx\r\n0\r\n\r\n"],
    "ninedigit": [b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n123456789\r\n" + b"y" * 100],
    "nocontent": [b"HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nnever"],
    "silent": [],
}


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        piece = conn.recv(65536)
        if not piece:
            return None
        data += piece
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(rest) < length:
        piece = conn.recv(65536)
        if not piece:
            break
        rest += piece
    return head + b"\r\n\r\n" + rest


def serve(conn, mode, capture, lock, steps):
    with conn:
        while True:
            request = read_request(conn)
            if request is None:
                return
            if capture and mode != "body":
                with lock, open(capture, "ab") as f:
                    f.write(request)
            for step in steps:
                if isinstance(step, float):
                    time.sleep(step)
                else:
                    conn.sendall(step)
            if mode == "silent":
                time.sleep(60)
                return


def main():
    args = sys.argv[1:]
    mode = args[0]
    v6 = "--v6" in args
    capture = args[args.index("--capture") + 1] if "--capture" in args else None
    steps = RESPONSES.get(mode, [])
    if mode == "challenge":
        header = args[args.index("--header") + 1].encode("latin-1")
        steps = [b"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + header + b"\r\nContent-Length: 0\r\n\r\n"]
    elif mode == "body":
        body = os.urandom(int(args[args.index("--size") + 1]))
        with open(capture, "wb") as f:
            f.write(body)
        steps = [b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body), body]
    family = socket.AF_INET6 if v6 else socket.AF_INET
    listener = socket.socket(family, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("::1" if v6 else "127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    lock = threading.Lock()
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, mode, capture, lock, steps), daemon=True).start()


if __name__ == "__main__":
    main()
