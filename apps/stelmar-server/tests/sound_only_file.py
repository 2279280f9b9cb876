#!/usr/bin/env python3
"""End to end, under Xvfb in a network namespace of its own, with a PulseAudio daemon of the
test's own whose only sink is a stereo null sink: ArtDmx selects a sound-only file (a 1 kHz tone,
no pictures) on layer 1 with the layer's audio pan hard left. The sink's monitor hears the tone on
the left and nothing on the right; so it stays when the layer's intensity is lowered, and when the
next file is selected with the pan channel left as it was (the console sends it only when it moves).
A file selected at speed 4 (File and Speed in one frame) stays silent, as a movie's sound does,
until Speed comes back to 1."""
import array, glob, os, shutil, socket, struct, subprocess, sys, tempfile, time

server, ffmpeg = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp()
os.makedirs(os.path.join(work, 'user', 'firmware'))   # an installed server's firmware folder
bank = os.path.join(work, 'show', 'media', '001_Bank')
os.makedirs(bank)
for n, f in ((1, 1000), (2, 700)):
    subprocess.run([ffmpeg, '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'sine=f=%d:r=48000:d=8' % f,
                    '-c:a', 'pcm_s16le', os.path.join(bank, '%03d_tone.wav' % n)], check=True)

pulse_dir = os.path.join(work, 'pulse')
os.makedirs(pulse_dir, mode=0o700)
socket_path = os.path.join(pulse_dir, 'native')
env = dict(os.environ, HOME=work, XDG_RUNTIME_DIR=pulse_dir, PULSE_RUNTIME_PATH=os.path.join(pulse_dir, 'rt'),
           PULSE_SERVER='unix:' + socket_path, QT_QPA_PLATFORM='xcb', ASAN_OPTIONS='detect_leaks=0')
pulse = subprocess.Popen(['pulseaudio', '-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
                          '-L', 'module-null-sink sink_name=tone channels=2 rate=48000',
                          '-L', 'module-native-protocol-unix socket=%s auth-anonymous=1' % socket_path],
                         env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
for _ in range(100):
    if os.path.exists(socket_path): break
    time.sleep(0.05)
for _ in range(100):
    if subprocess.run(['pactl', 'info'], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
        break
    time.sleep(0.05)

def artdmx(data, seq):
    return (b'Art-Net\0' + struct.pack('<H', 0x5000) + struct.pack('>H', 14) + bytes([seq, 0]) +
            struct.pack('<H', 0) + struct.pack('>H', len(data)) + bytes(data))

def control(intensity, file=1, speed=39321):
    u = [0] * 512
    def word(ch, v): u[ch - 1], u[ch] = v >> 8, v & 255
    for base in (0, 100):        # the output block and layer 1's block
        u[base] = 255
        for off in (2, 4, 6, 8, 10): word(base + off, 32768)
    u[12:15] = [255, 255, 255]
    for ch, v in ((24, 0), (26, 65535), (28, 0), (30, 0), (32, 65535), (34, 65535), (36, 65535), (38, 0)):
        word(ch, v)
    u[40] = 255                  # the output's audio volume
    u[113:116] = [255, 255, 255]
    u[121], u[122] = 1, file
    u[126:129] = [0, 0, 199]     # end frame: the whole file
    word(130, speed)             # 39321: speed 1
    u[131] = 2                   # loop
    u[134] = 255
    u[100] = intensity           # layer 1's intensity
    u[140], u[141] = 26, 0       # audio gain about 1, pan hard left
    return u

sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
seq = [0]
def send(u, seconds):
    end = time.time() + seconds
    while time.time() < end:
        seq[0] = seq[0] % 255 + 1
        sender.sendto(artdmx(u, seq[0]), ('127.0.0.1', 6454))
        time.sleep(0.03)

def record(u, seconds):
    """What the sink played while u was sent: (left samples, right samples)."""
    raw = os.path.join(work, 'heard.raw')
    rec = subprocess.Popen(['parec', '-d', 'tone.monitor', '--raw', '--format=s16le', '--rate=48000', '--channels=2',
                            '--file-format=raw', raw], env=env)
    send(u, seconds)
    rec.terminate()
    rec.wait(5)
    s = array.array('h', open(raw, 'rb').read())
    return s[0::2], s[1::2]

def peak(samples): return max((abs(v) for v in samples), default=0)

failures = []
proc = subprocess.Popen([server], cwd=work, env=env)
try:
    # The server's start-up takes its time on a busy machine: until the tone is heard.
    end = time.time() + 30
    while True:
        left, right = record(control(255), 1.0)
        if peak(left) >= 2000 or time.time() > end: break
    steps = [('first file', control(255)), ('intensity lowered', control(153)), ('next file', control(153, 2))]
    for what, u in steps:
        send(u, 0.5)             # the change reaches the sink
        left, right = record(u, 1.5)
        if peak(left) < 1000: failures.append('%s: no tone on the left (peak %d)' % (what, peak(left)))
        if peak(right) > 100: failures.append('%s: the tone on the right (peak %d)' % (what, peak(right)))
    # What the sound server still holds of the file before plays out first.
    fast = control(255, 1, int(round((4 + 5) / 10 * 65535)))
    end = time.time() + 8
    while True:
        left, right = record(fast, 1.0)
        if peak(left) <= 100 or time.time() > end: break
    if peak(left) > 100: failures.append('loaded at speed 4: the tone sounds (peak %d)' % peak(left))
    send(control(255, 1), 0.5)
    left, right = record(control(255, 1), 1.5)
    if peak(left) < 1000: failures.append('speed back at 1: no tone (peak %d)' % peak(left))
finally:
    proc.terminate()
    code = proc.wait(20)
    pulse.terminate()
    pulse.wait(5)
    logs = ''.join(open(log, errors='replace').read() for log in glob.glob(os.path.join(work, 'log', '*.log')))
    if failures: print(logs[-6000:])
    shutil.rmtree(work, ignore_errors=True)
if code != 0: failures.append('the server ended with %d' % code)
for f in failures: print('FAIL:', f)
sys.exit(1 if failures else 0)
