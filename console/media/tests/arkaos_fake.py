#!/usr/bin/env python3
"""A media server's side of the Arkaos text protocol as the console uses it: a greeting, then
answers to "GetVisualCount <category> " and "GetVisualPreview <category> <visual> 64 46 0 ", each
command ending with a zero byte. Usage: arkaos_fake.py MODE READY_FILE. Modes: good (category 0
holds 2 visuals, category 130 holds 1), oversize (the first count answer is 40000 bytes), pieces
(the same answer in four pieces with pauses between them), stall (the first count answer never
comes), drop (the connection closes instead of the second preview)."""
import socket, sys, time

mode, ready = sys.argv[1], sys.argv[2]
counts = {0: 2, 130: 1}
jpeg = bytes([0xFF, 0xD8, 0xFF, 0xE0]) + bytes(range(256)) + bytes([0xFF, 0xD9])

listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(('127.0.0.1', 14019))
listener.listen(1)
open(ready, 'w').close()
listener.settimeout(20)
conn, _ = listener.accept()
conn.sendall(b'Arkaos VJ ready\r\n')
pending = b''
first = True
while True:
    try:
        data = conn.recv(4096)
    except OSError:
        break
    if not data:
        break
    pending += data
    while b'\0' in pending:
        command, pending = pending.split(b'\0', 1)
        words = command.decode().split()
        if words[0] == 'GetVisualCount':
            if first and mode == 'oversize':
                conn.sendall(b'9' * 40000)
            elif first and mode == 'pieces':
                for _ in range(4):
                    conn.sendall(b'9' * 10000)
                    time.sleep(0.05)
            elif first and mode == 'stall':
                time.sleep(30)
            else:
                conn.sendall(str(counts.get(int(words[1]), 0)).encode())
            first = False
        elif words[0] == 'GetVisualPreview':
            if mode == 'drop' and words[2] == '2':
                conn.close()
                sys.exit(0)
            conn.sendall(jpeg + bytes([int(words[1]), int(words[2])]))
conn.close()
