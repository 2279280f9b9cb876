"""A TCNet node for the started console, run in the peer's namespace.

hear: waits for the console's announcement on UDP 60000 and prints its names and node count.
send CONSOLE OWN H M S F SECONDS: sends a time packet from OWN to CONSOLE:60002 ten times a second
for SECONDS seconds, announcing itself on 60000 once a second meanwhile."""
import socket
import struct
import sys
import time


def hear():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("", 60000))
    s.settimeout(20)
    data, sender = s.recvfrom(2048)
    node_id, v1, v2, _, kind = struct.unpack_from("<HBBHH", data)
    print("announcement from %s id %04x version %d.%d type %04x names %s %s nodes %d length %d"
          % (sender[0], node_id, v1, v2, kind, data[8:16].decode(), data[16:24].decode(), data[24], len(data)))


def time_packet(h, m, s, f):
    p = bytearray(64)
    struct.pack_into("<HBBHH", p, 0, 0x6666, 3, 5, 0, 254)
    p[49], p[51], p[53], p[55] = h, m, s, f
    return bytes(p)


def announcement():
    p = bytearray(25)
    struct.pack_into("<HBBHH", p, 0, 0x6666, 3, 5, 0, 0x0202)
    p[8:16] = b"PeerDeck"
    p[16:24] = b"TCNode-1"
    return bytes(p)


def send(console, own, h, m, s, f, seconds):
    data = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    data.bind((own, 0))
    hello = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    hello.bind((own, 0))
    end = time.monotonic() + seconds
    n = 0
    while time.monotonic() < end:
        if n % 10 == 0:
            hello.sendto(announcement(), (console, 60000))
        data.sendto(time_packet(h, m, s, f), (console, 60002))
        n += 1
        time.sleep(0.1)
    print("sent %d time packets" % n)


if sys.argv[1] == "hear":
    hear()
else:
    send(sys.argv[2], sys.argv[3], *[int(v) for v in sys.argv[4:9]])
