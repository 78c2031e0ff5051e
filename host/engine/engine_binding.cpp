/*
 * Looks up the engine library's exports by name and copies their addresses in one block into the
 * global engine record. An export that is not found leaves its field null, and its name goes back
 * to the caller; a null result means that the record is complete.
 */
#include "host/engine/oxm_api.h"

#include <cstring>

EngineBinding engine;

const char *bindEngine(HMODULE library) {
    // The record's fields are all function pointers of one size, in look-up order.
    static const char *const names[] = {
        "OXM_SetExternalVariables",
        "OXM_GetExternalVariables",
        "OXM_GetScreenSnapshot",
        "OXM_Suspend",
        "OXM_Resume",
        "OXM_StopScript",
        "OXM_StartScript",
        "OXM_ChangeDisplayStatus",
        "OXM_ChangeSoundStatus",
        "OXM_GetDLLVersion",
        "OXM_Initialize",
        "OXM_Finalize",
        "OXM_SetSearchPath",
        "OXM_SetCdromDrive",
        "OXM_RegisterArchive",
        "OXM_RegisterFunction",
    };
    static_assert(sizeof(EngineBinding) == sizeof(names) / sizeof(names[0]) * sizeof(FARPROC));
    FARPROC found[sizeof(names) / sizeof(names[0])] = {};
    const char *missing = nullptr;
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i) {
        found[i] = library ? GetProcAddress(library, names[i]) : nullptr;
        // The first missing name is kept, but the loop goes on, so that the record gets whatever
        // was found. With a null library the first name in the list comes back.
        if (!found[i] && !missing) missing = names[i];
    }
    static_assert(sizeof(found) == sizeof(EngineBinding));
    memcpy(&engine, found, sizeof engine);
    return missing;
}
