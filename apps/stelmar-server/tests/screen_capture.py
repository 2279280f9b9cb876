#!/usr/bin/env python3
"""End to end, under Xvfb in a network namespace of its own: `stelmar-server -s` streams the red
desktop area of the feed that tystatus.dat names as MSEX stream frames, about 5 JPEGs a second at
the feed's 143 x 64, lists the feed as its video source, announces "Streaming", sends the feed as
RGB pixels in ArtDmx that tshark decodes, and writes the file back at the end with the feed's name
whole. A second run: 200 universes are sent as 64. A third: the heads of a show file's grid.
Twelve feeds are all listed and kept across a restart; without a status file the feed made first
is listed with its name."""
import glob, os, shutil, signal, socket, struct, subprocess, sys, tempfile, time
from server_waits import until

program, tshark = sys.argv[1], sys.argv[2]
ffmpeg, ffprobe = shutil.which('ffmpeg'), shutil.which('ffprobe')
# The server's interface is the one tystatus.dat names: 127.0.0.1.
SERVER, PEER, ANNOUNCE = '127.0.0.1', '127.10.0.2', ('127.10.0.9', 4809)
work = tempfile.mkdtemp()
os.makedirs(os.path.join(work, 'user', 'firmware'))   # an installed server's firmware folder
os.makedirs(os.path.join(work, 'show'))   # the data folder is the working folder
failures = []
def check(ok, what):
    if not ok: failures.append(what)

def root_pixel(x, y):
    """The R, G, B bytes of the desktop at x, y, as the X server holds them."""
    return subprocess.run([ffmpeg, '-v', 'error', '-f', 'x11grab', '-video_size', '1x1', '-i',
                           '%s+%d,%d' % (os.environ['DISPLAY'], x, y), '-frames:v', '1', '-f', 'rawvideo',
                           '-pix_fmt', 'rgb24', '-'], capture_output=True).stdout
def red_window():
    """A red window over the feed's area (500, 400, 400 x 179) and round it, once it is drawn: its
    corners and middle read red on the desktop (a window mapped is not yet a window painted)."""
    window = subprocess.Popen(['xmessage', '-geometry', '600x300+450+350', '-bg', '#ff0000', '-fg', '#ff0000', '-buttons', '', ' '])
    drawn = until(lambda: all(root_pixel(x, y) == b'\xff\x00\x00' for x, y in ((501, 401), (700, 489), (898, 577))))
    check(drawn, 'the red window is drawn over the feed\'s area')
    return window

def status_file(feeds, outputs):
    with open(os.path.join(work, 'tystatus.dat'), 'w') as f:
        f.write('\\ Tessary status file\n\\ \nV,0055,"Stelmar 1";\n' + feeds + 'en,7f000001,ff000000;\n' + outputs)
red = red_window()
# Feed 0 as 10 x 2 RGB pixels from channel 1, 3 apart; feed 1 asks for universe 64, which is past the last.
status_file('ef,00,0,500,400,400,179,1,143,64,05,"Red, area; one",1;\n'
            'ef,01,0,500,400,400,179,1,143,64,05,"Two",1;\n',
            'ed,00,1,100,0,0,"RGB",10,2,1,3,0,"",0;\ned,01,1,100,0,64,"RGB",10,2,1,3,0,"",0;\n')
capture_file = os.path.join(work, 'artnet.pcap')
capture = subprocess.Popen([tshark, '-q', '-i', 'lo', '-w', capture_file, '-f', 'udp port 6454'], stderr=subprocess.PIPE, text=True)
for line in capture.stderr:
    if 'Capture started' in line: break  # 'Capturing on' comes before the capture runs

def citp(content, payload):
    return b'CITP' + bytes([1, 0, 0, 0]) + struct.pack('<IHH', 20 + len(payload), 1, 0) + content + payload
def msex(kind, body=b''):
    return citp(b'MSEX', bytes([1, 0]) + kind + body)
def recv_exact(s, n):
    data = b''
    while len(data) < n:
        part = s.recv(n - len(data))
        if not part: raise ConnectionError('closed')
        data += part
    return data

listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
listener.bind(ANNOUNCE)
listener.settimeout(8)
env = dict(os.environ, STELMAR_CITP_ANNOUNCE='%s:%d' % ANNOUNCE, HOME=work)
def stop_server():
    server.send_signal(signal.SIGTERM)
    try:
        server.wait(15)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()

server = subprocess.Popen([program, '-s'], cwd=work, env=env)
try:
    ploc = listener.recv(2000)
    while ploc[16:24] != b'PINFPLoc': ploc = listener.recv(2000)
    check(ploc.endswith(b'Streaming\0'), 'PLoc state %r' % ploc[-12:])
    port = struct.unpack_from('<H', ploc, 24)[0]
    s = socket.socket(); s.bind((PEER, 0)); s.settimeout(5); s.connect((SERVER, port))
    s.sendall(msex(b'GVSr'))
    head = recv_exact(s, 20)
    m = head + recv_exact(s, struct.unpack_from('<I', head, 8)[0] - 20)
    count, sid = struct.unpack_from('<HH', m, 26)
    name = m[30:m.index(b'\0\0', 30) + 1].decode('utf-16-le')
    check(m[22:26] == b'VSrc' and count == 2 and sid == 0 and name == 'Red, area; one', 'VSrc %r' % m[26:80])

    s.sendall(msex(b'RqSt', struct.pack('<H', 0) + b'JPEG' + struct.pack('<HHBB', 143, 64, 5, 3)))
    frames, end = [], time.time() + 4
    while time.time() < end:
        listener.settimeout(max(0.05, end - time.time()))
        try:
            d = listener.recv(70000)
        except socket.timeout:
            break
        if d[22:26] == b'StFr': frames.append((time.time(), d))
    span = frames[-1][0] - frames[0][0] if len(frames) > 1 else 0
    check(10 <= len(frames) <= 20 and 2.0 <= span <= 3.5, '%d frames over %.1f s' % (len(frames), span))
    if frames:
        d = frames[len(frames) // 2][1]
        width, height, size = struct.unpack_from('<HHH', d, 32)
        check((width, height, size) == (143, 64, len(d) - 38) and d[28:32] == b'JPEG', 'StFr header %r' % d[20:38])
        probe = subprocess.run([ffprobe, '-v', 'error', '-f', 'jpeg_pipe', '-i', '-', '-show_entries', 'stream=width,height',
                                '-of', 'csv=p=0'], input=d[38:], capture_output=True)
        check(probe.stdout.decode().strip() == '143,64', 'ffprobe reads %r' % probe.stdout)
        rgb = subprocess.run([ffmpeg, '-v', 'error', '-f', 'jpeg_pipe', '-i', '-', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'],
                             input=d[38:], capture_output=True).stdout
        at = (32 * 143 + 71) * 3
        check(len(rgb) == 143 * 64 * 3 and rgb[at] > 220 and rgb[at + 1] < 40 and rgb[at + 2] < 40,
              'the middle pixel is %r' % rgb[at:at + 3])
    # Raw pixels in the format asked for: RGBA is four bytes a pixel, labelled RGBA.
    s.sendall(msex(b'RqSt', struct.pack('<H', 0) + b'RGBA' + struct.pack('<HHBB', 143, 64, 5, 1)))
    rgba, end = None, time.time() + 4
    while time.time() < end and rgba is None:
        listener.settimeout(max(0.05, end - time.time()))
        try:
            d = listener.recv(70000)
        except socket.timeout:
            break
        if d[22:26] == b'StFr' and d[28:32] != b'JPEG': rgba = d
    at = 38 + (32 * 143 + 71) * 4
    check(rgba is not None and rgba[28:32] == b'RGBA' and len(rgba) == 38 + 143 * 64 * 4 and
          rgba[at] > 220 and rgba[at + 1] < 40 and rgba[at + 3] == 255,
          'the RGBA frame is %r' % ((rgba[28:32], len(rgba)) if rgba else None,))
finally:
    stop_server()
    check(server.returncode == 0, 'the server ended with %s' % server.returncode)
    red.kill()

capture.terminate()
capture.wait(10)
# Pixel (3, 1) is the 14th pixel: channels 40 to 42 of universe 0 are full red.
out = subprocess.run([tshark, '-r', capture_file, '-Y', 'artnet.output.universe == 0', '-T', 'fields', '-e', 'dmx_chan.data_filter'],
                     capture_output=True, text=True).stdout.split()
check(len(out) >= 5, '%d ArtDmx packets of universe 0' % len(out))
if out:
    data = bytes.fromhex(out[-1].replace(':', ''))
    check(len(data) == 512 and data[39:42] == b'\xff\x00\x00' and data[0:3] == b'\xff\x00\x00' and data[60] == 0,
          'ArtDmx channels 1-3 %r, 40-42 %r, 61 %r' % (data[0:3], data[39:42], data[60:61]))
log = open(sorted(glob.glob(os.path.join(work, 'log', 'stelmar-server_*.log')))[-1]).read()
check('Start universe 64 is past the last universe (63)' in log, 'no error for start universe 64')
check('Screen DMX output: Transmitting\n' in log, 'feed 0 did not say Transmitting')

saved = open(os.path.join(work, 'tystatus.dat')).read()
for record in ('ef,00,0,500,400,400,179,1,143,64,05,"Red, area; one",1;\n', 'en,7f000001,ff000000;\n',
               'ed,00,1,100,0,0,"RGB",10,2,1,3,0,"",0;\n'):
    check(record in saved, 'tystatus.dat lacks %r: %r' % (record, saved))
check(saved.index('ef,01') < saved.index('en,') < saved.index('ed,00'), 'tystatus.dat record order')

# 200 universes of pixels from universe 0: 64 are sent, and the status says so.
status_file('ef,00,0,500,400,400,179,0,200,170,05,"Wide",1;\n', 'ed,00,1,100,0,0,"RGB",200,170,1,3,0,"",0;\n')
server = subprocess.Popen([program, '-s'], cwd=work, env=env)
deadline = time.time() + 10
while time.time() < deadline:
    time.sleep(0.5)
    logs = sorted(glob.glob(os.path.join(work, 'log', 'stelmar-server_*.log')))
    if 'Transmitting (limited to 64 universes)' in open(logs[-1]).read(): break
server.send_signal(signal.SIGTERM)
server.wait(15)
check('Transmitting (limited to 64 universes)' in open(sorted(glob.glob(os.path.join(work, 'log', 'stelmar-server_*.log')))[-1]).read(),
      '200 universes were not limited to 64')
# The advanced setup: grid 2 of the show file has two heads from channel 1025 (universe 2), each
# intensity, red, green, blue and a channel whose default is 77; sent from start universe 5. The
# second feed asks for a grid number past the last and halts with its status.
shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'pixel_grid.shw'), os.path.join(work, 'show'))
grid_show = os.path.join(work, 'show', 'pixel_grid.shw')
status_file('ef,00,0,500,400,400,179,1,143,64,05,"Grid",1;\n' 'ef,01,0,500,400,400,179,1,143,64,05,"Past",1;\n',
            'ed,00,1,100,0,5,"RGB",0,0,1,3,1,"%s",2;\ned,01,1,100,0,20,"RGB",0,0,1,3,1,"%s",6000;\n' % (grid_show, grid_show))
capture_file = os.path.join(work, 'grid.pcap')
capture = subprocess.Popen([tshark, '-q', '-i', 'lo', '-w', capture_file, '-f', 'udp port 6454'], stderr=subprocess.PIPE, text=True)
for line in capture.stderr:
    if 'Capture started' in line: break
# The red window is drawn before the server captures, so every picture it sends is of it.
red = red_window()
server = subprocess.Popen([program, '-s'], cwd=work, env=env)
deadline = time.time() + 15
def grid_log():
    return open(sorted(glob.glob(os.path.join(work, 'log', 'stelmar-server_*.log')))[-1]).read()
RED_HEADS = bytes([255, 255, 0, 0, 77, 255, 255, 0, 0, 77])
def universe_5():
    out = subprocess.run([tshark, '-r', capture_file, '-Y', 'artnet.output.universe == 5', '-T', 'fields', '-e', 'dmx_chan.data_filter'],
                         capture_output=True, text=True).stdout.split()
    return [bytes.fromhex(o.replace(':', '')) for o in out]
# Until the capture file holds the red heads (the capture writes as it goes).
while time.time() < deadline:
    time.sleep(0.5)
    if 'Grid number out of range' in grid_log() and any(d[0:10] == RED_HEADS for d in universe_5()): break
server.send_signal(signal.SIGTERM)
server.wait(15)
red.kill()
capture.terminate()
capture.wait(10)
check('Screen DMX output: Grid number out of range' in grid_log(), 'grid 6000 was not refused')
check('Screen DMX output: Transmitting\n' in grid_log(), 'the grid feed did not say Transmitting')
grid_heads = universe_5()
check(any(d[0:10] == RED_HEADS and not any(d[10:]) for d in grid_heads),
      'the grid heads in universe 5 are %r' % [d[0:12] for d in grid_heads[-3:]])
others = subprocess.run([tshark, '-r', capture_file, '-Y', 'artnet.output.universe != 5', '-T', 'fields', '-e', 'artnet.output.universe'],
                        capture_output=True, text=True).stdout.split()
check(not others, 'universes other than 5 were sent: %r' % sorted(set(others)))

def video_sources():
    """The (id, name) entries of the running server's VSrc answer."""
    # An announcement of the run before may still wait in the listener: its port is closed.
    while True:
        ploc = listener.recv(2000)
        if ploc[16:24] != b'PINFPLoc': continue
        port = struct.unpack_from('<H', ploc, 24)[0]
        s = socket.socket(); s.bind((PEER, 0)); s.settimeout(5)
        try:
            s.connect((SERVER, port))
            break
        except ConnectionRefusedError:
            s.close()
    s.sendall(msex(b'GVSr'))
    head = recv_exact(s, 20)
    m = head + recv_exact(s, struct.unpack_from('<I', head, 8)[0] - 20)
    s.close()
    count, at, sources = struct.unpack_from('<H', m, 26)[0], 28, []
    for _ in range(count):
        sid, at = struct.unpack_from('<H', m, at)[0], at + 2
        end = at
        while m[end:end + 2] != b'\0\0': end += 2
        sources.append((sid, m[at:end].decode('utf-16-le')))
        at = end + 2 + 8   # the name's end, physical output, layer, flags, width, height
    return sources

# Twelve feeds: all listed, all kept across a restart.
status_file(''.join('ef,%02x,0,500,400,400,179,1,143,64,05,"F%d",1;\n' % (i, i) for i in range(12)), '')
for run in range(2):
    server = subprocess.Popen([program, '-s'], cwd=work, env=env)
    try:
        sources = video_sources()
        check(sources == [(i, 'F%d' % i) for i in range(12)], 'run %d: the twelve feeds as sources: %r' % (run, sources))
    finally:
        stop_server()
saved = open(os.path.join(work, 'tystatus.dat')).read()
check('ef,0b,0,500,400,400,179,1,143,64,05,"F11",1;\n' in saved, 'the twelfth feed kept: %r' % saved)

# Without a status file the first feed is made, still without a name.
os.remove(os.path.join(work, 'tystatus.dat'))
server = subprocess.Popen([program, '-s'], cwd=work, env=env)
try:
    sources = video_sources()
    check(sources == [(0, '')], 'the first feed\'s source: %r' % sources)
finally:
    stop_server()

for f in failures: print('FAIL:', f)
sys.exit(1 if failures else 0)
