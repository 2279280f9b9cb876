#!/usr/bin/env python3
"""End to end, under Xvfb with a window manager: a fresh server opens its control window, which
carries the menus; its Media menu, opened with alt+M and driven by its entries' keys. "Rebuild index" reads the library folders into index.csv
and its copy beside the thumbnails; "Rebuild thumbnails" removes the thumbnail folder, which the conversion log notes; "Convert file..." converts a chosen file to the library and element picked in the "Media
Destination" dialog; "Convert all media" converts a file that was in the drop folder before the start; "Stop conversion" is logged.
File > Settings switches the control universe to sACN, which the title and mpstatus.dat
follow; View > Window... opens the window dialog on the screen; ctrl+o
hides the control window and the player window's Alt reveals its menu again. With more sound
outputs than the settings can hold, Media > Audio devices, Up, Return picks the last one listed,
past the eighth, which the settings refuse with their log line, keeping the device in use.
SIGTERM ends the server with exit code 0."""
import glob, os, re, signal, subprocess, sys, tempfile, time
from server_waits import until

server = sys.argv[1]
work = tempfile.mkdtemp()
os.makedirs(os.path.join(work, 'user', 'firmware'))   # an installed server's firmware folder

def put(rel, content):
    path = os.path.join(work, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f: f.write(content)

def read(rel):
    try:
        with open(os.path.join(work, rel)) as f: return f.read()
    except OSError:
        return ''

def log():
    logs = sorted(glob.glob(os.path.join(work, 'log', 'stelmar-server_*.log')))
    return open(logs[-1]).read() if logs else ''

def conversion_log():
    return ''.join(open(p).read() for p in sorted(glob.glob(os.path.join(work, 'log', 'conversion', 'stelmar-server_conv_*.log'))))

failures = []
def check(ok, what):
    if not ok: failures.append(what)

put('show/media/003_Clips/012_Intro.txt', 'intro')
put('show/media/012_show/004_Welcome.txt', 'Hello')
put('show/media/index.csv', '3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n')
put('thumbs/local/stale.jpg', 'x')
put('convert/012_show/005_Again.txt', 'again')
put('elsewhere/news.txt', 'chosen')   # there before the start: not new to the watcher
# Ten sound outputs of the test's own beside whatever the system lists: more than the eight the
# settings keep.
put('.asoundrc', ''.join('pcm.out%d { type null hint { show on description "Out %d" } }\n' % (i, i) for i in range(10)))
env = dict(os.environ, HOME=work, QT_QPA_PLATFORM='xcb', ASAN_OPTIONS='detect_leaks=0')
wm = subprocess.Popen(['openbox', '--sm-disable'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def wm_running():
    # The window manager names its check window on the root once it manages the screen.
    return 'window id' in subprocess.run(['xprop', '-root', '_NET_SUPPORTING_WM_CHECK'], capture_output=True, text=True).stdout

def window():
    found = subprocess.run(['xdotool', 'search', '--name', '^Stelmar \\(Art-Net universe 0\\)$'], capture_output=True, text=True).stdout.split()
    return found[0] if found else None

def titled(name):
    # Visible windows only: Qt titles an untitled hidden window with the application name.
    found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', name], capture_output=True, text=True).stdout.split()
    return found[0] if found else None

def focus(w):
    # A window just opened may not be viewable yet: the focus is asked again until it takes.
    for _ in range(100):
        if subprocess.run(['xdotool', 'windowfocus', '--sync', w], capture_output=True).returncode == 0: return
        time.sleep(0.1)
    raise RuntimeError('window %s never took the focus' % w)

def keys(w, *names):
    focus(w)
    subprocess.run(['xdotool', 'key', '--delay', '30'] + list(names), check=True)

def menu(w, key, menu_key='alt+m'):
    focus(w)
    subprocess.run(['xdotool', 'key', menu_key], check=True)
    time.sleep(0.3)
    subprocess.run(['xdotool', 'key', key], check=True)

def status_words():
    m = re.search(r'^E1,([0-9a-f,]*);', read('mpstatus.dat'), re.M)
    return [int(v, 16) for v in m.group(1).split(',') if v] if m else []

def mapped(w):
    info = subprocess.run(['xwininfo', '-id', w], capture_output=True, text=True).stdout
    return 'IsViewable' in info

try:
    check(until(wm_running), 'the window manager runs')
    proc = subprocess.Popen([server], cwd=work, env=env)
    w = until(window)
    check(w is not None, 'a window titled by its control universe')
    control = until(lambda: titled('^Stelmar$'))
    check(control is not None, 'a fresh server shows its control window')
    check(until(lambda: 'Creating control window' in log()), 'logged')
    if w and control:
        w_player, w = w, control   # the control window carries the menus
        time.sleep(0.5)   # the menu bar is built with the window; let it settle before the keys
        menu(w, 'r')
        check(until(lambda: '12,4,thumb_txt.jpg,Welcome.txt' in read('show/media/index.csv')), 'rebuilt index: ' + read('show/media/index.csv'))
        check('3,12,thumb_txt.jpg,Intro.txt' in read('show/media/index.csv'), 'the index keeps the other library')
        # The synchroniser renews the copy at its next look, within its 10 s period.
        check(until(lambda: read('thumbs/local/index.csv') == read('show/media/index.csv'), 25), 'the copy beside the thumbnails follows')

        menu(w, 't')
        check(until(lambda: not os.path.exists(os.path.join(work, 'thumbs/local/stale.jpg'))), 'thumbnails removed')
        check(until(lambda: 'Removed thumbnail directory' in conversion_log()), 'removal logged in the conversion log')

        menu(w, 'f')
        chooser = until(lambda: titled('^Choose media to convert$'))
        check(chooser is not None, 'the file dialog')
        if chooser:
            subprocess.run(['xdotool', 'windowfocus', '--sync', chooser], check=True)
            subprocess.run(['xdotool', 'type', '--delay', '20', os.path.join(work, 'elsewhere/news.txt')], check=True)
            subprocess.run(['xdotool', 'key', 'Return'], check=True)
            destination = until(lambda: titled('^Media Destination$'))
            check(destination is not None, 'the destination dialog')
            if destination:
                # Library slot 12 (eleven rows down), then element slot 3 of its list, then Convert.
                keys(destination, *(['Down'] * 11), 'Tab', 'Down', 'Down', 'space', 'Return')
                check(until(lambda: read('show/media/012_show/003_news.txt') == 'chosen'), 'the chosen file converted')
                check(until(lambda: '12,3,thumb_txt.jpg,news.txt' in read('show/media/index.csv')), 'and indexed')

        check(not os.path.exists(os.path.join(work, 'show/media/012_show/005_Again.txt')), 'an old drop file waits')
        menu(w, 'c')
        check(until(lambda: 'Forcing media conversion to restart' in log()), 'convert all logged')
        # The watcher forgets its last scan; its next scans (10 s apart) find the file changed, then stable.
        check(until(lambda: read('show/media/012_show/005_Again.txt') == 'again', 30), 'convert all converted the drop file')
        check(until(lambda: '12,5,thumb_txt.jpg,Again.txt' in read('show/media/index.csv')), 'and indexed it')

        menu(w, 's')
        check(until(lambda: 'Media conversion stopped by user' in log()), 'stop logged')

        menu(w, 'a')
        time.sleep(0.5)   # the submenu opens with its first entry marked; up from it wraps to the last
        subprocess.run(['xdotool', 'key', '--delay', '300', 'Up', 'Return'], check=True)
        check(until(lambda: re.search(r'Audio device setting too high \((\d+) > 7', log()) is not None),
              'the settings refuse a device past the eighth')
        refused = re.search(r'Audio device setting too high \((\d+) > 7', log())
        check(refused is not None and int(refused.group(1)) >= 10, 'the last one listed is offered')
        check(status_words()[:1] and (status_words()[0] >> 4) & 7 == 0,
              'the device in use is kept: %s' % status_words())

        menu(w, 's', 'alt+f')
        settings = until(lambda: titled('^Settings$'))
        check(settings is not None, 'File > Settings opens the settings dialog')
        if settings:
            keys(settings, 'Down', 'Return')   # the protocol list has the focus: Art-Net to sACN, then OK
            check(until(lambda: titled('^Stelmar \\(sACN universe 1\\)$')), 'the title follows the new protocol')
            check(until(lambda: status_words()[1:2] == [1]), 'the protocol saved: %s' % status_words())
        menu(w, 'w', 'alt+v')
        sized = until(lambda: titled('^Stelmar Window on '))
        check(sized is not None, 'View > Window... opens the window dialog')
        if sized:
            keys(sized, 'Escape')
            check(until(lambda: titled('^Stelmar Window on ') is None), 'and Escape closes it')
        keys(w_player, 'ctrl+o')
        check(until(lambda: not mapped(control)), 'ctrl+o hides the control window')
        check(until(lambda: status_words()[:1] and status_words()[0] & 0x100), 'the choice is kept: %s' % status_words())
        menu(w_player, 'a', 'alt+f')   # Alt reveals the player window's own menu again: File > About
        check(until(lambda: titled('^About Stelmar$')), 'the player window\'s own menu')
        about = titled('^About Stelmar$')
        if about: keys(about, 'Return')
    proc.send_signal(signal.SIGTERM)
    check(proc.wait(20) == 0, 'SIGTERM ends with exit code 0')
finally:
    wm.terminate()

for f in failures: print('FAILED:', f)
sys.exit(1 if failures else 0)
