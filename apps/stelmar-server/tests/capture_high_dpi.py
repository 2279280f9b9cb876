#!/usr/bin/env python3
"""Under Xvfb at 192 dpi (twice the base density): `stelmar-server -s` scales its windows, so the
first feed it makes, without a status file, is placed by the screen's logical size (1024 x 768 of
the 2048 x 1536 device pixels) and keeps its area in device pixels: 200, 200, 624 x 368."""
import os, signal, subprocess, sys, tempfile, time

program = sys.argv[1]
work = tempfile.mkdtemp()
os.makedirs(os.path.join(work, 'user', 'firmware'))   # an installed server's firmware folder
os.makedirs(os.path.join(work, 'show'))   # the data folder is the working folder
server = subprocess.Popen([program, '-s'], cwd=work, env=dict(os.environ, HOME=work))
deadline = time.time() + 20
while time.time() < deadline and server.poll() is None and \
        'IsViewable' not in subprocess.run(['xwininfo', '-name', 'Tessary'], capture_output=True, text=True).stdout:
    time.sleep(0.2)
server.send_signal(signal.SIGTERM)
try:
    server.wait(15)
except subprocess.TimeoutExpired:
    server.kill()
    server.wait()
saved = open(os.path.join(work, 'tystatus.dat')).read() if os.path.exists(os.path.join(work, 'tystatus.dat')) else ''
if server.returncode != 0 or 'ef,00,0,200,200,624,368,' not in saved:
    print('FAIL: exit code %s, tystatus.dat %r' % (server.returncode, saved))
    sys.exit(1)
