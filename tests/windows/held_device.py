#!/usr/bin/env python3
"""A device that signs in at once and then never answers the node-information request.

The fake device's --delay holds every reply, the sign-in's too, and the client gives the
sign-in only 2 s: a lookup against it ends by itself within seconds. This one keeps the lookup
waiting until the client gives up (10 s) or goes away, so a window closed meanwhile shows
whether the program waits for its device.

Usage: held_device.py ADDRESS PORT LOG   (stops by itself after 120 s)
"""
import socket
import sys
import threading
import time

LIFETIME_S = 120


def log(out, line):
    out.write(f"{time.monotonic():.3f} {line}\n")
    out.flush()


def read_request(conn, pending):
    while b"\r\n\r\n" not in pending:
        chunk = conn.recv(65536)
        if not chunk:
            return None, pending
        pending += chunk
    head, _, rest = pending.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    length = 0
    for field in lines[1:]:
        name, _, value = field.partition(":")
        if name.strip().lower() == "content-length":
            length = int(value.strip())
    while len(rest) < length:
        chunk = conn.recv(65536)
        if not chunk:
            return None, rest
        rest += chunk
    return lines[0], rest[length:]


def serve(conn, number, out):
    pending = b""
    try:
        while True:
            request_line, pending = read_request(conn, pending)
            if request_line is None:
                log(out, f"[connection {number}] closed by the client")
                return
            log(out, f"[connection {number}] {request_line}")
            if request_line.startswith("POST /api/signin "):
                conn.sendall(b"HTTP/1.1 200 OK\r\nSet-Cookie: sid=held; Path=/\r\n"
                             b"Content-Length: 0\r\n\r\n")
            elif request_line.startswith("GET /api/node/info "):
                log(out, f"[connection {number}] holding the reply")
                while conn.recv(65536):
                    pass
                log(out, f"[connection {number}] closed by the client while held")
                return
            else:
                conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
    except OSError as error:
        log(out, f"[connection {number}] {error}")
    finally:
        conn.close()


def main():
    address, port, log_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    out = open(log_path, "a", encoding="utf-8")
    server = socket.create_server((address, port))
    server.settimeout(1.0)
    log(out, f"listening on {address}:{port}")
    deadline = time.monotonic() + LIFETIME_S
    number = 0
    while time.monotonic() < deadline:
        try:
            conn, _ = server.accept()
        except socket.timeout:
            continue
        threading.Thread(target=serve, args=(conn, number, out), daemon=True).start()
        number += 1


if __name__ == "__main__":
    main()
