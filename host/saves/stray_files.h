// The scratch files that an earlier run's writes left in the save folder, taken away at start.
#pragma once

// Removes every scratch file of the game's own (stray_files_core) from saveFolder, once it is
// fixed and before anything is written: a crash or a power cut in the middle of a write leaves
// one, which nothing else would ever take away. What another program holds open stays, and so
// do a folder (or a link to one) at such a name and anything that cannot be replaced; vesk-saves
// verify reports them. Only the name goes, never what a link points to.
void removeStrayScratchFiles();
