#!/usr/bin/env python3
"""End to end, under Xvfb in a network namespace of its own, with a PulseAudio daemon of the
test's own whose only sink is a null sink: ArtDmx selects a movie with a 1 kHz tone on layer 1,
with audio gain and the output's audio volume up; the sink's monitor records the tone from the
started server, and its measured frequency is 1000 +- 5 Hz with no silent 10 ms in two seconds of it
(three tries: a busy machine may hold the pictures up),
the sound following the pictures the server shows. The layer's gain at 0 silences it. A movie with AAC sound put in the
drop folder is converted into the library, and its 750 Hz tone then plays on the layer the same way.
File and Speed changed together, in one ArtDmx frame or in two 5 ms apart, 10 times each (the layer
tests make 50 of each on a test clock): the tone is heard after every load at speed 1 and after none
at another speed. While a clip sounds, a new clip (a 720p one among them) with Speed 1.5 sent 5 to 400 ms
after it: the sound stops within 300 ms and stays off."""
import array, glob, os, shutil, socket, struct, subprocess, sys, tempfile, time

server, ffmpeg = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp()
os.makedirs(os.path.join(work, 'user', 'firmware'))   # an installed server's firmware folder
bank = os.path.join(work, 'show', 'media', '001_Bank')
os.makedirs(bank)
subprocess.run([ffmpeg, '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=blue:size=160x120:rate=25:duration=8',
                '-f', 'lavfi', '-i', 'sine=f=1000:r=48000:d=8', '-c:v', 'mjpeg', '-c:a', 'pcm_s16le', '-shortest',
                os.path.join(bank, '001_tone.mov')], check=True)
shutil.copy(os.path.join(bank, '001_tone.mov'), os.path.join(bank, '002_tone.mov'))
# A 720p movie takes the decoder long enough to open that a speed sent just after it finds the
# sound's start still on its way.
subprocess.run([ffmpeg, '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=green:size=1280x720:rate=25:duration=8',
                '-f', 'lavfi', '-i', 'sine=f=1000:r=48000:d=8', '-c:v', 'mjpeg', '-q:v', '8', '-c:a', 'pcm_s16le',
                '-shortest', os.path.join(bank, '003_tone_720p.mov')], check=True)
# AAC is not played in a movie as it is: the drop folder's conversion gives the library's copy PCM
# sound. Made here, put in the drop folder of a user library once the server runs.
drop = os.path.join(work, 'convert', '010_Clips')
os.makedirs(drop)
aac_movie = os.path.join(work, '001_aac_tone.mov')
subprocess.run([ffmpeg, '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=red:size=160x120:rate=25:duration=8',
                '-f', 'lavfi', '-i', 'sine=f=750:r=48000:d=8', '-c:v', 'mjpeg', '-c:a', 'aac', '-shortest', aac_movie],
               check=True)


pulse_dir = os.path.join(work, 'pulse')
os.makedirs(pulse_dir, mode=0o700)
socket_path = os.path.join(pulse_dir, 'native')
env = dict(os.environ, HOME=work, XDG_RUNTIME_DIR=pulse_dir, PULSE_RUNTIME_PATH=os.path.join(pulse_dir, 'rt'),
           PULSE_SERVER='unix:' + socket_path, QT_QPA_PLATFORM='xcb', ASAN_OPTIONS='detect_leaks=0')
pulse = subprocess.Popen(['pulseaudio', '-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
                          '-L', 'module-null-sink sink_name=tone',
                          '-L', 'module-native-protocol-unix socket=%s auth-anonymous=1' % socket_path],
                         env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
for _ in range(100):
    if os.path.exists(socket_path): break
    time.sleep(0.05)
# Ready, not only bound: ALSA's "default" goes to the server only when the program finds it
# answering at its first use of ALSA.
for _ in range(100):
    if subprocess.run(['pactl', 'info'], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
        break
    time.sleep(0.05)

def artdmx(data, seq):
    return (b'Art-Net\0' + struct.pack('<H', 0x5000) + struct.pack('>H', 14) + bytes([seq, 0]) +
            struct.pack('<H', 0) + struct.pack('>H', len(data)) + bytes(data))

def control(gain, folder=1, file=1, speed=39321, mode=2):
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
    u[121], u[122] = folder, file
    u[126:129] = [0, 0, 199]     # end frame: the whole movie
    word(130, speed)             # 39321: speed 1
    u[131] = mode                # 2: loop
    u[134] = 255
    u[140], u[141] = gain, 128   # audio gain (255 is 10 times), pan centre
    return u

def raw_speed(s): return int(round((s + 5) / 10 * 65535))

sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
seq = [0]
def send(u, seconds):
    end = time.time() + seconds
    while time.time() < end:
        seq[0] = seq[0] % 255 + 1
        sender.sendto(artdmx(u, seq[0]), ('127.0.0.1', 6454))
        time.sleep(0.03)

def record(u, seconds):
    raw = os.path.join(work, 'heard.raw')
    rec = subprocess.Popen(['parec', '-d', 'tone.monitor', '--raw', '--format=s16le', '--rate=48000', '--channels=1',
                            '--file-format=raw', raw], env=env)
    send(u, seconds)
    rec.terminate()
    rec.wait(5)
    return array.array('h', open(raw, 'rb').read())

def frequency(s, rate=48000):
    """The tone's pitch from the median time between rising zero crossings: a gap in the recording
    (the sound server starved on a busy machine) leaves the pitch as it is."""
    times = [i - 1 + -s[i - 1] / (s[i] - s[i - 1]) for i in range(1, len(s)) if s[i - 1] < 0 <= s[i] and s[i] - s[i - 1] > 100]
    periods = sorted(b - a for a, b in zip(times, times[1:]))
    return rate / periods[len(periods) // 2] if periods else 0

def record_until(u, heard_enough, limit):
    """Records a second at a time, sending u, until what was heard is enough or limit seconds
    passed; the last recording either way (the server's start-up takes its time on a busy machine)."""
    end = time.time() + limit
    while True:
        heard = record(u, 1.0)
        if heard_enough(heard) or time.time() > end: return heard

def peak(samples): return max((abs(v) for v in samples), default=0)

def silent_windows(s, rate=48000):
    """The starts (ms) of the 10 ms windows of the recording with no tone in them, leaving out the
    recorder's own first and last 50 ms."""
    w = rate // 100
    return [i * 10 // w for i in range(rate // 20, len(s) - rate // 20 - w, w) if peak(s[i:i + w]) < 2000]

failures = []
proc = subprocess.Popen([server], cwd=work, env=env)
try:
    # Gain 1.0: the movie opens and sounds.
    first = record_until(control(26), lambda h: peak(h) >= 2000, 30)
    if peak(first) < 2000: failures.append('the tone did not reach the sink (peak %d of %d samples)' % (peak(first), len(first)))
    # The sound follows the pictures shown, frame by frame: the tone has no gap. The device holds
    # only three frames of sound, so a machine busy enough to hold up the pictures that long makes
    # a gap as well: a fault gives gaps in every one of three recordings, a busy moment in one.
    for attempt in range(3):
        heard = record(control(26), 2.0)
        gaps = silent_windows(heard)
        if not gaps: break
    f = frequency(heard)
    if abs(f - 1000) > 5: failures.append('measured %.1f Hz' % f)
    if gaps: failures.append('silent 10 ms windows in each of 3 recordings, the last at %s ms of %d' %
                             (gaps[:10], len(heard) * 1000 // 48000))
    # Gain 0; what the sound server still holds plays out first.
    quiet = record_until(control(0), lambda h: peak(h) <= 100, 10)
    if peak(quiet) > 100: failures.append('gain 0 still sounds')
    # The converted AAC movie, once the index lists it.
    os.rename(aac_movie, os.path.join(drop, os.path.basename(aac_movie)))
    index = os.path.join(work, 'show', 'media', 'index.csv')
    end = time.time() + 90
    while time.time() < end and not any(l.startswith('10,1,') for l in open(index).read().splitlines()):
        send(control(0), 0.5)
    # File and Speed in one frame, or in two 5 ms apart (the first with the old speed): the load
    # takes the speed of its frame, and the sound is heard exactly at speed 1, without selecting
    # the clip again. The sound server takes its time to start a stream on a busy machine, and
    # plays out what it still held of the load before: each load is listened to until it is
    # heard (speed 1) or silent (other speeds), for some seconds at most.
    speeds = [4.0, 1.0, 2.0, 1.0, 0.5]
    heard_wrong = []
    for gap in (None, 0.005):
        previous = control(0)
        for i in range(10):
            speed, file = speeds[i % 5], 1 + i % 2
            u = control(26, 1, file, raw_speed(speed), 0 if i % 2 else 2)
            if gap is not None:
                seq[0] = seq[0] % 255 + 1
                sender.sendto(artdmx(control(26, 1, file, previous[129] << 8 | previous[130], u[131]), seq[0]),
                              ('127.0.0.1', 6454))
                time.sleep(gap)
            sounding = lambda h: peak(h) >= 2000
            heard = record_until(u, sounding if speed == 1.0 else lambda h: not sounding(h), 8)
            # Silent at once proves little when the load before was silent too: silent on.
            if speed != 1.0 and not sounding(heard): heard = record(u, 1.5)
            if sounding(heard) != (speed == 1.0):
                heard_wrong.append('%s load %d at speed %.1f: peak %d' % ('one frame' if gap is None else 'two frames', i,
                                                                          speed, peak(heard)))
            previous = u
    if heard_wrong: failures.append('the sound after File and Speed: %s' % '; '.join(heard_wrong[:8]))
    # While a clip sounds at speed 1, a new clip at speed 1, then speed 1.5 some milliseconds
    # later: the sound stops with the speed, whatever the layer's sound had reached by then (its
    # start still pending, or the first periods handed to the device), and stays off. What the
    # device held at the change may sound in the first 300 ms of the recording, nothing after it.
    late = []
    for k, gap in enumerate((0.005, 0.05, 0.1, 0.2, 0.4, 0.1, 0.2, 0.02, 0.15, 0.3)):
        file = 3 if k % 2 == 0 else 1
        send(control(26, 1, 2, raw_speed(1.0)), 1.5)
        clip = control(26, 1, file, raw_speed(1.0))
        end = time.time() + gap
        while True:
            seq[0] = seq[0] % 255 + 1
            sender.sendto(artdmx(clip, seq[0]), ('127.0.0.1', 6454))
            if time.time() + 0.005 >= end: break
            time.sleep(min(0.03, end - time.time()))
        time.sleep(max(0, end - time.time()))
        heard = record(control(26, 1, file, raw_speed(1.5)), 2.5)
        after = heard[48000 * 3 // 10:]
        if peak(after) >= 2000:
            loud = [300 + i // 48 for i in range(0, len(after) - 4800, 4800) if peak(after[i:i + 4800]) >= 2000]
            late.append('clip %d, speed 1.5 %d ms after it: sounding at %s ms' % (file, gap * 1000, loud[:6]))
    if late: failures.append('the sound after a speed sent just after a clip: %s' % '; '.join(late))
    converted = record_until(control(26, 10, 1), lambda h: abs(frequency(h) - 750) <= 5 and not silent_windows(h), 30)
    f = frequency(converted)
    if abs(f - 750) > 5: failures.append('the converted AAC movie: measured %.1f Hz' % f)
    gaps = silent_windows(converted)
    if gaps: failures.append('the converted AAC movie: silent 10 ms windows at %s ms' % gaps[:10])
finally:
    proc.terminate()
    code = proc.wait(20)
    pulse.terminate()
    pulse.wait(5)
    logs = ''.join(open(log, errors='replace').read() for log in glob.glob(os.path.join(work, 'log', '*.log')))
    # The configured device is the sound server's null sink, named in the log.
    if 'Audio output to ' not in logs: failures.append('the log does not name the audio output')
    if 'Unexpectedly run out of audio frames!' in logs: failures.append('the layer\'s sound output ran dry')
    if failures: print("\n".join(l for l in logs.splitlines() if " R " not in l[:12])[-6000:])
    shutil.rmtree(work, ignore_errors=True)
if code != 0: failures.append('the server ended with %d' % code)
for f in failures: print('FAIL:', f)
sys.exit(1 if failures else 0)
