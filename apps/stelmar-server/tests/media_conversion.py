#!/usr/bin/env python3
"""End to end, under Xvfb: a fresh server finds its library folders without an index and rebuilds
it at start as the library's writer puts it (each library without media declared, an empty line
after each library's entries); the rebuild writes its header into a conversion log of its own in
log/conversion. A dropped file whose name is not UTF-8 is renamed readable, said in the media
log, and converted. A movie with AAC sound and a text dropped into the drop folder
once the server runs are converted into their library folder (also one dropped under another folder
name of that library; links to folders above in the drop folder are left out): the movie gets PCM sound and a 50 by
50 thumbnail, the text the shared text picture, and both reach the index, which keeps one empty line
after each library's entries, none between them. The conversion log holds each file's header with
its input file, the analysis, the reason for converting and the outcome; the marker file
convertlogging in the working folder adds the converter's command lines (category D). The media log
only points to the conversion log. An index emptied while the server runs is rebuilt; one that cannot be read is
reported for a rebuild too. SIGTERM ends the server with exit code 0."""
import glob, os, re, signal, struct, subprocess, sys, tempfile, time
from server_waits import until

server, ffmpeg = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp()
os.makedirs(os.path.join(work, 'user', 'firmware'))   # an installed server's firmware folder
library = os.path.join(work, 'show', 'media', '012_show')
os.makedirs(library)

def make(path, *args):
    subprocess.run([ffmpeg, '-loglevel', 'error', '-y'] + list(args) + [path], check=True)

make(os.path.join(library, '001_still.png'), '-f', 'lavfi', '-i', 'testsrc=size=64x48', '-frames:v', '1')
make(os.path.join(library, '002_clip.mov'), '-f', 'lavfi', '-i', 'testsrc=size=64x48:rate=25', '-t', '1', '-c:v', 'mjpeg')
os.makedirs(os.path.join(work, 'show', 'media', '013_more'))
open(os.path.join(work, 'show', 'media', '013_more', '001_note.txt'), 'w').write('note')
# Made here, dropped once the server watches its drop folder.
movie = os.path.join(work, '003_tone.mov')
make(movie, '-f', 'lavfi', '-i', 'testsrc=size=64x48:rate=25', '-f', 'lavfi', '-i', 'sine=f=750:r=48000', '-t', '1',
     '-c:v', 'mjpeg', '-c:a', 'aac')
open(os.path.join(work, 'convertlogging'), 'w').write('10\n')   # bit 4: D

def read(rel):
    try:
        with open(os.path.join(work, rel)) as f: return f.read()
    except OSError:
        return ''

def newest(pattern):
    logs = sorted(glob.glob(os.path.join(work, pattern)))
    return logs

def media_log():
    logs = newest('log/stelmar-server_2*.log')
    return open(logs[-1]).read() if logs else ''

def conversion_logs():
    return ''.join(open(p).read() for p in newest('log/conversion/stelmar-server_conv_*.log'))

def jpeg_size(path):
    data = open(path, 'rb').read()
    i = 2
    while i + 9 < len(data):
        marker, length = data[i + 1], struct.unpack('>H', data[i + 2:i + 4])[0]
        if marker in (0xc0, 0xc1, 0xc2):
            h, w = struct.unpack('>HH', data[i + 5:i + 9])
            return w, h
        i += 2 + length
    return None

failures = []
def check(ok, what):
    if not ok: failures.append(what)

env = dict(os.environ, HOME=work, QT_QPA_PLATFORM='xcb', ASAN_OPTIONS='detect_leaks=0')
proc = subprocess.Popen([server], cwd=work, env=env)
try:
    # As the library's writer puts it: every library without media declared, each library's
    # entries closed by an empty line.
    entries = {12: '12,1,thumb_012_001.jpg,still.png,64,48,1,0,001_still.png\n'
                   '12,2,thumb_012_002.jpg,clip.mov,64,48,25,25,002_clip.mov\n',
               13: '13,1,thumb_txt.jpg,note.txt,1,1,1,0,001_note.txt\n'}
    rebuilt = ''.join(entries[n] + '\n' if n in entries else '%d,0,none,none\n' % n for n in range(256))
    check(until(lambda: read('show/media/index.csv') == rebuilt), 'the rebuilt index: %r' % read('show/media/index.csv'))
    rule = '-' * 80
    prefix = r'\d{5}\.\d{3} I .{8} '
    check(until(lambda: re.search(prefix + rule + '\n' + prefix + r'\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Rebuilding media index\n' +
                                  prefix + rule + '\n', conversion_logs())), 'the rebuild header in the conversion log')
    check(until(lambda: 'Creating control window' in media_log()), 'the server runs')
    drop = os.path.join(work, 'convert', '012_show')
    os.makedirs(drop, exist_ok=True)
    # Links to folders above would make the watcher's tree endless: they are left out.
    os.symlink(os.path.join(work, 'convert'), os.path.join(drop, 'up'))
    os.symlink(drop, os.path.join(drop, 'again'))
    os.rename(movie, os.path.join(drop, '003_tone.mov'))
    open(os.path.join(drop, '004_Hello there.txt'), 'w').write('hello')
    # A name that is not UTF-8 (Latin-1 e acute): renamed readable, then converted.
    open(os.path.join(drop.encode(), b'006_caf\xe9.txt'), 'w').write('cafe')
    # A library folder whose name is not UTF-8: renamed readable, its file converted into
    # library 13's own folder.
    os.makedirs(os.path.join(work.encode(), b'convert', b'013_b\xe9nk'))
    open(os.path.join(work.encode(), b'convert', b'013_b\xe9nk', b'002_memo.txt'), 'w').write('memo')
    # Another folder name for library 12: the file goes into the library's own folder.
    os.makedirs(os.path.join(work, 'convert', '012_other'))
    open(os.path.join(work, 'convert', '012_other', '005_more.txt'), 'w').write('more')

    def converted():
        index = read('show/media/index.csv')
        return re.search(r'\n12,3,thumb_012_003\.jpg,tone\.mov,64,48,\d+,25,003_tone\.mov\n', index) and \
               '12,4,thumb_txt.jpg,Hello_there.txt,1,1,1,0,004_Hello_there.txt\n' in index and \
               '12,5,thumb_txt.jpg,more.txt,1,1,1,0,005_more.txt\n' in index and \
               '12,6,thumb_txt.jpg,caf_.txt,1,1,1,0,006_caf_.txt\n' in index and \
               '13,2,thumb_txt.jpg,memo.txt,1,1,1,0,002_memo.txt\n' in index
    check(until(converted, 60), 'the dropped files indexed: %r' % read('show/media/index.csv'))
    check(read('show/media/012_show/005_more.txt') == 'more' and not os.path.exists(os.path.join(work, 'show/media/012_other')),
          'the other folder name fills the library\'s own folder')
    index = read('show/media/index.csv')
    # One empty line closes each library's entries; none stands between them.
    block = (r'\n11,0,none,none\n12,1,thumb_012_001\.jpg,still\.png,64,48,1,0,001_still\.png\n'
             r'12,2,thumb_012_002\.jpg,clip\.mov,64,48,25,25,002_clip\.mov\n'
             r'12,3,thumb_012_003\.jpg,tone\.mov,64,48,\d+,25,003_tone\.mov\n'
             r'12,4,thumb_txt\.jpg,Hello_there\.txt,1,1,1,0,004_Hello_there\.txt\n'
             r'12,5,thumb_txt\.jpg,more\.txt,1,1,1,0,005_more\.txt\n'
             r'12,6,thumb_txt\.jpg,caf_\.txt,1,1,1,0,006_caf_\.txt\n\n'
             r'13,1,thumb_txt\.jpg,note\.txt,1,1,1,0,001_note\.txt\n'
             r'13,2,thumb_txt\.jpg,memo\.txt,1,1,1,0,002_memo\.txt\n\n14,0,none,none\n')
    check(re.search(block, index), 'the written index: %r' % index)
    check(index.count('\n\n') == 2, 'two empty lines, one per library with entries: %r' % index)
    check(until(lambda: read('thumbs/local/index.csv') == read('show/media/index.csv')), 'the copy beside the thumbnails')
    check(read('show/media/012_show/004_Hello_there.txt') == 'hello', 'the text copied')
    thumb = os.path.join(work, 'thumbs', 'local', 'thumb_012_003.jpg')
    check(until(lambda: os.path.exists(thumb) and jpeg_size(thumb) == (50, 50)), 'the movie thumbnail of 50 by 50')
    check(os.path.exists(os.path.join(work, 'thumbs', 'local', 'thumb_txt.jpg')), 'the text picture')
    probe = subprocess.run([ffmpeg, '-hide_banner', '-i', os.path.join(library, '003_tone.mov')], capture_output=True, text=True).stderr
    check('pcm_s16le' in probe, 'the movie has PCM sound now: ' + probe)

    log = conversion_logs()
    source = re.escape(os.path.join(drop, '003_tone.mov'))
    check(re.search(prefix + r'\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Converting media\n' + prefix + ' input file  : ' + source + '\n', log),
          'the movie header with its input file')
    check(re.search(prefix + r'Duration=[\d.]+ frames=\d+ fps=25 \(25/1\) format=yuvj4\d\dp\(ok\) codec=mjpeg\(ok\) stream=0 '
                    r'all I-frames=yes interlaced=no\. Audio: stream=1 codec=aac\(!ok\) 48000x1\.\n', log),
          'the analysis line')
    check(re.search(prefix + 'Changing audio format\n', log), 'the reason')
    check(re.search(r' D .{8} Converting media format: ffmpeg -loglevel info -threads 0 -y -i ' + source, log),
          'the converter command (category D by the marker file)')
    check(re.search(prefix + 'Copying text file to .*/show/media/012_show/004_Hello_there.txt\n', log), 'the text copied')
    check(len(re.findall(prefix + r'File converted\.\n\n', log)) == 5, 'the five files converted')
    check(re.search(r' W .{8} Conversion: Renamed \'' + re.escape(drop) + r'/006_caf\\xe9\.txt\' to \'006_caf_\.txt\': its name is not UTF-8\n',
                    media_log()), 'the rename in the media log: ' + media_log())
    check(read('show/media/012_show/006_caf_.txt') == 'cafe', 'the renamed text copied')
    check(re.search(r' W .{8} Conversion: Renamed \'' + re.escape(os.path.join(work, 'convert')) + r'/013_b\\xe9nk\' to \'013_b_nk\': its name is not UTF-8\n',
                    media_log()), 'the folder\'s rename in the media log: ' + media_log())
    check(read('show/media/013_more/002_memo.txt') == 'memo', 'the renamed folder\'s text in its library\'s folder')
    check(re.search(prefix + 'Media conversion complete\n', log), 'the run completes')
    check(re.search(r' I .{8} Converting media: \d file\(s\) \(see log file in log/conversion for details\)\.\n', media_log()),
          'the media log points to the conversion log')
    check('Converting media format:' not in media_log(), 'the command lines stay out of the media log')
    # An index emptied while the server runs is rebuilt from the library folders.
    open(os.path.join(work, 'show', 'media', 'index.csv'), 'w').close()
    check(until(lambda: '12,1,thumb_012_001.jpg,still.png,64,48,1,0,001_still.png\n' in read('show/media/index.csv') and
                '13,2,thumb_txt.jpg,memo.txt,1,1,1,0,002_memo.txt\n' in read('show/media/index.csv'), 60),
          'the emptied index rebuilt: %r' % read('show/media/index.csv'))
    # One that cannot be read (a folder in its place) is reported as missing as well.
    asked = media_log().count('Missing media index : rebuilding')
    index = os.path.join(work, 'show', 'media', 'index.csv')
    os.remove(index)
    os.makedirs(os.path.join(index, 'inside'))
    check(until(lambda: media_log().count('Missing media index : rebuilding') > asked, 60),
          'the unreadable index reported for a rebuild')
finally:
    proc.send_signal(signal.SIGTERM)
    try:
        code = proc.wait(20)
    except subprocess.TimeoutExpired:
        proc.kill()
        code = proc.wait()
check(code == 0, 'exit code %s' % code)
for f in failures: print('FAIL:', f)
sys.exit(1 if failures else 0)
