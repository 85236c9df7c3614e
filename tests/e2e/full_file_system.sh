#!/bin/sh
# Runs a program with one folder on a small file system of its own, which it fills up when asked.
#
#     unshare --user --map-root-user --mount sh full_file_system.sh SIZE FOLDER CONTROL PROGRAM [ARGUMENT...]
#
# A file system in memory of SIZE (such as "4m") is mounted over FOLDER, seen only by this script and what it starts,
# and given the files of CONTROL/seed. The program runs in FOLDER as the user who called unshare. Once CONTROL/fill
# exists, every free byte of FOLDER is taken, and kept taken, and CONTROL/filled made. When the program has ended,
# the space is given back and FOLDER copied to CONTROL/after. The exit status is the program's.
set -eu
size=$1 folder=$2 control=$3
shift 3

mount -t tmpfs -o "size=$size,mode=0700" tarvelin-full "$folder"
cp -R --preserve=mode,timestamps "$control/seed/." "$folder/"
cd "$folder"

# Back to the caller's own ids, which the display and the session bus know it by.
user=$(awk '{ print $2 }' /proc/self/uid_map)
group=$(awk '{ print $2 }' /proc/self/gid_map)
unshare --map-user="$user" --map-group="$group" "$@" &
program=$!

running() {
    # An ended child stays behind as a zombie until it is waited for.
    state=$(sed 's/.*) \(.\).*/\1/' "/proc/$program/stat" 2>/dev/null) && [ "$state" != Z ]
}

while [ ! -e "$control/fill" ] && running; do
    sleep 0.05
done
filling=
if [ -e "$control/fill" ]; then
    cat /dev/zero >"$folder/.filler" 2>/dev/null || true
    touch "$control/filled"
    # What the program frees, such as the store's shared memory when its last connection closes, is taken again.
    while :; do
        cat /dev/zero >>"$folder/.filler" 2>/dev/null || true
        sleep 0.01
    done &
    filling=$!
fi

status=0
wait "$program" || status=$?
if [ -n "$filling" ]; then
    kill "$filling"
    wait "$filling" || true
fi
rm -f "$folder/.filler"
mkdir -p "$control/after"
cp -R --preserve=mode,timestamps "$folder/." "$control/after/"
exit "$status"
