#!/usr/bin/env bash
# Builds the item files benchmark and runs it on the disk of the temporary folder (ext4 on most
# machines) and on an exFAT and a FAT disk image mounted through FUSE, as a USB stick is (root
# only, with /dev/fuse; packages exfatprogs, exfat-fuse, dosfstools, fusefat). Arguments go to
# Google Benchmark (--benchmark_repetitions=5, for instance). MELTROW_BENCH_ITEM_FILES names an
# already built benchmark program to run instead.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
program="${MELTROW_BENCH_ITEM_FILES:-}"
if [ -z "$program" ]; then
    program="$("$top/scripts/build-target.sh" bench meltrow_bench_item_files)/bench/meltrow_bench_item_files"
fi

scratch="$(mktemp -d /tmp/meltrow-item-files-XXXXXX)"
loop=""
cleanup() {
    for disk in exfat fat; do
        if mountpoint -q "$scratch/$disk"; then umount -l "$scratch/$disk"; fi
    done
    if [ -n "$loop" ]; then losetup --detach "$loop" || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -p "$scratch/ext" "$scratch/exfat" "$scratch/fat"
truncate -s 64M "$scratch/exfat.img" "$scratch/fat.img"
mkfs.exfat "$scratch/exfat.img" > /dev/null
mkfs.vfat "$scratch/fat.img" > /dev/null
loop="$(losetup --find --show "$scratch/exfat.img")"
mount.exfat-fuse "$loop" "$scratch/exfat" > /dev/null 2>&1
fusefat -o rw+ "$scratch/fat.img" "$scratch/fat" > /dev/null 2>&1

for disk in ext exfat fat; do
    echo "== $disk ($(findmnt -n -o FSTYPE --target "$scratch/$disk"))"
    MELTROW_BENCH_FOLDER="$scratch/$disk" "$program" "$@"
done
