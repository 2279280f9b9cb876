#!/usr/bin/env python3
"""End to end, under Xvfb in a network namespace of its own: a linked console says hello to the
started server over Art-Net and falls silent. The server forgets it once it has not been heard for
a minute, so when the console comes back the number of linked consoles changes again and the media
log lists it a second time."""
import glob, os, shutil, socket, struct, subprocess, sys, tempfile, time

server = sys.argv[1]
work = tempfile.mkdtemp()
os.makedirs(os.path.join(work, 'user', 'firmware'))   # an installed server's firmware folder
os.makedirs(os.path.join(work, 'show', 'media', '001_Bank'))
# Category D of the media log, where the console list goes.
open(os.path.join(work, 'extendedlogging'), 'w').write('10\n')

record = bytearray(248)
record[0:4] = socket.inet_aton('127.0.0.2')
struct.pack_into('<H', record, 10, 0x0300)
record[12:18] = b'Desk A'
struct.pack_into('<I', record, 240, 29)
hello = b'Art-Net\0' + struct.pack('<H', 0x2051) + bytes([0, 14]) + bytes(record)
console = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
console.bind(('127.0.0.2', 0))

def logs():
    return ''.join(open(log, errors='replace').read() for log in glob.glob(os.path.join(work, 'log', '*.log')))

listed = 'Console Desk A 127.0.0.2 00000300 type 29'

def say_hello_until(count, seconds):
    end = time.time() + seconds
    while time.time() < end and logs().count(listed) < count:
        console.sendto(hello, ('127.0.0.1', 6454))
        time.sleep(0.5)
    return logs().count(listed) >= count

failures = []
proc = subprocess.Popen([server], cwd=work, env=dict(os.environ, HOME=work, QT_QPA_PLATFORM='xcb'))
try:
    if not say_hello_until(1, 90):
        failures.append('not listed at first: ' + listed)
    else:
        # Silent for longer than a minute and one check of the list (every 20 s).
        time.sleep(90)
        if logs().count(listed) != 1: failures.append('listed again while silent')
        if not say_hello_until(2, 40): failures.append('not forgotten while silent, so not listed again')
finally:
    proc.terminate()
    code = proc.wait(20)
    if failures: print(logs()[-3000:])
    shutil.rmtree(work, ignore_errors=True)
if code != 0: failures.append('the server ended with %d' % code)
for f in failures: print('FAIL:', f)
sys.exit(1 if failures else 0)
