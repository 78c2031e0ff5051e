#!/bin/sh
# Links where a replacing write's temporary file would go, made from the Linux side (Wine makes
# no links) and afresh for every run of the leftover test: a link to a file, to nothing and to a
# folder, each in a folder of its own, and what they point to under outside/. A link to a folder
# at an automatic slot's own name, which the rotation passes over. stray/ is a save folder that an
# earlier run left links at scratch names in, for the start's clean-up.
set -eu
dir=$1
rm -rf "$dir"
mkdir -p "$dir/link" "$dir/nowhere" "$dir/folder-link" "$dir/slot-link" "$dir/stray" "$dir/outside/folder"
printf target >"$dir/outside/target"
printf stray >"$dir/outside/stray-target"
printf kept >"$dir/outside/folder/kept"
ln -s "$dir/outside/target" "$dir/link/VESK0003.SA~"
ln -s "$dir/outside/missing" "$dir/nowhere/VESK0003.SA~"
ln -s "$dir/outside/folder" "$dir/folder-link/VESK0003.SA~"
ln -s "$dir/outside/folder" "$dir/slot-link/VESK1000.SAV"
ln -s "$dir/outside/stray-target" "$dir/stray/VESK0004.S2~"
ln -s "$dir/outside/folder" "$dir/stray/VESK0005.BM~"
