// A module that looks like FMOD 3 but lacks one of the 18 entry points the player needs
// ("_FSOUND_Stream_GetLengthMs@4"), so the player must not use it. Nothing here is called:
// the probe gives up before. Names use '$' where the ELF linker would read '@' as a version.
extern "C" {
#define ENTRY(name, decorated) \
    __attribute__((visibility("default"))) int name() __asm__(decorated); \
    int name() { return 0; }

ENTRY(setOutput, "_FSOUND_SetOutput$4")
ENTRY(getNumDrivers, "_FSOUND_GetNumDrivers$0")
ENTRY(getDriverName, "_FSOUND_GetDriverName$4")
ENTRY(setDriver, "_FSOUND_SetDriver$4")
ENTRY(setHwnd, "_FSOUND_SetHWND$4")
ENTRY(init, "_FSOUND_Init$12")
ENTRY(close, "_FSOUND_Close$0")
ENTRY(openFile, "_FSOUND_Stream_OpenFile$12")
ENTRY(streamClose, "_FSOUND_Stream_Close$4")
ENTRY(play, "_FSOUND_Stream_Play$8")
ENTRY(stop, "_FSOUND_Stream_Stop$4")
ENTRY(setTime, "_FSOUND_Stream_SetTime$8")
ENTRY(getTime, "_FSOUND_Stream_GetTime$4")
ENTRY(setSynchCallback, "_FSOUND_Stream_SetSynchCallback$12")
ENTRY(addSynchPoint, "_FSOUND_Stream_AddSynchPoint$12")
ENTRY(deleteSynchPoint, "_FSOUND_Stream_DeleteSynchPoint$8")
ENTRY(setPaused, "_FSOUND_SetPaused$8")
ENTRY(getError, "_FSOUND_GetError$0")
}
