#!/usr/bin/env python3
"""A TLS server that misbehaves on purpose, one fault per listener or path, for
the download tests.

    fault_tls_server.py CA_DIR FAULT_CERT_DIR [PROXY_LOG]

CA_DIR holds the test authority's server.pem and server-key.pem (a good
certificate for localhost); FAULT_CERT_DIR the certificates that
make-fault-certs.sh makes. Prints "<listener> <port>" per listener, then "ready",
and serves until its standard input closes.

Listeners: "good" (the good certificate, TLS 1.2 and up; faults chosen by the
request path, see RESPONSES), "expired", "wrong_host", "self_signed",
"not_for_servers" (bad certificates), "tls1_1" (TLS 1.0 and 1.1 only),
"silent" (accepts TCP and never starts TLS), and "proxy" (a plain HTTP proxy that
tunnels CONNECT requests to loopback and appends each target to PROXY_LOG).

When FAULT_SERVED_FILE names a file, three listeners more answer every path with
its bytes as they are at the request, for the benchmarks of large documents:
"served_length" with a Content-Length, "served_chunked" in chunks of 64 KiB, and
"served_to_close" with neither, ending at the close; and "served_endless" a body
that never ends.
"""
import os
import socket
import ssl
import struct
import sys
import threading
import time
import warnings

BODY = b'{"ok":1}'


def head(status, headers):
    lines = [f"HTTP/1.1 {status}"] + [f"{n}: {v}" for n, v in headers] + ["", ""]
    return "\r\n".join(lines).encode()


def send_ok(conn):
    conn.sendall(head("200 OK", [("Content-Length", len(BODY)), ("Connection", "close")]) + BODY)


def reset(conn):
    # SO_LINGER with a zero timeout: closing sends RST instead of FIN.
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    conn.close()


def close_silently(conn):
    conn.close()


def short_body(conn):
    conn.sendall(head("200 OK", [("Content-Length", 100)]) + b"0123456789")


def bad_chunking(conn):
    conn.sendall(head("200 OK", [("Transfer-Encoding", "chunked")]) + b"zz\r\nabc\r\n0\r\n\r\n")


def redirect(conn):
    conn.sendall(head("302 Found", [("Location", "/redirected"), ("Content-Length", 5),
                                    ("Connection", "close")]) + b"moved")


def redirected(conn):
    conn.sendall(head("200 OK", [("Content-Length", 8), ("Connection", "close")]) + b"followed")


def once_then_close(conn):
    # Keeps the connection after one answer, and closes it when the next request comes.
    conn.sendall(head("200 OK", [("Content-Length", 4)]) + b"once")
    read_request_path(conn)


def with_bytes_beyond(conn):
    # A second response nobody asked for follows the first at once.
    conn.sendall(head("200 OK", [("Content-Length", 2)]) + b"hi" +
                 head("200 OK", [("Content-Length", 5)]) + b"wrong")
    hang(conn)


def hang(conn):
    # Until the client gives up and closes the connection.
    try:
        while conn.recv(1):
            pass
    except OSError:
        pass


def stall_in_body(conn):
    conn.sendall(head("200 OK", [("Content-Length", 10)]) + b"01")
    hang(conn)


def slow_but_moving(conn):
    body = b"slow-but-still-moving"
    conn.sendall(head("200 OK", [("Content-Length", len(body)), ("Connection", "close")]))
    for byte in body:
        time.sleep(0.25)
        conn.sendall(bytes([byte]))


def sized(length, chunked):
    def respond(conn):
        body = b"x" * length
        if not chunked:
            conn.sendall(head("200 OK", [("Content-Length", length), ("Connection", "close")])
                         + body)
            return
        conn.sendall(head("200 OK", [("Transfer-Encoding", "chunked")]))
        for start in range(0, length, 100):
            part = body[start:start + 100]
            conn.sendall(b"%x\r\n" % len(part) + part + b"\r\n")
        conn.sendall(b"0\r\n\r\n")
    return respond


def endless(conn):
    # A body that never ends: only a client that stops reading ends it.
    conn.sendall(head("200 OK", [("Transfer-Encoding", "chunked")]))
    chunk = b"1000\r\n" + b"x" * 0x1000 + b"\r\n"
    while True:
        conn.sendall(chunk)


def endless_header_line(conn):
    # One header line that never ends.
    conn.sendall(b"HTTP/1.1 200 OK\r\nX-Long: ")
    while True:
        conn.sendall(b"x" * 0x1000)


def endless_header_lines(conn):
    # Short header lines, each well formed, that never come to the blank line.
    conn.sendall(b"HTTP/1.1 200 OK\r\n")
    while True:
        conn.sendall(b"X-Again: 0123456789abcdef\r\n" * 100)


def interim_then_ok(conn):
    conn.sendall(b"HTTP/1.1 100 Continue\r\n\r\n" +
                 head("200 OK", [("Content-Length", len(BODY)), ("Connection", "close")]) + BODY)


def to_the_end(conn):
    # No length and no chunks: the body is what comes until the close.
    conn.sendall(head("200 OK", [("Connection", "close")]) + b"until-the-close")


def not_http(conn):
    conn.sendall(b"SSH-2.0-OpenSSH_9.2\r\n")


def length_over_cap(conn):
    # Says at once that the body is over the cap, then sends nothing.
    conn.sendall(head("200 OK", [("Content-Length", 5000)]))
    hang(conn)


def chunk_longer_than_said(conn):
    conn.sendall(head("200 OK", [("Transfer-Encoding", "chunked")]) + b"2\r\nabc\r\n0\r\n\r\n")


RESPONSES = {
    "/ok": send_ok,
    "/reset": reset,
    "/close": close_silently,
    "/short": short_body,
    "/bad-chunking": bad_chunking,
    "/redirect": redirect,
    "/redirected": redirected,
    "/stall-before-status": hang,
    "/radio-api/app/v1/web/ondemand/corners/new_arrivals": hang,
    "/stall-in-body": stall_in_body,
    "/slow": slow_but_moving,
    "/at-cap": sized(1000, False),
    "/at-cap-chunked": sized(1000, True),
    "/over-cap": sized(1001, False),
    "/over-cap-chunked": sized(1001, True),
    "/endless": endless,
    "/once-then-close": once_then_close,
    "/with-bytes-beyond": with_bytes_beyond,
    "/endless-header-line": endless_header_line,
    "/endless-header-lines": endless_header_lines,
    "/interim-then-ok": interim_then_ok,
    "/to-the-end": to_the_end,
    "/not-http": not_http,
    "/length-over-cap": length_over_cap,
    "/chunk-longer-than-said": chunk_longer_than_said,
}


def read_request_path(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        part = conn.recv(4096)
        if not part:
            return None
        data += part
    return data.split(b" ", 2)[1].decode()


def served_file(framing):
    def respond(conn):
        if framing == "endless":
            endless(conn)
            return
        with open(os.environ["FAULT_SERVED_FILE"], "rb") as served:
            body = served.read()
        if framing == "length":
            conn.sendall(head("200 OK", [("Content-Length", len(body)), ("Connection", "close")]))
            conn.sendall(body)
        elif framing == "chunked":
            conn.sendall(head("200 OK", [("Transfer-Encoding", "chunked")]))
            view = memoryview(body)
            for start in range(0, len(body), 0x10000):
                part = view[start:start + 0x10000]
                conn.sendall(b"%x\r\n" % len(part) + part + b"\r\n")
            conn.sendall(b"0\r\n\r\n")
        else:
            conn.sendall(head("200 OK", [("Connection", "close")]))
            conn.sendall(body)
    return respond


def serving(respond):
    def serve(conn):
        if read_request_path(conn) is not None:
            respond(conn)
    return serve


def serve_http(conn):
    path = read_request_path(conn)
    if path is None:
        return
    respond = RESPONSES.get(path)
    if respond is None:
        conn.sendall(head("404 Not Found", [("Content-Length", 0), ("Connection", "close")]))
    else:
        respond(conn)


def relay(source, target):
    try:
        while True:
            data = source.recv(16384)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    finally:
        for conn in (source, target):
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def tunnel(raw, log):
    try:
        data = b""
        while b"\r\n\r\n" not in data:
            part = raw.recv(4096)
            if not part:
                return
            data += part
        method, target = data.split(b" ", 2)[:2]
        host, _, port = target.decode().rpartition(":")
        if method != b"CONNECT" or host.strip("[]") not in ("localhost", "127.0.0.1", "::1"):
            raw.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
            return
        if log:
            with open(log, "a") as out:
                out.write(f"CONNECT {target.decode()}\n")
        upstream = socket.create_connection((host.strip("[]"), int(port)))
        raw.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        threading.Thread(target=relay, args=(upstream, raw), daemon=True).start()
        relay(raw, upstream)
        upstream.close()
    except (OSError, ValueError):
        pass
    finally:
        raw.close()


def handle(raw, context, serve=serve_http):
    try:
        if context is None:
            hang(raw)
            return
        with context.wrap_socket(raw, server_side=True) as conn:
            serve(conn)
    except (OSError, ssl.SSLError):
        pass  # the client refused or gave up: that is the point
    finally:
        try:
            raw.close()
        except OSError:
            pass


def context_for(cert, key, tls_versions=None):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    if tls_versions:
        warnings.simplefilter("ignore", DeprecationWarning)  # old versions on purpose
        context.set_ciphers("ALL:@SECLEVEL=0")
        context.minimum_version, context.maximum_version = tls_versions
    else:
        context.minimum_version = ssl.TLSVersion.TLSv1_2
    return context


def listen(name, context, serve=handle):
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    print(name, server.getsockname()[1], flush=True)

    def accept():
        while True:
            raw, _ = server.accept()
            threading.Thread(target=serve, args=(raw, context), daemon=True).start()
    threading.Thread(target=accept, daemon=True).start()


def main():
    ca_dir, fault_dir = sys.argv[1], sys.argv[2]
    listen("good", context_for(f"{ca_dir}/server.pem", f"{ca_dir}/server-key.pem"))
    for name in ("expired", "wrong_host", "self_signed", "not_for_servers"):
        listen(name, context_for(f"{fault_dir}/{name}.pem", f"{fault_dir}/{name}-key.pem"))
    listen("tls1_1", context_for(f"{ca_dir}/server.pem", f"{ca_dir}/server-key.pem",
                                 (ssl.TLSVersion.TLSv1, ssl.TLSVersion.TLSv1_1)))
    listen("silent", None)
    listen("proxy", sys.argv[3] if len(sys.argv) > 3 else None, tunnel)
    if os.environ.get("FAULT_SERVED_FILE"):
        good = context_for(f"{ca_dir}/server.pem", f"{ca_dir}/server-key.pem")
        for framing in ("length", "chunked", "to_close", "endless"):
            serve = serving(served_file(framing))
            listen(f"served_{framing}", good,
                   lambda raw, context, serve=serve: handle(raw, context, serve))
    print("ready", flush=True)
    sys.stdin.read()  # until the test closes the pipe or ends


if __name__ == "__main__":
    main()
