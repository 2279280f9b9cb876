#!/usr/bin/env python3
"""A stand-in for the Capture visualiser on 127.0.0.1: listens on TCP 4811 and logs every CITP
message the console sends, one line each: layer, code (four letters, or a hex number for CAEX),
size and the payload in hex.

Modes:
  record     log until the console closes the connection
  bad_size   answer the console's name with a header that claims 100000 bytes
  bad_cookie answer it with a header that does not start with "CITP"
  broadcast  send a CITP datagram to 127.0.0.1:4810 every 100 ms until the console connects
  select     answer with a selection of heads 1 and 3 (complete), then log
  snapshot   answer the live-view status request as available (camera data 0..23) and the image
             request with the JPEG file named by the fourth argument, then log
"""
import socket
import struct
import sys
import threading
import time

mode, ready_file, log_file = sys.argv[1], sys.argv[2], sys.argv[3]
log = open(log_file, "w", buffering=1)


def header(layer, code, size):
    code_bytes = struct.pack("<I", code) if isinstance(code, int) else code
    return b"CITP" + struct.pack("<BBHIHH", 1, 0, 0, size, 1, 0) + layer + code_bytes


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def log_messages(conn, answer=None):
    while True:
        head = read_exact(conn, 24)
        if head is None:
            break
        size = struct.unpack("<I", head[8:12])[0]
        body = read_exact(conn, size - 24)
        if body is None:
            break
        layer = head[16:20].decode("latin-1")
        code = head[20:24]
        code_text = "%x" % struct.unpack("<I", code)[0] if layer == "CAEX" else code.decode("latin-1")
        log.write("%s %s %d %s\n" % (layer, code_text, size, body.hex()))
        if answer:
            answer(conn, layer, code_text, body)
    log.write("closed\n")


def answer_snapshot(conn, layer, code, body):
    if layer != "CAEX":
        return
    if code == "100":   # live-view status: available, then the camera data
        payload = bytes([1]) + bytes(4) + bytes(range(24))
        conn.sendall(header(b"CAEX", 0x101, 24 + len(payload)) + payload)
    elif code == "200":   # the image: format 1 (JPEG), its length, the data
        picture = open(sys.argv[4], "rb").read()
        payload = bytes([1]) + struct.pack("<I", len(picture)) + picture
        conn.sendall(header(b"CAEX", 0x201, 24 + len(payload)) + payload)


server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 4811))
server.listen(1)
server.settimeout(20)
accepted = threading.Event()

if mode == "broadcast":
    def announce():
        udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        while not accepted.is_set():
            udp.sendto(b"CITP" + bytes(20), ("127.0.0.1", 4810))
            time.sleep(0.1)
    threading.Thread(target=announce, daemon=True).start()

open(ready_file, "w").close()
conn, _ = server.accept()
accepted.set()
conn.settimeout(20)
if mode in ("bad_size", "bad_cookie"):
    first = read_exact(conn, 24)
    rest = read_exact(conn, struct.unpack("<I", first[8:12])[0] - 24)
    log.write("name %s\n" % rest.hex())
    bad = header(b"FSEL", b"Sele", 100000) if mode == "bad_size" else b"XITP" + header(b"FSEL", b"Sele", 30)[4:]
    conn.sendall(bad)
elif mode == "select":
    payload = struct.pack("<BBHHH", 1, 0, 2, 1, 3)
    conn.sendall(header(b"FSEL", b"Sele", 24 + len(payload)) + payload)
log_messages(conn, answer_snapshot if mode == "snapshot" else None)
