#!/usr/bin/env python3
"""End to end, under Xvfb in a network namespace of its own: with pixmaps.csv in the data folder
and a red clip on layer 1, the server sends the top tenth of its output as ArtDmx universe 0
(FF0000 x 10) about 33 times a second, and a 171-pixel fixture as universes 5 and 6; tshark reads
them off loopback."""
import os, shutil, socket, struct, subprocess, sys, tempfile, time

probe, ffmpeg = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp()
os.makedirs(os.path.join(work, 'user', 'firmware'))   # an installed server's firmware folder
bank = os.path.join(work, 'show', 'media', '001_Bank')
os.makedirs(bank)
subprocess.run([ffmpeg, '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=0xff0000:size=320x240:rate=25:duration=1,format=rgb24',
                '-c:v', 'rawvideo', '-pix_fmt', 'rgb24', os.path.join(bank, '001_red.nut')], check=True)
with open(os.path.join(work, 'pixmaps.csv'), 'w') as f:
    f.write('# universe,offset,width,height,left,top,width,height\n0,0,10,1,0,0,1,0.1\n5,0,171,1,0.1,0.1,0.8,0.8\n')

def artdmx(data, seq):
    return (b'Art-Net\0' + struct.pack('<H', 0x5000) + struct.pack('>H', 14) + bytes([seq, 0]) +
            struct.pack('<H', 0) + struct.pack('>H', len(data)) + bytes(data))

def control():
    u = [0] * 512
    def word(ch, v): u[ch - 1], u[ch] = v >> 8, v & 255
    for base in (0, 100):        # the output block and layer 1's block
        u[base] = 255
        for off in (2, 4, 6, 8, 10): word(base + off, 32768)
    u[12:15] = [255, 255, 255]
    for ch, v in ((24, 0), (26, 65535), (28, 0), (30, 0), (32, 65535), (34, 65535), (36, 65535), (38, 0)):
        word(ch, v)
    u[113:116] = [255, 255, 255]
    u[121], u[122] = 1, 1        # folder 1, file 1
    word(130, 39321)
    u[131] = 2
    u[134] = 255
    return u

failures = []
out = subprocess.Popen([probe], cwd=work, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
pcap = os.path.join(work, 'out.pcap')
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
try:
    out.stdin.write('window\n'); out.stdin.flush(); out.stdout.readline()
    seq, end = 0, time.time() + 1.5
    while time.time() < end:         # the clip is chosen and shown
        seq = seq % 255 + 1
        sender.sendto(artdmx(control(), seq), ('127.0.0.1', 6454))
        time.sleep(0.03)
    # Three seconds of the server's own datagrams (from UDP 6454; the control above comes from
    # another port and has stopped).
    subprocess.run(['tshark', '-q', '-i', 'lo', '-a', 'duration:3', '-f', 'udp src port 6454', '-w', pcap],
                   check=True, capture_output=True)
    fields = subprocess.run(['tshark', '-r', pcap, '-Y', 'artnet.output.universe', '-T', 'fields',
                             '-e', 'artnet.output.universe', '-e', 'dmx_chan.data_filter'],
                            capture_output=True, text=True, check=True).stdout.split('\n')
    frames = {}
    for line in fields:
        if not line.strip(): continue
        uni, data = line.split('\t')
        frames.setdefault(int(uni), []).append(bytes.fromhex(data.replace(':', '')))
    if sorted(frames) != [0, 5, 6]: failures.append('universes sent: %s' % sorted(frames))
    zero = frames.get(0, [])
    if not 80 <= len(zero) <= 115: failures.append('%d frames of universe 0 in 3 s' % len(zero))
    # FF0000 in whole pixels from the fixture's first channel, and nothing after its last (the clip
    # is made in RGB, so its red is exact).
    def red_pixels(d, n):
        return d == bytes.fromhex('ff0000') * n + bytes(512 - 3 * n)
    bad = [d[:36].hex() for d in zero if not red_pixels(d, 10)]
    if bad: failures.append('universe 0 carried %s' % sorted(set(bad)))
    if not all(red_pixels(d, 170) for d in frames.get(5, [])): failures.append('universe 5 was not 170 red pixels')
    if not all(red_pixels(d, 1) for d in frames.get(6, [])): failures.append('universe 6 was not one red pixel')
    # The capture may begin or end inside a frame's three datagrams.
    if abs(len(frames.get(5, [])) - len(zero)) > 1 or abs(len(frames.get(6, [])) - len(zero)) > 1:
        failures.append('universes 5 and 6 were not sent with every frame')
    malformed = subprocess.run(['tshark', '-r', pcap, '-Y', '_ws.malformed'], capture_output=True, text=True).stdout
    if malformed.strip(): failures.append('malformed datagrams: ' + malformed)
finally:
    try:
        out.stdin.write('quit\n'); out.stdin.flush()
    except Exception: pass
    out.wait(10)
    shutil.rmtree(work, ignore_errors=True)

if out.returncode != 0: failures.append('the probe ended with %d' % out.returncode)
for f in failures: print('FAIL:', f)
sys.exit(1 if failures else 0)
