"""A wand for the started console: says hello on UDP 4920 and prints the types of the answers,
then asks for the window list and the PATCH window and prints what came back. With further
arguments "window N" it asks for window N with its first items and prints the fields of the
window state, the column titles and the item records; "open N" opens window N first; "names B" asks for the attribute names with
id bit 0 = B and prints the slots; "page G" asks for exec grid G and "press C" presses wand cell C
(with the exec page that follows), each printing the page's non-zero cell words; "wait MS" waits."""
import socket
import struct
import sys
import time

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
            return browse(s, console, sys.argv[3:])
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


def texts(data, offset, count):
    """count NUL-terminated texts from offset, and the offset after them."""
    out = []
    for _ in range(count):
        end = data.index(b"\0", offset)
        out.append(data[offset:end].decode())
        offset = end + 1
    return out, offset


def window_fields(s, console, window):
    s.sendto(message(8, struct.pack("<HHHH", 0, window, 0, 4), 30 + window), (console, 4920))
    for plain in answers(s, 0x8007):
        kind = struct.unpack_from("<H", plain, 18)[0]
        p = plain[22:]
        if kind == 0x8006:
            title, state = struct.unpack_from("<HH", p, 6)
            print("window %d title word %d state %04x column count %d" %
                  (window, title, state, struct.unpack_from("<H", p, 318)[0]))
        elif kind == 0x8008:
            count = struct.unpack_from("<H", p, 2)[0]
            titles, _ = texts(p, 4, count)
            print("window %d titles %d [%s]" % (window, count, "|".join(titles)))
        elif kind == 0x8007:
            offset = 4
            for _ in range(struct.unpack_from("<H", p, 2)[0]):
                index, length = struct.unpack_from("<HH", p, offset)
                lines, end = texts(p, offset + 16, 3)
                print("window %d item %d length %d/%d [%s]" % (window, index, length, end - offset, "|".join(lines)))
                offset = end


def exec_page(s, console, kind, word, sequence):
    s.sendto(message(kind, struct.pack("<HH", word, 1), sequence), (console, 4920))
    for plain in answers(s, 0x8003):
        if struct.unpack_from("<H", plain, 18)[0] != 0x8003:
            continue
        p = plain[22:]
        grid, columns, rows = struct.unpack_from("<HHH", p, 4)
        words = ["%d:%04x" % (c, struct.unpack_from("<H", p, 26 + 2 * c)[0]) for c in range(400)
                 if struct.unpack_from("<H", p, 26 + 2 * c)[0]]
        print("exec page %d %dx%d cells [%s]" % (grid, columns, rows, " ".join(words)))


def attribute_names(s, console, head_order):
    s.sendto(message(7, struct.pack("<HH", head_order, 0), 40 + head_order), (console, 4920))
    for plain in answers(s, 0x8005):
        p = plain[22:]
        if struct.unpack_from("<H", plain, 18)[0] != 0x8005:
            continue
        count = struct.unpack_from("<H", p, 4)[0]
        slots = []
        for k in range(64):
            number = struct.unpack_from("<i", p, 6 + 4 * k)[0]
            name = p[262 + 16 * k:278 + 16 * k].split(b"\0")[0].decode()
            slots.append("%d:%s" % (number, name))
        print("attribute names %d count %d [%s]" % (head_order, count, "|".join(slots)))


def browse(s, console, asks=()):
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
    asks = list(asks)
    while len(asks) >= 2:
        what, number = asks.pop(0), int(asks.pop(0))
        if what == "window":
            window_fields(s, console, number)
        elif what == "open":
            s.sendto(message(12, struct.pack("<HHH", 1, number, 0), 50 + number), (console, 4920))
        elif what == "names":
            attribute_names(s, console, number)
        elif what == "page":
            exec_page(s, console, 6, number, 60)
        elif what == "press":
            exec_page(s, console, 4, number, 61)
        elif what == "wait":
            time.sleep(number / 1000.0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
