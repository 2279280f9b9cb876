#!/usr/bin/env python3
"""A console's side of CITP/MSEX, written from the message layouts, against the media server as
stelmar-server starts it (run in a network namespace of its own; every address is 127.10.0.x).
Library info, video sources, the PLoc announcement, the port fall-back, and hostile peers while a
good peer is still served."""
import os, socket, struct, subprocess, sys, tempfile, time

probe = sys.argv[1]
SERVER, PEER, ANNOUNCE = '127.10.0.1', '127.10.0.2', ('127.10.0.9', 4809)

work = tempfile.mkdtemp()
bank = os.path.join(work, 'show', 'media', '001_Bank')
os.makedirs(bank)
for name in ('001_a.nut', '002_b.nut'):
    open(os.path.join(bank, name), 'wb').close()

failures = []
def check(ok, what):
    if not ok: failures.append(what)

def citp(content, payload):
    return b'CITP' + bytes([1, 0, 0, 0]) + struct.pack('<IHH', 20 + len(payload), 1, 0) + content + payload

def msex(kind, body=b'', major=1, minor=0):
    return citp(b'MSEX', bytes([major, minor]) + kind + body)

def recv_exact(s, n):
    data = b''
    while len(data) < n:
        part = s.recv(n - len(data))
        if not part: raise ConnectionError('closed')
        data += part
    return data

def recv_message(s):
    head = recv_exact(s, 20)
    assert head[:4] == b'CITP', head
    length = struct.unpack_from('<I', head, 8)[0]
    return head + recv_exact(s, length - 20)

def utf16(data, at):
    end = at
    while data[end:end + 2] != b'\0\0': end += 2
    return data[at:end].decode('utf-16-le'), end + 2

def connect(address=PEER):
    s = socket.socket()
    s.bind((address, 0))
    s.settimeout(5)
    s.connect((SERVER, port))
    return s

def ask(s, message):
    s.sendall(message)
    return recv_message(s)

def sources(s):
    m = ask(s, msex(b'GVSr'))
    check(m[22:26] == b'VSrc', 'GVSr got %r' % m[22:26])
    count, at, out = struct.unpack_from('<H', m, 26)[0], 28, []
    for _ in range(count):
        sid = struct.unpack_from('<H', m, at)[0]
        name, at = utf16(m, at + 2)
        phys, layer = m[at], m[at + 1]
        at += 8
        out.append((sid, name, phys, layer))
    check(at == len(m), 'VSrc has %d bytes after its entries' % (len(m) - at))
    return out

def library_info(message):
    m = message
    check(m[22:26] == b'ELIn', 'GELI got %r' % m[22:26])
    count, at, out = m[27], 28, []
    for _ in range(count):
        number, low, high = m[at:at + 3]
        name, at = utf16(m, at + 3)
        out.append((number, low, high, name, m[at]))
        at += 1
    check(at == len(m), 'ELIn has %d bytes after its entries' % (len(m) - at))
    return out

def closed_by_server(s, seconds):
    s.settimeout(seconds)
    try:
        return s.recv(1) == b''
    except ConnectionResetError:   # closed with our bytes unread
        return True
    except socket.timeout:
        return False

# Ports 4820 to 4828 are taken: the server must fall back to 4829.
held = []
for p in range(4820, 4829):
    h = socket.socket()
    h.bind(('0.0.0.0', p))
    h.listen(1)
    held.append(h)
listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
listener.bind(ANNOUNCE)
listener.settimeout(5)

env = dict(os.environ, STELMAR_CITP_ANNOUNCE='%s:%d' % ANNOUNCE)
server = subprocess.Popen([probe], cwd=work, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
try:
    ploc = listener.recv(2000)
    check(ploc[:4] == b'CITP' and ploc[16:24] == b'PINFPLoc', 'PLoc header %r' % ploc[:24])
    check(struct.unpack_from('<I', ploc, 8)[0] == len(ploc), 'PLoc length field')
    port = struct.unpack_from('<H', ploc, 24)[0]
    check(port == 4829, 'PLoc names port %d' % port)
    check(ploc[26:38] == b'MediaServer\0', 'PLoc type %r' % ploc[26:38])
    name_end = ploc.index(b'\0', 38)
    check(ploc[38:name_end].startswith(b'Stelmar v1.8.0.5 on '), 'PLoc name %r' % ploc[38:name_end])
    check(ploc[name_end + 1:] == b'Running\0', 'PLoc state %r' % ploc[name_end + 1:])
    check(len(ploc) == 67 + name_end - 58, 'PLoc is %d bytes' % len(ploc))

    good = connect()
    libraries = library_info(ask(good, msex(b'GELI', bytes([1, 0]))))
    check(len(libraries) == 255 and [l[0] for l in libraries] == list(range(255)), 'GELI all lists %d' % len(libraries))
    check(libraries[1] == (1, 1, 1, 'Media1', 2), 'library 1 is %r' % (libraries[1],))
    check(libraries[0] == (0, 0, 0, '', 0) and libraries[254][3:] == ('', 0), 'empty libraries %r' % (libraries[0],))
    listed = library_info(ask(good, msex(b'GELI', bytes([1, 0, 0, 0, 0, 2, 9, 1]), 1, 1)))
    check([(l[0], l[3]) for l in listed] == [(9, ''), (1, 'Media1')], 'GELI 1.1 list %r' % listed)

    src = sources(good)
    check(src[0] == (8, 'Output', 255, 255), 'first source %r' % (src[0],))
    check(src[1:] == [(i, 'Layer %d' % (i + 1), 0, i) for i in range(8)], 'layer sources %r' % src[1:])

    # A request in two pieces is answered once whole.
    m = msex(b'GVSr')
    good.sendall(m[:13]); time.sleep(0.3); good.sendall(m[13:])
    check(recv_message(good)[22:26] == b'VSrc', 'a split request was not answered')

    # A 1.2 count of 30000 carrying only 40 numbers gets those 40, nothing read past the message.
    huge = library_info(ask(good, msex(b'GELI', bytes([1, 0, 0, 0, 0]) + struct.pack('<H', 30000) + bytes(range(40)), 1, 2)))
    check([l[0] for l in huge] == list(range(40)), 'GELI 1.2 count 30000 lists %d' % len(huge))
    many = library_info(ask(good, msex(b'GELI', bytes([1, 0, 0, 0, 0]) + struct.pack('<H', 600) + bytes(600), 1, 2)))
    check(len(many) == 255, 'a 600-library list gets %d entries' % len(many))

    # Hostile peers are closed; the good peer is still served after each.
    bad_length = lambda n: b'CITP' + bytes([1, 0, 0, 0]) + struct.pack('<IHH', n, 1, 0) + b'MSEX' + bytes([1, 0]) + b'GVSr'
    for what, data in (('bad cookie', b'CITX' + msex(b'GVSr')[4:]), ('length 35224', bad_length(35224)),
                       ('length 10', bad_length(10)), ('length 25', bad_length(25))):
        h = connect()
        h.sendall(data)
        check(closed_by_server(h, 3), what + ' was not closed')
        h.close()
        check(len(sources(good)) == 9, 'the good peer lost its answers after ' + what)
    stalled = connect()
    stalled.sendall(b'CITP\1\0')
    start = time.time()
    closed = closed_by_server(stalled, 8)
    took = time.time() - start
    check(closed and 2.5 <= took <= 6, 'a stalled header closed=%s after %.1f s' % (closed, took))
    check(len(sources(good)) == 9, 'the good peer lost its answers after a stall')

    # 127.0.0.1 is refused at once.
    lo = socket.socket(); lo.settimeout(5); lo.connect(('127.0.0.1', port))
    check(closed_by_server(lo, 3), 'a peer on 127.0.0.1 was kept')

    # Reconnects free their slots: twelve in a row never lock the server out.
    for _ in range(12):
        r = connect(); check(len(sources(r)) == 9, 'a reconnect was not served'); r.close()

    # Ten connections at most: the eleventh waits until one closes.
    more = [connect() for _ in range(9)]
    for s in more: sources(s)
    eleventh = connect()
    eleventh.sendall(msex(b'GVSr'))
    eleventh.settimeout(1.5)
    try:
        eleventh.recv(1); check(False, 'an eleventh connection was served')
    except socket.timeout:
        pass
    more.pop().close()
    eleventh.settimeout(5)
    m = recv_message(eleventh)
    check(m[22:26] == b'VSrc', 'the eleventh was not served once a slot was free')
finally:
    server.stdin.write('quit\n'); server.stdin.flush()
    try:
        server.wait(15)
    except subprocess.TimeoutExpired:
        server.kill()
    check(server.returncode == 0, 'the server ended with %s' % server.returncode)

for f in failures: print('FAIL:', f)
sys.exit(1 if failures else 0)
