#!/usr/bin/env python3
"""A version 2 Hippotizer's framed link as the console uses it, on 127.0.0.1:2000: frames of a
24-byte little-endian header (0x01072005, kind, payload length twice, server, flag) and a payload.
It records the request texts it gets in LOG_FILE; a "getframe" request is answered with a preview
frame (kind 3, flag 1) whose payload is 35200 bytes of one value, or, in mode oversize, with the
header of a frame one byte above the largest. Usage: hippo2_fake.py MODE READY_FILE LOG_FILE."""
import socket, struct, sys

mode, ready, log = sys.argv[1], sys.argv[2], sys.argv[3]
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(('127.0.0.1', 2000))
listener.listen(1)
open(ready, 'w').close()
listener.settimeout(20)
conn, _ = listener.accept()
pending = b''
while True:
    try:
        data = conn.recv(4096)
    except OSError:
        break
    if not data:
        break
    pending += data
    while len(pending) >= 24:
        magic, kind, length, again, server, flag = struct.unpack('<6I', pending[:24])
        if len(pending) < 24 + length:
            break
        text = pending[24:24 + length].rstrip(b'\0')
        pending = pending[24 + length:]
        with open(log, 'a') as f:
            f.write('%x %d %d %d %s\n' % (magic, kind, server, flag, text.decode()))
        if b'getframe' in text:
            if mode == 'oversize':
                conn.sendall(struct.pack('<6I', 0x01072005, 3, 35201, 35201, 0, 1))
            else:
                payload = bytes([0x40]) * 35200
                conn.sendall(b'junk' * 6 + struct.pack('<6I', 0x01072005, 3, len(payload), len(payload), 0, 1) + payload)
conn.close()
