#!/bin/sh
# oxvorbis.so defines exactly the ten plain export names (besides the linker's own marks), so
# that its globals cannot clash with those of a program that loads it.
set -u
lib=$1
names=$(nm -D --defined-only "$lib" | awk '{print $NF}' | grep -vx '__bss_start\|_edata\|_end\|_init\|_fini' | sort) || exit 1
expected=$(printf '%s\n' OXMPLUGIN_GetPluginInfo OXMPLUGIN_GetSupportedExtensions \
  OXMPLUGIN_wave_Close OXMPLUGIN_wave_Finalize OXMPLUGIN_wave_GetFileInfo OXMPLUGIN_wave_Initialize \
  OXMPLUGIN_wave_Lseek OXMPLUGIN_wave_Open OXMPLUGIN_wave_Read OXMPLUGIN_wave_SetFileFunctions | sort)
if [ "$names" != "$expected" ]; then
  echo "defined names differ:"
  echo "$names"
  exit 1
fi
echo "oxvorbis.so: the ten exports and nothing else"
