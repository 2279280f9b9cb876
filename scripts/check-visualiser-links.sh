#!/usr/bin/env bash
# quillon-vis runs without the console's engine thread, media decoding and MIDI: its shared
# libraries must hold no FFmpeg and no RtMidi, and its code no engine-thread start.
set -euo pipefail
program=${1:?usage: check-visualiser-links.sh path/to/quillon-vis}
status=0
libraries=$(ldd "$program")
if grep -Ei 'lib(avformat|avcodec|avutil|avfilter|avdevice|swscale|swresample|rtmidi)' <<<"$libraries"; then
  echo "quillon-vis links FFmpeg or RtMidi" >&2
  status=1
fi
if nm -C "$program" | grep -E ' engine::start_engine_thread\(\)$'; then
  echo "quillon-vis links the engine thread" >&2
  status=1
fi
exit $status
