#!/usr/bin/env python3
"""End to end, under Xvfb with a window manager: `stelmar-server -s` shows its capture window
with the feed editor; a click on the editor's "Configure..." opens the DMX setup dialog, where
the keys choose sACN and OK stores it: tystatus.dat, written at the stop, holds the feed's output
as sACN from universe 1."""
import os, re, shutil, signal, subprocess, sys, tempfile, time
from server_waits import until

program = sys.argv[1]
work = tempfile.mkdtemp()
os.makedirs(os.path.join(work, 'user', 'firmware'))   # an installed server's firmware folder
os.makedirs(os.path.join(work, 'show'))
failures = []
def check(ok, what):
    if not ok: failures.append(what)

def titled(name):
    found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', name], capture_output=True, text=True).stdout.split()
    return found[0] if found else None

def geometry(w):
    info = subprocess.run(['xwininfo', '-id', w], capture_output=True, text=True).stdout
    field = lambda name: int(re.search(name + r':\s+(-?\d+)', info).group(1))
    return (field('Absolute upper-left X'), field('Absolute upper-left Y'), field('Width'), field('Height'))

def status():
    try:
        return open(os.path.join(work, 'tystatus.dat')).read()
    except OSError:
        return ''

with open(os.path.join(work, 'tystatus.dat'), 'w') as f:
    f.write('\\ Tessary status file\n\\ \nV,0055,"Stelmar 1";\n'
            'ef,00,0,100,100,200,100,1,143,64,05,"Stage",1;\nen,7f000001,ff000000;\n'
            'ed,00,0,100,0,0,"RGB",10,2,1,3,0,"",0;\n')
env = dict(os.environ, HOME=work, QT_QPA_PLATFORM='xcb', ASAN_OPTIONS='detect_leaks=0')
wm = subprocess.Popen(['openbox', '--sm-disable'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def wm_running():
    # The window manager names its check window on the root once it manages the screen.
    return 'window id' in subprocess.run(['xprop', '-root', '_NET_SUPPORTING_WM_CHECK'], capture_output=True, text=True).stdout
try:
    check(until(wm_running), 'the window manager runs')
    server = subprocess.Popen([program, '-s'], cwd=work, env=env)
    window = until(lambda: titled('^Tessary$'))
    check(window is not None, 'the capture window')
    dialog = None
    if window:
        time.sleep(0.5)
        subprocess.run(['xdotool', 'windowmove', '--sync', window, '0', '0'], check=True)
        x, y, w, h = until(lambda: geometry(window))
        # "Configure..." follows the Enabled box in the DMX row, above the intensity row at the foot
        # of the editor: look for it from the DMX group's title downwards, stopping short of the
        # intensity slider; the dialog opens as the button goes down.
        for dy in range(100, 42, -4):
            subprocess.run(['xdotool', 'mousemove', '--sync', str(x + 150), str(y + h - dy), 'click', '1'], check=True)
            dialog = until(lambda: titled('^Dialog$'), 0.4)
            if dialog: break
    check(dialog is not None, 'Configure... opens the DMX setup dialog')
    if dialog:
        subprocess.run(['xdotool', 'windowfocus', '--sync', dialog], check=True)
        subprocess.run(['xdotool', 'key', '--delay', '50', 'Down', 'Return'], check=True)   # Type: sACN, then OK
        check(until(lambda: titled('^Dialog$') is None), 'OK closes it')
    server.send_signal(signal.SIGTERM)
    check(server.wait(20) == 0, 'SIGTERM ends with exit code 0')
    check(re.search(r'^ed,00,\d+,\d+,1,1,"RGB",10,2,1,3,', status(), re.M), 'stored as sACN from universe 1: ' + status())
finally:
    wm.terminate()
    wm.wait()
    shutil.rmtree(work, ignore_errors=True)

for f in failures: print('FAILED:', f)
sys.exit(1 if failures else 0)
