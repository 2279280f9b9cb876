#!/usr/bin/env python3
"""The started media server's output under load: Xvfb with one 1920x1080 screen, the server full
screen on it (its settings file was read), in a network namespace of its own. ArtDmx from
127.0.0.1 plays the same 720p25 clip (H.264, every frame a key frame, as the library converts
to) on the first N layers, looping; with N = 0 nothing plays. For each N it prints the output's
frames a second (the server's own once-a-second count in its log) and the server's CPU as a share
of one core (from /proc), both the median over the measured seconds.
Usage: bench/media_output.py [server, default build/release/apps/stelmar-server/stelmar-server]
Environment: LAYERS="0 1 8", SECONDS_=20 (measured), WARMUP=8 (from the clip's start to measuring),
LOGMASK=10 (the server's log categories, hexadecimal: 90 adds each pass's timings), KEEPLOG=folder
(the server's logs are copied there). The count is of the clock's frames: with nothing playing the
output is not composed again, so only the CPU says what an idle frame costs.
For each N > 0 it also runs the floor (bench/media_floor_tool from the same build: N fresh
720p YUV pictures drawn a frame, nothing else) on the same screen just before, and prints its
frames a second and the server's share of it.
Goals: at least 70% of the floor's frame rate with 1, 4 and 8 layers, and 25 frames a second
wherever the floor allows it; at most 30% of one core with nothing playing."""
import glob, os, re, shutil, socket, struct, subprocess, sys, tempfile, time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
server = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                         os.path.join(root, 'build/release/apps/stelmar-server/stelmar-server'))
floor_tool = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(server))), 'bench', 'media_floor_tool')
layer_counts = [int(n) for n in os.environ.get('LAYERS', '0 1 4 8').split()]
seconds = int(os.environ.get('SECONDS_', '20'))
warmup = int(os.environ.get('WARMUP', '8'))

# Under Xvfb and in a namespace of our own: the script starts itself again inside both.
if os.environ.get('MEDIA_OUTPUT_INSIDE') != '1':
    env = dict(os.environ, MEDIA_OUTPUT_INSIDE='1')
    cmd = ['xvfb-run', '-a', '-s', '-screen 0 1920x1080x24', 'unshare', '-rn', 'sh', '-c',
           'ip link set lo up && exec "$@"', 'sh', sys.executable, os.path.abspath(__file__), server]
    sys.exit(subprocess.run(cmd, env=env).returncode)

work = tempfile.mkdtemp(prefix='stelmar-bench-')
bank = os.path.join(work, 'show', 'media', '001_Bank')
os.makedirs(bank)
subprocess.run(['ffmpeg', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=size=1280x720:rate=25:duration=10',
                '-c:v', 'libx264', '-g', '1', '-bf', '0', '-pix_fmt', 'yuv420p', '-preset', 'veryfast',
                os.path.join(bank, '001_clip.mov')], check=True)
# The D lines: frames a second.
with open(os.path.join(work, 'extendedlogging'), 'w') as f: f.write(os.environ.get('LOGMASK', '10') + '\n')
env = dict(os.environ, HOME=work, QT_QPA_PLATFORM='xcb')
# Full screen needs a window manager.
wm = subprocess.Popen(['openbox', '--sm-disable'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def artdmx(data, seq):
    return (b'Art-Net\0' + struct.pack('<H', 0x5000) + struct.pack('>H', 14) + bytes([seq, 0]) +
            struct.pack('<H', 0) + struct.pack('>H', len(data)) + bytes(data))

def universe(playing):
    u = [0] * 512
    def word(ch, v): u[ch - 1], u[ch] = v >> 8, v & 255
    u[0] = 255                                   # output intensity
    for off in (2, 4, 6, 8, 10): word(off, 32768)
    u[12:15] = [255, 255, 255]
    for ch, v in ((24, 0), (26, 65535), (28, 0), (30, 0), (32, 65535), (34, 65535), (36, 65535), (38, 0)):
        word(ch, v)                              # keystone at the unit corners
    for k in range(playing):                     # layer k's block starts at channel 101 + 50 k
        b = 100 + 50 * k
        u[b] = 255
        for off in (2, 4, 6, 8, 10): word(b + off, 32768)
        u[b + 13:b + 16] = [255, 255, 255]
        u[b + 21], u[b + 22] = 1, 1              # folder 1, file 1
        u[b + 26:b + 29] = [0, 0, 249]           # end frame: the whole clip
        word(b + 30, 39321)                      # speed 1
        u[b + 31] = 2                            # loop
        u[b + 34] = 255
    return u

sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
seq = [0]
def send(u, duration):
    end = time.time() + duration
    while time.time() < end:
        seq[0] = seq[0] % 255 + 1
        sender.sendto(artdmx(u, seq[0]), ('127.0.0.1', 6454))
        time.sleep(0.03)

def cpu_ticks(pid):
    with open('/proc/%d/stat' % pid) as f: fields = f.read().rsplit(')', 1)[1].split()
    return int(fields[11]) + int(fields[12])

def log_text():
    return ''.join(open(p, errors='replace').read() for p in sorted(glob.glob(os.path.join(work, 'log', '*.log'))))

def median(values):
    v = sorted(values)
    return v[len(v) // 2] if v else float('nan')

def start():
    proc = subprocess.Popen([server], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.time() + 30
    while 'Output ' not in log_text() and time.time() < end: time.sleep(0.2)
    return proc

def stop(proc):
    proc.terminate()
    try: proc.wait(20)
    except subprocess.TimeoutExpired: proc.kill(); proc.wait()

hz = os.sysconf('SC_CLK_TCK')

def floor_fps(n):
    """The floor's median frames a second for n layers, or None without the tool."""
    if not os.path.exists(floor_tool): return None
    out = subprocess.run([floor_tool, str(n), str(seconds), '2'], capture_output=True, text=True,
                         timeout=seconds + 60, env=dict(os.environ, QT_QPA_PLATFORM='xcb')).stdout
    values = [float(v) for v in re.findall(r': ([0-9.]+) frames a second', out)]
    return median(values) if values else None
try:
    # A first start writes the settings file; from then on the server starts full screen.
    stop(start())
    for n in layer_counts:
        floor = floor_fps(n) if n > 0 else None
        for p in glob.glob(os.path.join(work, 'log', '*.log')): os.remove(p)
        proc = start()
        send(universe(n), warmup)
        shares = []
        before_lines = len(re.findall(r'Output (\d+) frames a second', log_text()))
        for _ in range(seconds):
            t0, c0 = time.time(), cpu_ticks(proc.pid)
            send(universe(n), 1.0)
            shares.append(100.0 * (cpu_ticks(proc.pid) - c0) / hz / (time.time() - t0))
        fps = [int(v) for v in re.findall(r'Output (\d+) frames a second', log_text())[before_lines:]]
        geometry = subprocess.run(['xdotool', 'search', '--name', '^Stelmar \\('], capture_output=True, text=True).stdout.split()
        size = ''
        if geometry:
            info = subprocess.run(['xwininfo', '-id', geometry[0]], capture_output=True, text=True).stdout
            m = re.search(r'Width:\s+(\d+).*Height:\s+(\d+)', info, re.S)
            size = '%sx%s' % m.groups() if m else ''
        print('layers %d: output %s fps (median of %d seconds, min %s max %s), CPU %.0f%% of one core (median, min %.0f max %.0f), window %s'
              % (n, median(fps), len(fps), min(fps, default='-'), max(fps, default='-'), median(shares),
                 min(shares), max(shares), size), flush=True)
        if floor:
            print('layers %d: floor %.1f fps, the server at %.0f%% of it' % (n, floor, 100.0 * median(fps) / floor), flush=True)
        stop(proc)
finally:
    wm.terminate()
    wm.wait()
    if os.environ.get('KEEPLOG'): shutil.copytree(os.path.join(work, 'log'), os.environ['KEEPLOG'], dirs_exist_ok=True)
    shutil.rmtree(work, ignore_errors=True)
