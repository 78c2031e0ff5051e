/*
 * Fills the table of function pointers through which the host calls the script engine's library.
 * bindEngine looks up each export by name and goes on after a failure, so a missing export leaves
 * its own field null and the others bound. It must succeed before an operation is called through
 * engine.
 */
#include "host/engine/oxm_api.h"

// Static storage, so every operation is null until bindEngine or a test fills it.
EngineBinding engine;

namespace {
// One operation looked up by its export's name into its field; the first name missing is kept.
template <class Operation> void bindOne(HMODULE library, const char *name, Operation &field, const char **missing) {
    const FARPROC found = library ? GetProcAddress(library, name) : nullptr;
    // Assigned even when nothing was found, so a second binding keeps no pointer from an earlier
    // library.
    field = reinterpret_cast<Operation>(reinterpret_cast<void *>(found));
    if (!found && !*missing) *missing = name;
}
} // namespace

const char *bindEngine(HMODULE library) {
    // Adding or removing an operation changes the size and stops the build here, as a reminder to
    // change the lookups too.
    static_assert(sizeof(EngineBinding) == 16 * sizeof(FARPROC), "each operation needs its line below");
    const char *missing = nullptr;
    bindOne(library, "OXM_SetExternalVariables", engine.setExternalVariables, &missing);
    bindOne(library, "OXM_GetExternalVariables", engine.getExternalVariables, &missing);
    bindOne(library, "OXM_GetScreenSnapshot", engine.getScreenSnapshot, &missing);
    bindOne(library, "OXM_Suspend", engine.suspend, &missing);
    bindOne(library, "OXM_Resume", engine.resume, &missing);
    bindOne(library, "OXM_StopScript", engine.stopScript, &missing);
    bindOne(library, "OXM_StartScript", engine.startScript, &missing);
    bindOne(library, "OXM_ChangeDisplayStatus", engine.changeDisplayStatus, &missing);
    bindOne(library, "OXM_ChangeSoundStatus", engine.changeSoundStatus, &missing);
    bindOne(library, "OXM_GetDLLVersion", engine.getDLLVersion, &missing);
    bindOne(library, "OXM_Initialize", engine.initialize, &missing);
    bindOne(library, "OXM_Finalize", engine.finalize, &missing);
    bindOne(library, "OXM_SetSearchPath", engine.setSearchPath, &missing);
    bindOne(library, "OXM_SetCdromDrive", engine.setCdromDrive, &missing);
    bindOne(library, "OXM_RegisterArchive", engine.registerArchive, &missing);
    bindOne(library, "OXM_RegisterFunction", engine.registerFunction, &missing);
    return missing;
}
