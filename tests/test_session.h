// The test program's other modes and the user session as tests meet it: a second
// process holding a named mutex, a private runtime folder.
#pragma once

#include <string>

// A second process: this test program run as a holder of the named mutex. Returns the
// last error its CreateMutexA reported; the holder lives until StopMutexHolder.
struct MutexHolder {
    int pid = -1;
    int toChild = -1;
};
unsigned StartMutexHolder(const char* name, MutexHolder& holder);
// Ends the holder; its exit status as waitpid reports it.
int StopMutexHolder(MutexHolder& holder);

// Points XDG_RUNTIME_DIR at a fresh private directory for the object's life, so that
// named mutexes of a test meet neither another test's nor a running game's.
class PrivateRuntimeDir {
public:
    PrivateRuntimeDir();
    ~PrivateRuntimeDir();
    const std::string& Path() const { return path_; }

private:
    std::string path_, old_;
    bool hadOld_ = false;
};

// The test program's --draw-fallback-text mode: draws a Latin and a Japanese line with the
// default font, prints the face used and the pixels inked, and returns 0.
int DrawFallbackText();
