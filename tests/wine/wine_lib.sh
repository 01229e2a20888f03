# Shared by the Wine checks, sourced with the script's work folder:
# `source wine_lib.sh <work folder>` sets `work` (made if missing) as an
# absolute path, Wine's own messages off unless WINEDEBUG asks for them,
# `python` (the system's, with Debian's Pillow, else the first on PATH) and
# `status` 0, which each difference found sets to 1.
mkdir -p "$1"
work=$(cd "$1" && pwd)
export WINEDEBUG=${WINEDEBUG:--all}
python=/usr/bin/python3
[ -x "$python" ] || python=python3
status=0
