#!/usr/bin/env python3
"""Loopback HTTP peers for the client's tests: a capture server and servers with one fault each.

    http_peers.py MODE [--v6] [--capture FILE] [--header TEXT] [--size N] [--interval S] [--framing F]
                       [--tls CERT KEY]

challenge: every request gets a 401 with "WWW-Authenticate: TEXT" (--header); --capture records the requests.
body: a body of N random bytes (--size) with its Content-Length; the body is first written to the --capture file.
redirect: a 301 to the location TEXT (--header, "{port}" replaced by the server's port) for every path but /ok,
    which gets a 200.
trickleheader, tricklebody: the header, or the body of 3072 bytes after a whole header, one byte every S
    seconds (--interval, default 1.5).
closing: every connection answers one request with "Connection: close" and ends.
flood: a body of N bytes (--size) framed by its length, as one chunk, or until the server closes (--framing
    length, chunked, close), made as it is sent.
--tls: every connection speaks TLS with the certificate and key.

Binds a free port on 127.0.0.1 (::1 with --v6), prints it on the first line of stdout and serves until it is
killed. Every connection is served on a thread of its own; a request is read up to its blank line and the body of
its Content-Length.
"""
import os
import socket
import ssl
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
    # one answer a connection, which it announces and then ends
    "closing": [b"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok"],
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


def flood(conn, size, framing):
    block = b"x" * 65536
    if framing == "length":
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % size)
    elif framing == "chunked":
        conn.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n%x\r\n" % size)
    else:
        conn.sendall(b"HTTP/1.1 200 OK\r\n\r\n")
    left = size
    while left > 0:
        piece = block[:min(left, len(block))]
        conn.sendall(piece)
        left -= len(piece)
    if framing == "chunked":
        conn.sendall(b"\r\n0\r\n\r\n")


def serve(conn, mode, capture, lock, steps, options):
    try:
        serve_requests(conn, mode, capture, lock, steps, options)
    except (OSError, ssl.SSLError):
        pass  # the client stopped reading


def serve_requests(conn, mode, capture, lock, steps, options):
    if options.get("tls"):
        conn = options["tls"].wrap_socket(conn, server_side=True)
    with conn:
        while True:
            request = read_request(conn)
            if request is None:
                return
            if capture and mode != "body":
                with lock, open(capture, "ab") as f:
                    f.write(request)
            if mode == "flood":
                flood(conn, options["size"], options["framing"])
                if options["framing"] == "close":
                    return
                continue
            if mode == "redirect":
                path = request.split(b" ")[1] if b" " in request else b""
                if path == b"/ok":
                    conn.sendall(OK)
                else:
                    location = options["location"].replace(b"{port}", b"%d" % options["port"])
                    conn.sendall(b"HTTP/1.1 301 Moved\r\nLocation: " + location + b"\r\nContent-Length: 0\r\n\r\n")
                continue
            if mode in ("trickleheader", "tricklebody"):
                head = b"HTTP/1.1 200 OK\r\nContent-Length: 3072\r\n\r\n"
                if mode == "tricklebody":
                    conn.sendall(head)
                for b in (head if mode == "trickleheader" else b"") + b"b" * 3072:
                    time.sleep(options["interval"])
                    conn.sendall(bytes([b]))
                continue
            for step in steps:
                if isinstance(step, float):
                    time.sleep(step)
                else:
                    conn.sendall(step)
            if mode == "silent":
                time.sleep(60)
                return
            if mode == "closing":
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
    options = {
        "size": int(args[args.index("--size") + 1]) if "--size" in args else 0,
        "framing": args[args.index("--framing") + 1] if "--framing" in args else "length",
        "interval": float(args[args.index("--interval") + 1]) if "--interval" in args else 1.5,
        "location": os.fsencode(args[args.index("--header") + 1]) if "--header" in args else b"",
    }
    if "--tls" in args:
        at = args.index("--tls")
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args[at + 1], args[at + 2])
        options["tls"] = context
    family = socket.AF_INET6 if v6 else socket.AF_INET
    listener = socket.socket(family, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("::1" if v6 else "127.0.0.1", 0))
    listener.listen(16)
    options["port"] = listener.getsockname()[1]
    print(listener.getsockname()[1], flush=True)
    lock = threading.Lock()
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, mode, capture, lock, steps, options), daemon=True).start()


if __name__ == "__main__":
    main()
