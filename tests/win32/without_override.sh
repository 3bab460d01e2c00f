#!/bin/sh
# Runs a command as the user running it, but without the superuser's
# override of file permissions: wine opens files with the system's own
# calls, so a read-only file refuses to be written only to a process that
# cannot override that, as it refuses every user on Windows.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1; then
    exec setpriv --bounding-set=-dac_override,-dac_read_search -- "$@"
fi
exec "$@"
