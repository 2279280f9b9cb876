#!/usr/bin/env python3
"""End to end, under Xvfb with a window manager: the started server's main window is titled
"Stelmar (Art-Net universe 0)", goes full screen and back on shift+ctrl+F, remembers where the operator moved it in
mpstatus.dat, starts full screen when its settings file was read, and leaves full screen for the
remembered geometry; a settings file of an old record format starts with the control window hidden. SIGTERM ends it with exit code 0 and the log's stop line."""
import glob, os, re, shutil, signal, subprocess, sys, tempfile, time
from server_waits import until

server = sys.argv[1]
work = tempfile.mkdtemp()
os.makedirs(os.path.join(work, 'user', 'firmware'))   # an installed server's firmware folder
os.makedirs(os.path.join(work, 'show'))   # the data stays in the working folder
env = dict(os.environ, HOME=work, QT_QPA_PLATFORM='xcb', ASAN_OPTIONS='detect_leaks=0')
wm = subprocess.Popen(['openbox', '--sm-disable'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def wm_running():
    # The window manager names its check window on the root once it manages the screen.
    return 'window id' in subprocess.run(['xprop', '-root', '_NET_SUPPORTING_WM_CHECK'], capture_output=True, text=True).stdout
failures = []

def check(ok, what):
    if not ok: failures.append(what)

def window():
    found = subprocess.run(['xdotool', 'search', '--name', '^Stelmar \\(Art-Net universe 0\\)$'], capture_output=True, text=True).stdout.split()
    return found[0] if found else None

def geometry(w):
    info = subprocess.run(['xwininfo', '-id', w], capture_output=True, text=True).stdout
    field = lambda name: int(re.search(name + r':\s+(-?\d+)', info).group(1))
    return (field('Absolute upper-left X'), field('Absolute upper-left Y'), field('Width'), field('Height'))

def toggle(w):
    subprocess.run(['xdotool', 'windowfocus', '--sync', w], check=True)
    subprocess.run(['xdotool', 'key', 'shift+ctrl+F'], check=True)

def status_words():
    try:
        text = open(os.path.join(work, 'mpstatus.dat')).read()
    except OSError:
        return ''
    m = re.search(r'^E1,([0-9a-f,]*);', text, re.M)
    return m.group(1) if m else ''

def stop(proc):
    proc.send_signal(signal.SIGTERM)
    check(proc.wait(20) == 0, 'SIGTERM ends with exit code 0')
    log = sorted(glob.glob(os.path.join(work, 'log', 'stelmar-server_*.log')))[-1]
    check(' I stelmar- Stopping logger at ' in open(log).read().strip().split('\n')[-1], 'the log ends with its stop line')

try:
    check(until(wm_running), 'the window manager runs')
    # First start: no settings file, so a 600 x 440 window.
    proc = subprocess.Popen([server], cwd=work, env=env)
    w = until(window)
    check(w is not None, 'a window titled by its control universe')
    if w:
        check(until(lambda: geometry(w)[2:] == (600, 440)), 'first start 600 x 440: %s' % (geometry(w),))
        subprocess.run(['xdotool', 'windowmove', '--sync', w, '100', '120'], check=True)
        check(until(lambda: geometry(w)[:2] == (100, 120)), 'moved: %s' % (geometry(w),))
        # Left 100, top 120, 600 x 440 in the settings file's media-server words.
        check(until(lambda: '00000064,00000078,00000258,000001b8' in status_words()), 'geometry saved: ' + status_words())
        toggle(w)
        check(until(lambda: geometry(w) == (0, 0, 1024, 768)), 'full screen: %s' % (geometry(w),))
        toggle(w)
        check(until(lambda: geometry(w) == (100, 120, 600, 440)), 'back to the window: %s' % (geometry(w),))
    stop(proc)

    # Second start: the settings file was read, so full screen; leaving it restores the saved geometry.
    proc = subprocess.Popen([server], cwd=work, env=env)
    w = until(window)
    if w:
        check(until(lambda: geometry(w) == (0, 0, 1024, 768)), 'restart full screen: %s' % (geometry(w),))
        toggle(w)
        check(until(lambda: geometry(w) == (100, 120, 600, 440)), 'restart back to the saved window: %s' % (geometry(w),))
    stop(proc)

    # A settings file of a record format before the control window's flag (1 to 64) starts with
    # the control window hidden and is saved with the flag; format 65 keeps the window shown.
    for version, hidden in (('0040', True), ('0041', False)):
        with open(os.path.join(work, 'mpstatus.dat'), 'w') as f:
            f.write('\\ Stelmar status file\n\\ \nV,%s,"Stelmar 1";\n\n'
                    'E1,00000000,00000000,00000000,00000064,00000078,00000258,000001b8,00000000,00000000,00000000,00000000,;\n' % version)
        proc = subprocess.Popen([server], cwd=work, env=env)
        check(until(window) is not None, 'format %s: the window' % version)
        flag = lambda: status_words() and int(status_words().split(',')[0], 16) & 0x100 != 0
        check(until(lambda: status_words() and flag() == hidden and 'V,0055' in open(os.path.join(work, 'mpstatus.dat')).read()),
              'format %s: control window hidden %s in the saved flags %s' % (version, hidden, status_words()))
        stop(proc)
finally:
    wm.terminate()
    wm.wait()
    shutil.rmtree(work, ignore_errors=True)

for f in failures: print('FAILED:', f)
print('%d checks failed' % len(failures))
sys.exit(1 if failures else 0)
