#!/usr/bin/env python3
"""End to end, under Xvfb: ArtDmx sent to 127.0.0.1:6454 selects library 1 element 2 on layer 1;
the output window's screen grab equals the engine's own snapshot and shows that clip's frame.
With the HUD's pixel-map view on, the top-left quarter (a pixel map of one fixture pixel in
pixmaps.csv) shows the one colour that fixture gets. The text layer shows a library text file in its
colour inside its placed rectangle, and nothing once its intensity is 0. The HUD's address line
names the interface the server listens on, its fourth line the control universe. An item the library
lacks, or whose file was deleted, leaves the layer blank with one log line naming it."""
import glob, os, shutil, socket, struct, subprocess, sys, tempfile, time

probe, ffmpeg = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp()
os.makedirs(os.path.join(work, 'user', 'firmware'))   # an installed server's firmware folder
bank = os.path.join(work, 'show', 'media', '001_Bank')
os.makedirs(bank)
clip = lambda name, vf: subprocess.run([ffmpeg, '-loglevel', 'error', '-y', '-f', 'lavfi', '-i',
    'color=c=0x00ff00:size=300x220:rate=25:duration=1', '-vf', vf, '-c:v', 'rawvideo', '-pix_fmt', 'rgb24',
    os.path.join(bank, name)], check=True)
clip('001_green.nut', 'null')
# Element 2: mid grey with a red square in its top left corner.
clip('002_grey.nut', 'drawbox=x=0:y=0:w=300:h=220:color=0x808080:t=fill,drawbox=x=0:y=0:w=60:h=60:color=red:t=fill')
# Element 4: indexed at the start, then deleted.
clip('004_gone.nut', 'null')
# Element 3: a text for the text layer.
with open(os.path.join(bank, '003_words.txt'), 'w') as f: f.write('WWWW')
# The output's top-left quarter as one fixture pixel, sent on universe 20.
with open(os.path.join(work, 'pixmaps.csv'), 'w') as f: f.write('20,0,1,1,0,0,0.25,0.25\n')

def artdmx(data, seq):
    return (b'Art-Net\0' + struct.pack('<H', 0x5000) + struct.pack('>H', 14) + bytes([seq, 0]) +
            struct.pack('<H', 0) + struct.pack('>H', len(data)) + bytes(data))

def universe(changes={}):
    u = [0] * 512
    def word(ch, v): u[ch - 1], u[ch] = v >> 8, v & 255
    for base in (0, 100):        # the output block and layer 1's block
        u[base] = 255            # intensity
        for off in (2, 4, 6, 8, 10): word(base + off, 32768)   # position, scale, rotation at their centres
    u[12:15] = [255, 255, 255]   # output colour
    for ch, v in ((24, 0), (26, 65535), (28, 0), (30, 0), (32, 65535), (34, 65535), (36, 65535), (38, 0)):
        word(ch, v)              # keystone at the unit corners
    u[113:116] = [255, 255, 255] # layer 1 colour
    u[121], u[122] = 1, 2        # folder 1, file 2
    word(130, 39321)             # speed 1
    u[131] = 2                   # loop
    u[134] = 255                 # mask intensity
    for ch, v in changes.items(): u[ch - 1] = v
    return u

out = subprocess.Popen([probe], cwd=work, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
seq = [0]
def send(u, seconds=0.8):
    end = time.time() + seconds
    while time.time() < end:
        seq[0] = (seq[0] + 1) % 256
        sender.sendto(artdmx(u, seq[0]), ('127.0.0.1', 6454))
        time.sleep(0.03)

def ask(line):
    out.stdin.write(line + '\n'); out.stdin.flush()
    return out.stdout.readline().strip()

def grab(name):
    snap = os.path.join(work, name + '_snapshot.png')
    ask('snapshot ' + snap)
    time.sleep(0.3)
    shot = os.path.join(work, name + '_screen.png')
    subprocess.run(['import', '-window', window, shot], check=True)
    return snap, shot

def pixel(png, x, y):
    at = 'p{%d,%d}' % (x, y)
    fmt = ','.join('%%[fx:int(255*%s.%s+0.5)]' % (at, c) for c in 'rgb')
    t = subprocess.run(['convert', png, '-format', fmt, 'info:'], capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in t.split(','))

def yellow(png, x, y, w, h):
    """The number of pure yellow pixels in the rectangle."""
    fx = '(r>0.97&&g>0.97&&b<0.03)?1:0'
    t = subprocess.run(['convert', png, '-crop', '%dx%d+%d+%d' % (w, h, x, y), '+repage', '-fx', fx,
                        '-format', '%[fx:int(mean*w*h+0.5)]', 'info:'], capture_output=True, text=True, check=True).stdout
    return int(t)

def logs():
    return ''.join(open(p, errors='replace').read() for p in glob.glob(os.path.join(work, 'log', '*.log')))

def white(png, x, y, w, h):
    """The number of white pixels in the rectangle."""
    t = subprocess.run(['convert', png, '-crop', '%dx%d+%d+%d' % (w, h, x, y), '+repage', '-fx',
                        '(r>0.97&&g>0.97&&b>0.97)?1:0', '-format', '%[fx:int(mean*w*h+0.5)]', 'info:'],
                       capture_output=True, text=True, check=True).stdout
    return int(t)

def same(a, b):
    r = subprocess.run(['compare', '-metric', 'AE', a, b, 'null:'], capture_output=True, text=True)
    return r.stderr.strip() == '0'

failures = []
def check(ok, what):
    if not ok: failures.append(what)

try:
    window = ask('window')
    # The HUD names the interface the server listens on and the control universe.
    check(ask('hud 2') == 'IP  : 127.0.0.1', 'the HUD address line')
    check(ask('hud 3') == 'Univ: 0 (Art-Net)', 'the HUD universe line')
    check(ask("no-control") == "ok", "the control window hidden")   # it would cover part of the output
    send(universe())
    snap, shot = grab('selected')
    check(same(snap, shot), 'the screen grab differs from the snapshot')
    grey, red = pixel(shot, 400, 300), pixel(shot, 10, 10)
    check(all(abs(c - 128) <= 2 for c in grey), 'the clip\'s grey is %s' % (grey,))
    check(red[0] >= 250 and red[1] <= 5 and red[2] <= 5, 'the clip\'s red corner is %s' % (red,))
    # The control input hears the server's interface only (in this namespace, the loopback).
    bound = subprocess.run(['ss', '-Huan', 'sport', '=', ':6454'], capture_output=True, text=True).stdout
    check('%lo:6454' in bound and '0.0.0.0:6454' not in bound, 'the Art-Net input is bound as %r' % bound)

    send(universe({121: 4}))       # blend 4 is out of range: Normal
    _, shot4 = grab('blend4')
    check(same(shot, shot4), 'blend 4 changed the picture')
    send(universe({121: 1}))       # Add Colour: grey times grey
    _, shot1 = grab('blend1')
    check(pixel(shot1, 400, 300)[0] < 100, 'blend 1 did not change the picture')

    # The HUD tiles (panel at the left or right, no layer selected), compared above the status line,
    # which holds the clock: on a black picture (layer 1 empty) the output at 0 changes only the
    # output tile's level bar, and an item the library lacks leaves layer 1's tile as it was.
    def changed_box(a, b):
        w, h = (int(v) for v in subprocess.run(['identify', '-format', '%w %h', b], capture_output=True,
                                                text=True, check=True).stdout.split())
        above = '%dx%d+0+0' % (w, h * 640 // 768)
        box = subprocess.run(['convert', '(', a, '-crop', above, '+repage', ')', '(', b, '-crop', above,
                              '+repage', ')', '-compose', 'difference', '-composite', '-threshold', '0',
                              '-format', '%@', 'info:'], capture_output=True, text=True, check=True).stdout.strip()
        bw, bh = (int(v) for v in box.split('+')[0].split('x'))
        return (bw, bh, w, h) if bw * bh > 1 else (0, 0, w, h), box
    send(universe({40: 0x1A, 122: 0, 123: 0}))
    _, lit = grab('output_full')
    send(universe({40: 0x1A, 122: 0, 123: 0, 1: 0}))
    _, unlit = grab('output_dark')
    (bw, bh, _, _), box = changed_box(lit, unlit)
    check(0 < bw <= 3 and bh >= 30, 'the output at 0 changed %s, not the output tile\'s level bar' % box)
    send(universe({40: 0x3A, 122: 0, 123: 0}))
    _, blank = grab('tile_blank')
    send(universe({40: 0x3A, 123: 7}))
    _, named = grab('tile_named')
    (bw, bh, w, h), box = changed_box(blank, named)
    check(bw == 0 and bh == 0, 'an item the library lacks changed %s: its tile stays plain black' % box)

    send(universe({**{ch: 255 for ch in range(501, 513)}}))
    _, shot_tail = grab('tail')
    check(same(shot, shot_tail), 'channels 501 to 512 changed the picture')

    # The text layer (channels 51 to 100): yellow text, no background, at half size in the middle.
    text = {51: 255, 52: 128, 54: 128, 56: 64, 58: 64, 60: 128, 62: 255, 63: 255, 64: 0, 68: 255, 69: 1, 70: 3}
    send(universe(text))
    _, shown = grab('text')
    w, h = (int(v) for v in subprocess.run(['identify', '-format', '%w %h', shown], capture_output=True, text=True,
                                            check=True).stdout.split())
    inside, everywhere = yellow(shown, w // 4, h // 4, w // 2, h // 2), yellow(shown, 0, 0, w, h)
    check(inside > w * h // 100, 'only %d text pixels in the text area' % inside)
    check(everywhere == inside, '%d text pixels outside the text area' % (everywhere - inside))
    check(yellow(shot, 0, 0, w, h) == 0, 'yellow in the clip itself')
    check(pixel(shown, 10, 10) == pixel(shot, 10, 10), 'the picture beside the text changed')
    send(universe({**text, 51: 0}))
    _, off = grab('text_off')
    check(same(shot, off), 'the text layer at intensity 0 still changes the picture')

    # The top corners swapped: refused, the picture keeps its shape under the red error grid,
    # whose crossing edges meet in the middle.
    send(universe({24: 255, 25: 255, 32: 0, 33: 0}))
    _, crossed = grab('crossed')
    centre, clear = pixel(crossed, 300, 220), pixel(crossed, 450, 60)
    check(centre[0] > 150 and centre[1] < 80, 'no red edge at the centre: %s' % (centre,))
    check(all(abs(c - 128 * 86 // 255) <= 4 for c in clear), 'the kept picture under the grid is %s' % (clear,))
    send(universe())
    _, back = grab('back')
    check(same(shot, back), 'valid corners again did not restore the picture')

    # The HUD control byte (output channel 40): 255 the alignment grid, whose centre cross is
    # white; 0x23 the panel in the middle, which darkens the picture under it.
    send(universe({40: 255}))
    _, grid = grab('grid')
    size = subprocess.run(['identify', '-format', '%w %h', grid], capture_output=True, text=True, check=True).stdout
    cx, cy = (int(v) // 2 for v in size.split())
    around = [pixel(grid, x, y) for x in (cx - 1, cx, cx + 1) for y in (cy - 1, cy, cy + 1)]
    check(any(min(p) >= 250 for p in around), 'no white grid cross at the centre: %s' % (around,))
    # The grid lies on the keystoned picture: corners A and C at the middle squeeze both into the
    # right half, and the left half shows no grid line.
    send(universe({40: 255, 24: 128, 25: 0, 28: 128, 29: 0}))
    _, squeezed = grab('grid_keystoned')
    check(white(squeezed, 0, 0, cx * 9 // 10, 2 * cy) == 0, 'grid lines left of the keystoned picture')
    check(white(squeezed, cx + cx // 10, 0, cx * 9 // 10, 2 * cy) > 0, 'no grid on the keystoned picture')
    send(universe({40: 0x23}))
    _, panel = grab('panel')
    under = pixel(panel, cx, 3)
    check(all(abs(c - 43) <= 12 for c in under), 'the panel\'s margin over the grey is %s' % (under,))
    check(pixel(panel, 20, 300) == pixel(shot, 20, 300), 'the picture beside the panel changed')

    # The pixel-map view (bit 6): the quarter takes the colour at its middle, the red corner's.
    send(universe({40: 0x40}))
    _, view = grab('pixview')
    inside, outside = pixel(view, 140, 100), pixel(view, 400, 300)
    check(all(abs(c - 128) <= 2 for c in pixel(shot, 140, 100)), 'grey there before the view')
    check(inside[0] >= 250 and inside[1] <= 5 and inside[2] <= 5, 'the pixel-map view shows %s in the quarter' % (inside,))
    check(all(abs(c - 128) <= 2 for c in outside), 'and leaves the rest: %s' % (outside,))

    # Element 9 is not in the library: the layer goes blank and the log names the item once,
    # however long the block keeps asking for it.
    send(universe({123: 9}), 1.5)
    _, missing = grab('missing')
    check(all(c <= 5 for c in pixel(missing, 400, 300)), 'a missing item still shows %s' % (pixel(missing, 400, 300),))
    named = logs().count('No media 1/9 in the library')
    check(named == 1, 'the missing item is logged %d times' % named)
    # Element 4's file is deleted after the library was read: the same, with the open's failure.
    os.remove(os.path.join(bank, '004_gone.nut'))
    send(universe({123: 4}), 1.5)
    _, gone = grab('gone')
    check(all(c <= 5 for c in pixel(gone, 400, 300)), 'a deleted clip still shows %s' % (pixel(gone, 400, 300),))
    failed = logs().count("Couldn't open '%s'" % os.path.join(bank, '004_gone.nut'))
    check(failed == 1, 'the deleted clip is logged %d times' % failed)
    send(universe())
    _, again = grab('again')
    check(same(shot, again), 'the clip did not come back after the missing item')
finally:
    try: ask('quit')
    except Exception: pass
    out.wait(10)
    shutil.rmtree(work, ignore_errors=True)

if out.returncode != 0: failures.append('the probe ended with %d' % out.returncode)
for f in failures: print('FAIL:', f)
sys.exit(1 if failures else 0)
