#!/usr/bin/env python3
"""End to end, under Xvfb in a network namespace of its own: two consoles say hello to the started
server over Art-Net, one linked (flag 0x200) and one not. The server keeps them in its console list
and, when the number of linked consoles changes, logs every console it knows, with its address,
flags and type."""
import glob, os, shutil, socket, struct, subprocess, sys, tempfile, time

server = sys.argv[1]
work = tempfile.mkdtemp()
os.makedirs(os.path.join(work, 'user', 'firmware'))   # an installed server's firmware folder
os.makedirs(os.path.join(work, 'show', 'media', '001_Bank'))
# Category D of the media log, where the console list goes.
open(os.path.join(work, 'extendedlogging'), 'w').write('10\n')

def hello(address, flags, name, kind=29):
    """An Art-Net console reply whose record names its sender, as a console sends it."""
    record = bytearray(248)
    record[0:4] = socket.inet_aton(address)
    struct.pack_into('<H', record, 10, flags)
    record[12:12 + len(name)] = name.encode()
    struct.pack_into('<I', record, 240, kind)
    return b'Art-Net\0' + struct.pack('<H', 0x2051) + bytes([0, 14]) + bytes(record)

consoles = []
for address, flags, name in (('127.0.0.2', 0x0300, 'Desk A'), ('127.0.0.3', 0x0100, 'Desk B')):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((address, 0))
    consoles.append((s, hello(address, flags, name)))

def logs():
    return ''.join(open(log, errors='replace').read() for log in glob.glob(os.path.join(work, 'log', '*.log')))

wanted = ('Console Desk A 127.0.0.2 00000300 type 29', 'Console Desk B 127.0.0.3 00000100 type 29')
failures = []
proc = subprocess.Popen([server], cwd=work, env=dict(os.environ, HOME=work, QT_QPA_PLATFORM='xcb'))
try:
    end = time.time() + 90
    while time.time() < end and not all(w in logs() for w in wanted):
        for s, packet in consoles: s.sendto(packet, ('127.0.0.1', 6454))
        time.sleep(0.5)
    text = logs()
    for w in wanted:
        if w not in text: failures.append('not logged: ' + w)
finally:
    proc.terminate()
    code = proc.wait(20)
    if failures: print(logs()[-3000:])
    shutil.rmtree(work, ignore_errors=True)
if code != 0: failures.append('the server ended with %d' % code)
for f in failures: print('FAIL:', f)
sys.exit(1 if failures else 0)
