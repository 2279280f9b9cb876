#!/usr/bin/env python3
"""Media servers that publish their media over HTTP, as the console reads them: a Catalyst server
(port 8080: /catws/files.html, /catws/Images/FFF_III.jpg) or an MBOX server (port 80:
/Mbox/MbE_Media_List.txt and the thumbnails it names). Usage: http_media_fake.py KIND MODE
READY_FILE with KIND catalyst or mbox and MODE good, oversize (the list is 5 MB), stall (the list
never completes), probe (a Catalyst without a file list, holding images 1_2, 1_9 and 4_0 only),
slow (the thumbnail 1/4 comes in two halves 2 s apart) or unsized (the thumbnail 1/4 comes
without a Content-Length, ended by closing the connection)."""
import http.server, sys, time

kind, mode, ready = sys.argv[1], sys.argv[2], sys.argv[3]
jpeg = lambda f, i: bytes([0xFF, 0xD8, 0xFF, 0xE0, f, i]) + bytes(100) + bytes([0xFF, 0xD9])

catalyst_list = (b'<html><body>\n'
                 b'<MovieInfo folder=3 file=0 name="Waves, slow"/>\n'
                 b'<MovieInfo folder=3 file=1 name="Fire"/>\n'
                 b'<movieinfo folder=5 file=2 name="Rain"/>\n'
                 b'<MovieInfo folder=999 file=1 name="Out of range"/>\n'
                 b'</body></html>\n')
mbox_list = (b'type=0;folder=1;file=4;thumb=thumbs/001/004.jpg;name=Big Sky\n'
             b'type=1;folder=1;file=5;thumb=thumbs/001/005.jpg;name=Not media\n'
             b'type=0;folder=2;file=0;thumb=../../etc/passwd;name=Escape\n'
             b'type=0;folder=2;file=1;thumb=thumbs/002/001.jpg;name="Dawn"\n')

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *args): pass
    def reply(self, body, length=None):
        self.send_response(200)
        self.send_header('Content-Length', str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        p = self.path
        if p in ('/catws/files.html', '/Mbox/MbE_Media_List.txt') and mode != 'probe':
            body = catalyst_list if kind == 'catalyst' else mbox_list
            if mode == 'oversize':
                return self.reply(b'x' * (5 << 20))
            if mode == 'stall':
                self.reply(body[:20], length=len(body))
                self.wfile.flush()
                time.sleep(30)
                return
            return self.reply(body)
        if kind == 'catalyst' and p.startswith('/catws/Images/'):
            f, i = p[len('/catws/Images/'):-4].split('_')
            if mode != 'probe' or (int(f), int(i)) in ((1, 2), (1, 9), (4, 0)):
                return self.reply(jpeg(int(f), int(i)))
        if kind == 'mbox' and p.startswith('/Mbox/thumbs/'):
            f, i = p[len('/Mbox/thumbs/'):-4].split('/')
            body = jpeg(int(f), int(i))
            if (int(f), int(i)) == (1, 4) and mode == 'slow':
                self.send_response(200)
                self.send_header('Content-Length', str(len(body)))
                self.end_headers()
                self.wfile.write(body[:54])
                self.wfile.flush()
                time.sleep(2)
                self.wfile.write(body[54:])
                return
            if (int(f), int(i)) == (1, 4) and mode == 'unsized':
                self.send_response(200)
                self.send_header('Connection', 'close')
                self.end_headers()
                self.wfile.write(body)
                self.close_connection = True
                return
            return self.reply(body)
        self.send_error(404)

server = http.server.ThreadingHTTPServer(('127.0.0.1', 8080 if kind == 'catalyst' else 80), Handler)
open(ready, 'w').close()
server.serve_forever()
