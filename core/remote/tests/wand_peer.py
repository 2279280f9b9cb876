"""A wand for the started console: says hello on UDP 4920 and prints the types of the answers,
then asks for the window list and the PATCH window and prints what came back."""
import socket
import struct
import sys

KEY_CONSTANT = 0x5A


def scramble(plain, key):
    out = bytearray()
    for i, p in enumerate(plain):
        out.append(p ^ key)
        k = (key + p + i - KEY_CONSTANT) & 0xFF
        key = ((k << 2) | (k >> 6)) & 0xFF
    return bytes(out)


def unscramble(data):
    key = data[0] ^ ord("K")
    out = bytearray()
    for i, b in enumerate(data):
        p = b ^ key
        out.append(p)
        k = (key + p + i - KEY_CONSTANT) & 0xFF
        key = ((k << 2) | (k >> 6)) & 0xFF
    return bytes(out)


def message(kind, payload, sequence):
    header = b"KLVD" + bytes([2, 0]) + struct.pack("<H", sequence) + bytes(10) + struct.pack("<HH", kind, len(payload))
    return scramble(header + payload, 0x5D)


def main():
    console, own = sys.argv[1], sys.argv[2]
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((own, 4920))
    s.settimeout(1.0)
    for attempt in range(10):
        s.sendto(message(1, struct.pack("<HH", 0, 0) + b"\0", attempt), (console, 4920))
        try:
            data, _ = s.recvfrom(1500)
        except socket.timeout:
            continue
        plain = unscramble(data)
        if plain[:4] != b"KLVD":
            continue
        kind = struct.unpack_from("<H", plain, 18)[0]
        print("answer %04x" % kind)
        if kind == 0x8001:
            print("host " + plain[26:42].split(b"\0")[0].decode())
            return browse(s, console)
    return 1


def answers(s, until):
    """The plain answers up to and including the first of type until."""
    got = []
    while True:
        try:
            data, _ = s.recvfrom(1500)
        except socket.timeout:
            return got
        plain = unscramble(data)
        if plain[:4] != b"KLVD":
            continue
        got.append(plain)
        if struct.unpack_from("<H", plain, 18)[0] == until:
            return got


def browse(s, console):
    s.sendto(message(10, b"", 20), (console, 4920))
    for plain in answers(s, 0x8009):
        if struct.unpack_from("<H", plain, 18)[0] == 0x8009:
            names = [plain[22 + 10 + 20 * w:22 + 30 + 20 * w].split(b"\0")[0].decode() for w in range(43)]
            print("window 3 " + names[3])
    s.sendto(message(8, struct.pack("<HHHH", 0, 3, 0, 0), 21), (console, 4920))
    for plain in answers(s, 0x8008):
        kind = struct.unpack_from("<H", plain, 18)[0]
        if kind == 0x8006:
            print("state of window %d" % struct.unpack_from("<H", plain, 22 + 4)[0])
        if kind == 0x8008:
            print("columns of window %d" % struct.unpack_from("<H", plain, 22)[0])
    return 0


if __name__ == "__main__":
    sys.exit(main())
