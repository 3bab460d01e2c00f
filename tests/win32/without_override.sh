#!/bin/sh
# Runs a command as the user running it, but without the superuser's
# override of file permissions. The wine server opens the files of every
# wine program with the system's own calls, so a read-only file refuses to
# be written, as it refuses every user on Windows, only when the server
# cannot override that: tools/test-windows.sh starts it so.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1; then
    exec setpriv --bounding-set=-dac_override,-dac_read_search -- "$@"
fi
exec "$@"
