#!/usr/bin/env python3
"""A console's side of CITP/MSEX, written from the message layouts, against the started
stelmar-server (run in a network namespace of its own; every address is 127.10.0.x). Library and
element info, thumbnails, video sources, stream frames, record commands, the PLoc announcement,
the port fall-back, and hostile peers while a good peer is still served."""
import glob, os, shutil, socket, struct, subprocess, sys, tempfile, time

program = sys.argv[1]
# With tshark and the CITP dissector, the first run is captured and read back through it.
tshark, dissector = (sys.argv[2], sys.argv[3]) if len(sys.argv) > 3 else (None, None)
ffprobe = shutil.which('ffprobe')
SERVER, PEER, STRANGER, ANNOUNCE = '127.10.0.1', '127.10.0.2', '127.10.0.3', ('127.10.0.9', 4809)

# Library 1 holds two elements with their thumbnails, as the index lists them.
work = tempfile.mkdtemp()
os.makedirs(os.path.join(work, 'user', 'firmware'))   # an installed server's firmware folder
bank = os.path.join(work, 'show', 'media', '001_Bank')
thumbs = os.path.join(work, 'thumbs', 'local')
os.makedirs(bank)
os.makedirs(thumbs)
open(os.path.join(bank, '001_a.nut'), 'wb').close()
# Element 2 plays: red, as its index line says 640x360 at 50 frames a second.
subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=red:size=640x360:rate=50:duration=1',
                '-c:v', 'rawvideo', '-pix_fmt', 'rgb24', os.path.join(bank, '002_b.nut')], check=True)
thumb_bytes = {}
for element, size in ((1, '64x46'), (2, '32x18')):
    path = os.path.join(thumbs, 'thumb_001_%03d.jpg' % element)
    subprocess.run(['ffmpeg', '-v', 'error', '-f', 'lavfi', '-i', 'color=c=blue:s=' + size, '-frames:v', '1', '-y', path],
                   check=True)
    thumb_bytes[element] = open(path, 'rb').read()
index = ('1,1,thumb_001_001.jpg,Sunrise over the long bay,1920,1080,250,25,001_a.nut\n'
         '1,2,thumb_001_002.jpg,b,640,360,50,50,002_b.nut\n')
for where in (os.path.join(work, 'show', 'media'), thumbs):
    open(os.path.join(where, 'index.csv'), 'w').write(index)
# Library 17 is an operator's folder elsewhere, linked into the media folder.
outside = tempfile.mkdtemp()
os.symlink(outside, os.path.join(work, 'show', 'media', '017'))

# The server's interface: the namespace's loopback carries its address beside 127.0.0.1.
subprocess.run(['ip', 'addr', 'add', SERVER + '/8', 'dev', 'lo'], check=True)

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

def element_info(message):
    m = message
    check(m[22:26] == b'MEIn', 'GEIn got %r' % m[22:26])
    count, at, out = m[27], 28, []
    for _ in range(count):
        number = m[at]
        name, at = utf16(m, at + 3)
        width, height, length, fps = struct.unpack_from('<HHIB', m, at + 8)
        out.append((number, name, width, height, length, fps))
        at += 8 + 9
    check(at == len(m), 'MEIn has %d bytes after its entries' % (len(m) - at))
    return m[26], out

def until_marker(s, request):
    """The replies to request, read up to the answer to a GVSr sent after it."""
    s.sendall(request + msex(b'GVSr'))
    out = []
    while True:
        m = recv_message(s)
        if m[22:26] == b'VSrc': return out
        out.append(m)

def stream_frames(seconds):
    """The StFr datagrams heard on the announcement address for that long: (time, message)."""
    frames, end = [], time.time() + seconds
    while time.time() < end:
        listener.settimeout(max(0.05, end - time.time()))
        try:
            m = listener.recv(70000)
        except socket.timeout:
            break
        if m[16:20] == b'MSEX' and m[22:26] == b'StFr': frames.append((time.time(), m))
    return frames

def jpeg_size(data):
    out = subprocess.run([ffprobe, '-v', 'error', '-f', 'jpeg_pipe', '-i', '-', '-show_entries', 'stream=width,height',
                          '-of', 'csv=p=0'], input=data, capture_output=True)
    return out.stdout.decode().strip()

def record(s, command, library=0, element=0, text=b''):
    s.sendall(msex(b'Recd', struct.pack('<IHBB', 0, command, library, element) + text + b'\0'))

def index_lines():
    return [open(os.path.join(where, 'index.csv')).read().splitlines() for where in (os.path.join(work, 'show', 'media'), thumbs)]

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

env = dict(os.environ, STELMAR_CITP_ANNOUNCE='%s:%d' % ANNOUNCE, HOME=work)
def start_server(*options):
    return subprocess.Popen([program] + list(options), cwd=work, env=env)
def stop(server):
    server.terminate()
    try:
        server.wait(15)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()
    check(server.returncode == 0, 'the server ended with %s' % server.returncode)

capture_file = os.path.join(work, 'citp.pcap')
capture = None
if tshark:
    capture = subprocess.Popen([tshark, '-q', '-i', 'lo', '-w', capture_file, '-f', 'udp port 4809 or tcp portrange 4820-4829'],
                               stderr=subprocess.PIPE, text=True)
    for line in capture.stderr:
        if 'Capture started' in line: break  # 'Capturing on' comes before the capture runs

server = start_server('--allow-record-from', PEER)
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

    # Element info: the existing elements of those asked, names cut to 16 bytes; none gives no reply.
    library, elements = element_info(ask(good, msex(b'GEIn', bytes([1, 1, 0]))))
    check(library == 1 and elements == [(1, 'Sunrise over the', 1920, 1080, 250, 25),
                                        (2, 'b', 640, 360, 50, 50)], 'GEIn all of library 1: %r' % (elements,))
    _, listed = element_info(ask(good, msex(b'GEIn', bytes([1]) + struct.pack('<I', 1) + struct.pack('<H', 3) + bytes([2, 9, 1]), 1, 2)))
    check([e[0] for e in listed] == [2, 1], 'GEIn 1.2 list %r' % (listed,))
    check(until_marker(good, msex(b'GEIn', bytes([1, 7, 0]))) == [], 'GEIn of an empty library was answered')

    # Thumbnails: one EThn per element with its stored file and size, labelled as asked; one white
    # ELTh per library that has elements, whatever was asked.
    thumbs_got = until_marker(good, msex(b'GETh', b'JPEG' + struct.pack('<HH', 64, 46) + bytes([0, 1, 1, 0])))
    check(len(thumbs_got) == 2, 'GETh gave %d replies' % len(thumbs_got))
    for m in thumbs_got:
        element, fmt = m[28], m[29:33]
        width, height, size = struct.unpack_from('<HHH', m, 33)
        expected = (64, 46) if element == 1 else (32, 18)
        check(m[22:26] == b'EThn' and m[26] == 1 and m[27] == 1 and fmt == b'JPEG', 'EThn header %r' % m[20:33])
        check((width, height) == expected and m[39:] == thumb_bytes.get(element) and size == len(m) - 39,
              'EThn of element %d: %dx%d, %d bytes' % (element, width, height, size))
    # A thumbnail asked for before it was made is not answered, nor sent later unasked; asked for
    # again once it is there, it comes.
    stored = os.path.join(thumbs, 'thumb_001_002.jpg')
    get_two = msex(b'GETh', b'JPEG' + struct.pack('<HH', 64, 46) + bytes([0, 1, 1, 1, 2]))
    os.rename(stored, stored + '.away')
    check(until_marker(good, get_two) == [], 'a thumbnail still to be made was answered')
    os.rename(stored + '.away', stored)
    time.sleep(2.5)
    check(until_marker(good, b'') == [], 'a thumbnail was sent unasked')
    again = until_marker(good, get_two)
    check(len(again) == 1 and again[0][22:26] == b'EThn' and again[0][27:29] == bytes([1, 2]) and again[0][39:41] == b'\xff\xd8',
          'the thumbnail asked for again came as %r' % [m[20:41] for m in again])
    lib_thumbs = until_marker(good, msex(b'GELT', b'PNG ' + struct.pack('<HH', 99, 99) + bytes([0, 1, 0])))
    check([m[27] for m in lib_thumbs] == [1], 'GELT answered libraries %r' % [m[27] for m in lib_thumbs])
    for m in lib_thumbs:
        check(m[22:26] == b'ELTh' and m[28:32] == b'RGB8' and struct.unpack_from('<HHH', m, 32) == (20, 20, 1200)
              and m[38:] == b'\xff' * 1200, 'ELTh layout %r' % m[20:38])

    src = sources(good)
    check(src[0] == (8, 'Output', 255, 255), 'first source %r' % (src[0],))
    check(src[1:] == [(i, 'Layer %d' % (i + 1), 0, i) for i in range(8)], 'layer sources %r' % src[1:])

    # Stream frames of the output: time-out 0 gives one frame, time-out 5 about 5 s of JPEGs of the
    # output's live picture of 100 x 100 (the size asked for is not applied), and a later request with time-out
    # 1 does not shorten them; source 9 is ignored.
    def rqst(source, seconds, fmt=b'JPEG', size=(143, 64)):
        return msex(b'RqSt', struct.pack('<H', source) + fmt + struct.pack('<HHBB', size[0], size[1], 25, seconds))
    stream_frames(0.3)
    good.sendall(rqst(8, 0))
    once = stream_frames(1.0)
    check(len(once) == 1, 'RqSt with time-out 0 gave %d frames' % len(once))
    good.sendall(rqst(9, 5))
    check(stream_frames(0.5) == [], 'RqSt for source 9 was streamed')
    start_time = time.time()
    good.sendall(rqst(8, 5))
    first = stream_frames(1.0)
    good.sendall(rqst(8, 1))
    frames = first + stream_frames(6.0)
    last = frames[-1][0] - start_time if frames else 0
    check(4.5 <= last <= 5.8 and len(frames) >= 40, 'time-out 5 streamed %d frames for %.1f s' % (len(frames), last))
    for _, m in (frames[0], frames[len(frames) // 2]) if frames else ():
        source, fmt = struct.unpack_from('<H', m, 26)[0], m[28:32]
        width, height, size = struct.unpack_from('<HHH', m, 32)
        check(m[21] == 1 and source == 8 and fmt == b'JPEG' and (width, height) == (100, 100) and size == len(m) - 38,
              'StFr header %r' % m[20:38])
        check(jpeg_size(m[38:]) == '100,100', 'ffprobe reads the frame as %r' % jpeg_size(m[38:]))
    # The whole output is its live picture of 100 x 100 whatever size is asked for: as R, G, B bytes
    # for RGB8, and for a code no encoder is named by (labelled as what it is).
    for fmt, asked, label in ((b'RGB8', (20, 10), b'RGB8'), (b'XYZW', (20, 10), b'RGB8'), (b'RGB8', (65535, 65535), b'RGB8')):
        good.sendall(msex(b'RqSt', struct.pack('<H', 8) + fmt + struct.pack('<HHBB', asked[0], asked[1], 25, 0), 1, 2))
        got = stream_frames(0.8)
        check(len(got) == 1, '%r at %r gave %d frames' % (fmt, asked, len(got)))
        for _, m in got[:1]:
            width, height, size = struct.unpack_from('<HHH', m, 32)
            check(m[28:32] == label and (width, height) == (100, 100) and size == 100 * 100 * 3 == len(m) - 38,
                  '%r at %r: StFr header %r' % (fmt, asked, m[20:38]))

    # A layer source streams that layer's own live picture: with element 2 (red) on layer 1, source 0
    # gives red frames, while layer 2, which plays nothing, has none.
    dmx = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    def artdmx(data, seq):
        return (b'Art-Net\0' + struct.pack('<H', 0x5000) + struct.pack('>H', 14) + bytes([seq, 0]) +
                struct.pack('<H', 0) + struct.pack('>H', len(data)) + bytes(data))
    u = [0] * 512
    def word(ch, v): u[ch - 1], u[ch] = v >> 8, v & 255
    for base in (0, 100):        # the output block and layer 1's block at full, centred, unscaled
        u[base] = 255
        for off in (2, 4, 6, 8, 10): word(base + off, 32768)
    u[12:15] = [255, 255, 255]
    for ch, v in ((24, 0), (26, 65535), (28, 0), (30, 0), (32, 65535), (34, 65535), (36, 65535), (38, 0)):
        word(ch, v)
    u[113:116] = [255, 255, 255]
    u[121], u[122] = 1, 2        # folder 1, file 2
    word(130, 39321)
    u[131], u[134] = 2, 255      # loop, mask intensity
    layer_frames, deadline, seq = [], time.time() + 15, 0
    while time.time() < deadline and not layer_frames:
        for _ in range(10):
            seq = seq % 255 + 1
            dmx.sendto(artdmx(u, seq), (SERVER, 6454))
            time.sleep(0.03)
        good.sendall(rqst(0, 0, b'RGB8', (20, 10)))
        layer_frames = [m for _, m in stream_frames(0.5) if struct.unpack_from('<H', m, 26)[0] == 0]
    # The layer's own live picture of 100 x 100, whatever size was asked for.
    check(len(layer_frames) == 1 and len(layer_frames[0]) == 38 + 100 * 100 * 3 and
          struct.unpack_from('<HH', layer_frames[0], 32) == (100, 100),
          'layer 1 streamed %r' % [(len(m), struct.unpack_from('<HH', m, 32)) for m in layer_frames])
    if layer_frames:
        centre = tuple(layer_frames[0][38 + (50 * 100 + 50) * 3:][:3])
        check(centre[0] > 200 and centre[1] < 60 and centre[2] < 60, 'the layer 1 frame is %r at its centre' % (centre,))
    good.sendall(rqst(0, 0, b'RGBA', (20, 10)))
    rgba = [m for _, m in stream_frames(1.0) if struct.unpack_from('<H', m, 26)[0] == 0]
    check(len(rgba) == 1 and rgba[0][28:32] == b'RGBA' and len(rgba[0]) == 38 + 100 * 100 * 4,
          'an RGBA frame of layer 1 is %r' % [(m[28:32], len(m)) for m in rgba])
    good.sendall(rqst(1, 0, b'RGB8', (20, 10)))
    check(stream_frames(0.8) == [], 'layer 2, which plays nothing, streamed')
    # Layer 1 told to play nothing (0/0) has no picture any more: its black stand-in is not sent.
    u[121], u[122] = 0, 0
    for _ in range(30):
        seq = seq % 255 + 1
        dmx.sendto(artdmx(u, seq), (SERVER, 6454))
        time.sleep(0.03)
    good.sendall(rqst(0, 0, b'RGB8', (20, 10)))
    stopped = [m for _, m in stream_frames(0.8) if struct.unpack_from('<H', m, 26)[0] == 0]
    check(stopped == [], 'layer 1, stopped, streamed %d frames (centre %r)' %
          (len(stopped), [tuple(m[38 + (50 * 100 + 50) * 3:][:3]) for m in stopped]))
    dmx.close()

    # Record commands: refused from a peer that is not trusted and into libraries 0 to 9; from the
    # trusted peer a text and a snapshot land in library 10 with their index lines.
    stranger = connect(STRANGER)
    record(stranger, 1, text=b'Hello')
    record(stranger, 3, 10, 2)
    sources(stranger)
    stranger.close()
    record(good, 1, text=b'Hello')
    record(good, 3, 5, 3)
    sources(good)
    media10 = os.path.join(work, 'show', 'media', '010')
    check(not os.path.exists(media10) and not os.path.exists(os.path.join(work, 'show', 'media', '005')),
          'a refused record command wrote media')
    record(good, 1, text=b'Hello, world; again')
    record(good, 3, 10, 3)
    record(good, 2)
    time.sleep(0.3)
    record(good, 3, 10, 4)
    sources(good)
    text_file = os.path.join(media10, '003_text.txt')
    check(os.path.exists(text_file) and open(text_file).read() == 'Hello, world; again', 'the recorded text file')
    check(os.path.exists(os.path.join(media10, '004_snapshot.png')) and os.path.exists(os.path.join(thumbs, 'thumb_010_004.jpg')),
          'the snapshot and its thumbnail')
    # Both come from the output window at its next frame: the thumbnail is the output's own
    # live picture, 100 by 100.
    snapshot_thumb = os.path.join(thumbs, 'thumb_010_004.jpg')
    check(os.path.exists(snapshot_thumb) and jpeg_size(open(snapshot_thumb, 'rb').read()) == '100,100',
          'the snapshot\'s thumbnail is the output thumbnail\'s picture')
    for lines in index_lines():
        check('10,3,thumb_txt.jpg,User_text,1,1,1,0,003_text.txt' in lines and
              any(l.startswith('10,4,thumb_010_004.jpg,snapshot,') and l.endswith(',1,0,004_snapshot.png') for l in lines),
              'index lines after recording: %r' % lines)
    recorded = [e for m in until_marker(good, msex(b'GEIn', bytes([1, 10, 0]))) for e in element_info(m)[1]]
    check([(e[0], e[1]) for e in recorded] == [(3, 'User_text'), (4, 'snapshot')], 'GEIn of library 10: %r' % (recorded,))
    # What a record command writes stays inside the data folder: nothing through the linked library.
    record(good, 1, text=b'Through the link')
    record(good, 3, 17, 7)
    record(good, 2)
    time.sleep(0.3)
    record(good, 3, 17, 8)
    sources(good)
    check(os.listdir(outside) == [], 'a record command wrote through the linked library: %r' % os.listdir(outside))
    for lines in index_lines():
        check(not any(l.startswith('17,7,') or l.startswith('17,8,') for l in lines), 'index lines of library 17: %r' % [l for l in lines if l.startswith('17,')])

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

    # The listener is on the server's interface only: nothing answers on 127.0.0.1.
    listed = subprocess.run(['ss', '-H', '-n', '-lt', 'sport = :%d' % port], capture_output=True, text=True).stdout
    local = [line.split()[3] for line in listed.splitlines() if len(line.split()) > 3]
    check(local == ['%s:%d' % (SERVER, port)], 'the MSEX listener is on %s' % local)
    lo = socket.socket(); lo.settimeout(5)
    try:
        lo.connect(('127.0.0.1', port))
        check(False, 'the server took a connection on 127.0.0.1')
    except ConnectionRefusedError:
        pass
    lo.close()
    # A peer from 127.0.0.1 is refused at once.
    lo = connect('127.0.0.1')
    check(closed_by_server(lo, 3), 'a peer on 127.0.0.1 was kept')

    # Reconnects free their slots: twelve in a row never lock the server out.
    for _ in range(12):
        r = connect(); check(len(sources(r)) == 9, 'a reconnect was not served'); r.close()

    # One host holds three slots at most: its fourth connection is closed at once.
    own = [connect(STRANGER) for _ in range(3)]
    for s in own: check(len(sources(s)) == 9, 'a stranger was not served')
    check(closed_by_server(connect(STRANGER), 3), 'a fourth connection from one host was kept')
    for s in own: s.close()

    # Ten connections at most. Strangers of nine hosts fill the nine free slots: one more stranger
    # is refused while none of them has been idle for 10 s, a trusted console gets in at once in
    # place of the stranger silent longest, and a stranger is served again once a slot is free.
    hosts = ['127.10.0.%d' % (20 + i) for i in range(10)]
    more = [connect(h) for h in hosts[:9]]
    for s in more: check(len(sources(s)) == 9, 'a stranger was not served')
    refused = connect(hosts[9])
    check(closed_by_server(refused, 3), 'an eleventh connection was kept')
    trusted = connect()
    check(len(sources(trusted)) == 9, 'a trusted console was not served on a full server')
    check(closed_by_server(more[0], 3), 'no stranger gave way to the trusted console')
    more.pop().close()
    late = connect(hosts[9])
    check(len(sources(late)) == 9, 'a stranger was not served once a slot was free')
    for s in more + [trusted, late]: s.close()

    # One host opening 200 connections and sending each a byte of a CITP header every 2 s (opening
    # again those closed) locks no console out: the console served is answered throughout, and a
    # console new to the server gets a slot and its answer while the flood goes on.
    def flood_connection():
        f = socket.socket()
        f.setblocking(False)
        f.bind(('127.10.0.5', 0))
        try:
            f.connect((SERVER, port))
        except BlockingIOError:
            pass
        return f
    flood = [flood_connection() for _ in range(200)]
    newcomer = None
    for round in range(5):
        for i, f in enumerate(flood):
            try:
                f.send(b'C')
            except OSError:
                f.close()
                flood[i] = flood_connection()
        try:
            check(len(sources(good)) == 9, 'the console served was not answered during the flood (round %d)' % round)
            if round == 2:
                newcomer = connect('127.10.0.41')
                check(len(sources(newcomer)) == 9, 'a new console was locked out by the flood')
        except OSError as e:
            check(False, 'a console was locked out by the flood (round %d): %s' % (round, e))
        time.sleep(2)
    for f in flood: f.close()
    if newcomer: newcomer.close()
finally:
    stop(server)

if capture:
    time.sleep(0.5)
    capture.terminate()
    capture.wait(10)
    out = subprocess.run([tshark, '-r', capture_file, '-X', 'lua_script:' + dissector, '-Y', 'citp', '-T', 'fields',
                          '-E', 'separator=|', '-e', 'citp.content', '-e', 'msex.type', '-e', 'citp.ploc.port',
                          '-e', 'msex.width', '-e', 'msex.height', '-e', 'msex.name', '-e', 'msex.record.text'],
                         capture_output=True, text=True)
    seen = set()
    for line in out.stdout.splitlines():
        content, kinds, ploc_port, widths, heights, names, text = (line.split('|') + [''] * 7)[:7]
        for kind in kinds.split(','):
            seen.add(kind)
        if ploc_port == '4829': seen.add('PLoc 4829')
        if 'StFr' in kinds and widths.split(',')[0] == '100' and heights.split(',')[0] == '100': seen.add('StFr 100x100')
        if 'VSrc' in kinds and names.split(',')[:2] == ['Output', 'Layer 1']: seen.add('VSrc names')
        if 'Hello, world; again' in text: seen.add('Recd text')
    for wanted in ('PLoc 4829', 'GELI', 'ELIn', 'GEIn', 'MEIn', 'GETh', 'EThn', 'GELT', 'ELTh', 'GVSr', 'VSrc names',
                   'RqSt', 'StFr 100x100', 'Recd text'):
        check(wanted in seen, 'tshark with the CITP dissector did not show %s (%s)' % (wanted, out.stderr.strip()[:300]))

# After a restart without the option the recorded elements are still listed, and record commands
# from the network are off even for the peer trusted before.
for h in held: h.close()
stream_frames(0.2)   # what the first run still had on its way
listener.settimeout(5)
server = start_server()
try:
    ploc = listener.recv(2000)
    while ploc[16:24] != b'PINFPLoc': ploc = listener.recv(2000)
    port = struct.unpack_from('<H', ploc, 24)[0]
    good = connect()
    recorded = [e for m in until_marker(good, msex(b'GEIn', bytes([1, 10, 0]))) for e in element_info(m)[1]]
    check([e[0] for e in recorded] == [3, 4], 'after a restart library 10 lists %r' % (recorded,))
    record(good, 1, text=b'Again')
    record(good, 3, 10, 5)
    sources(good)
    check(not os.path.exists(os.path.join(work, 'show', 'media', '010', '005_text.txt')), 'recording was on without the option')
finally:
    stop(server)

for f in failures: print('FAIL:', f)
sys.exit(1 if failures else 0)
