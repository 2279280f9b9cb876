#!/usr/bin/env python3
"""A Hippotizer (version 3) server's text requests as the console uses them, on 127.0.0.1:7600:
"GET MAP" answers the media map in two chunks ending with EOF, "GET JTHUMB <media>" a thumbnail
whose three-byte head carries its length in bytes 1 and 2, "GET PREVIEW <output> <source> NORMAL" a
time line and a block (its length with 8 header bytes in bytes 1 and 2, the picture from byte 11)
whose picture bytes are the request's source name, repeated. Usage: hippo_fake.py MODE READY_FILE;
modes good, oversize (the map runs past 4 MB without its end), stall (the map never ends), reordered
(the map names bank 2 before bank 0), short (a thumbnail's first answer is two bytes), topbank (the
good map with an entry in bank 255 too)."""
import socket, sys, time

mode, ready = sys.argv[1], sys.argv[2]
media_map = (b'<?xml version="1.0"?>\r\n<MediaMap>\r\n'
             b'<Entry idx="2" media="Clips\\\\Sea.mov";/>\r\n'
             b'<Entry idx="513" media="Clips\\\\Fire Loop.mov";/>\r\n'
             b'<Entry idx="1" media="Clips\\\\Sky.mov";/>\r\n'
             b'<Other idx="3" media="x";/>\r\n'
             b'</MediaMap>\r\n')
if mode == 'topbank':
    media_map = media_map.replace(b'</MediaMap>', b'<Entry idx="65281" media="Clips\\\\Top.mov";/>\r\n</MediaMap>')
if mode == 'reordered':
    media_map = (b'<MediaMap>\r\n<Entry idx="513" media="Fire.mov";/>\r\n<Entry idx="2" media="Sea.mov";/>\r\n'
                 b'<Entry idx="1" media="Sky.mov";/>\r\n</MediaMap>\r\n')

listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(('127.0.0.1', 7600))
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
    while b'\n' in pending:
        line, pending = pending.split(b'\n', 1)
        if line == b'GET MAP':
            if mode == 'oversize':
                try:
                    for _ in range(100):
                        conn.sendall(b'<!-- padding -->' * 4096)
                except OSError:
                    pass
            elif mode == 'stall':
                conn.sendall(media_map[:40])
                time.sleep(30)
            else:
                conn.sendall(media_map[:50])
                time.sleep(0.05)
                conn.sendall(media_map[50:] + b'EOF\r\n')
        elif line.startswith(b'GET PREVIEW '):
            source = line.split(b' ')[3]
            picture = (source * 100)[:400]
            length = len(picture) + 8
            block = bytes([0, length >> 8, length & 255]) + bytes(8) + picture
            conn.sendall(b'TIME 12:00:00\n' + block[:20])
            time.sleep(0.05)
            conn.sendall(block[20:])
        elif line.startswith(b'GET JTHUMB '):
            name = line[len(b'GET JTHUMB '):]
            picture = b'\xff\xd8' + name + b'\xff\xd9'
            answer = bytes([0, len(picture) >> 8, len(picture) & 255]) + picture
            if mode == 'short':
                conn.sendall(answer[:2])
                time.sleep(0.2)
                answer = answer[2:]
            conn.sendall(answer)
conn.close()
