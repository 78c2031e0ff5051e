// The plug-in's own file functions, on the platform's file calls: read-only opens by name.
#pragma once
#include "plugin/oxvorbis.h"

extern const FileFunctions builtinFileFunctions;
