#!/usr/bin/env python3
"""End to end, under Xvfb in a network namespace of its own whose loopback carries two more
addresses: the media player picks the later one walked and announces itself from it;
`stelmar-server -s` takes the interface its status file names and announces itself from it; when that address leaves the machine the capture window's list moves the server to the
other one, the announcements and the feed's ArtDmx follow, and tystatus.dat keeps the new
interface at the stop. The feed's ArtDmx leaves from the Art-Net port, and unicast to the Art-Net
port of the interface still reaches another Art-Net input of the machine."""
import os, shutil, signal, socket, subprocess, sys, tempfile, time

program = sys.argv[1]
FIRST, SECOND, ANNOUNCE = '127.10.0.1', '127.10.0.2', ('127.10.0.9', 4809)
work = tempfile.mkdtemp()
os.makedirs(os.path.join(work, 'user', 'firmware'))   # an installed server's firmware folder
os.makedirs(os.path.join(work, 'show'))
failures = []
def check(ok, what):
    if not ok: failures.append(what)

for address in (FIRST, SECOND):
    subprocess.run(['ip', 'addr', 'add', address + '/8', 'dev', 'lo'], check=True)
with open(os.path.join(work, 'tystatus.dat'), 'w') as f:
    f.write('\\ Tessary status file\n\\ \nV,0055,"Stelmar 1";\n'
            'ef,00,0,100,100,200,100,1,143,64,05,"Stage",1;\nen,7f0a0001,ff000000;\n'
            'ed,00,1,100,0,0,"RGB",4,1,1,3,0,"",0;\n')

listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
listener.bind(ANNOUNCE)
listener.settimeout(1)
# The feed's pixels, broadcast to the interface's network.
artnet = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
artnet.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
artnet.bind(('', 6454))
artnet.settimeout(1)

def artdmx_from(address, seconds=15):
    """True once an ArtDmx of universe 0 arrives from address and the Art-Net port 6454; the other
    sources seen."""
    seen, end = set(), time.time() + seconds
    while time.time() < end:
        try:
            data, source = artnet.recvfrom(600)
        except socket.timeout:
            continue
        if data[:8] != b'Art-Net\0' or data[8:10] != b'\x00\x50' or data[14:16] != b'\x00\x00': continue
        if source == (address, 6454): return True, seen
        seen.add(source)
    return False, seen

def unicast_reaches_input(address, seconds=10):
    """True once an ArtDmx of universe 5 sent to address:6454 from the other address arrives at the
    Art-Net input bound to every address (the listener here stands in for it): a sender bound to
    address:6454 would take it."""
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sender.bind((SECOND, 0))
    packet = b'Art-Net\0' + bytes([0x00, 0x50, 0, 14, 0, 0, 5, 0, 0, 2, 1, 2])
    end = time.time() + seconds
    while time.time() < end:
        sender.sendto(packet, (address, 6454))
        try:
            data, (source, _) = artnet.recvfrom(600)
        except socket.timeout:
            continue
        if source == SECOND and data == packet:
            sender.close()
            return True
    sender.close()
    return False

def announced_from(address, seconds=15):
    """True once a PLoc arrives from address; the sources seen on the way for the report."""
    seen, end = [], time.time() + seconds
    while time.time() < end:
        try:
            data, (source, _) = listener.recvfrom(2000)
        except socket.timeout:
            continue
        if data[16:24] != b'PINFPLoc': continue
        if source == address: return True, seen
        seen.append(source)
    return False, seen

env = dict(os.environ, HOME=work, QT_QPA_PLATFORM='xcb', STELMAR_CITP_ANNOUNCE='%s:%d' % ANNOUNCE,
           ASAN_OPTIONS='detect_leaks=0')
def stop(server):
    server.send_signal(signal.SIGTERM)
    try:
        check(server.wait(20) == 0, 'SIGTERM ends with exit code 0')
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()
        check(False, 'the server did not stop')

def start_lines():
    """The media logs' start lines naming the server's identity."""
    lines, folder = [], os.path.join(work, 'log')
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        if name.startswith('stelmar-server_') and name.endswith('.log'):
            lines += [l for l in open(os.path.join(folder, name), errors='replace').read().splitlines() if ' SW: ' in l]
    return lines

server = subprocess.Popen([program], cwd=work, env=env)
try:
    ok, seen = announced_from(SECOND)
    check(ok, 'the player announces from the later address %s (seen from %s)' % (SECOND, seen))
finally:
    stop(server)
# The start line names the interface the player took, not the address before the choice.
check(len(start_lines()) == 1 and (', IP: %s, ' % SECOND) in start_lines()[0], 'the start line: %r' % start_lines())

server = subprocess.Popen([program, '-s'], cwd=work, env=env)
try:
    ok, seen = announced_from(FIRST)
    check(ok, 'PLoc from the status file\'s interface %s (seen from %s)' % (FIRST, seen))
    ok, seen = artdmx_from(FIRST)
    check(ok, 'ArtDmx from the status file\'s interface %s (seen from %s)' % (FIRST, seen))
    check(unicast_reaches_input(FIRST), 'unicast ArtDmx to %s:6454 reaches the Art-Net input while the feed sends' % FIRST)
    subprocess.run(['ip', 'addr', 'del', FIRST + '/8', 'dev', 'lo'], check=True)
    ok, seen = announced_from(SECOND)
    check(ok, 'PLoc from %s once %s is gone (seen from %s)' % (SECOND, FIRST, seen))
    ok, seen = artdmx_from(SECOND)
    check(ok, 'ArtDmx from %s once %s is gone (seen from %s)' % (SECOND, FIRST, seen))
finally:
    stop(server)
try:
    saved = open(os.path.join(work, 'tystatus.dat')).read()
except OSError:
    saved = ''
check('\nen,7f0a0002,ff000000;\n' in saved, 'tystatus.dat keeps the new interface: ' + saved)
shutil.rmtree(work, ignore_errors=True)
for f in failures: print('FAILED:', f)
sys.exit(1 if failures else 0)
