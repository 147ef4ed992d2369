// The application shell: AppState, the program-wide constants, entry, frame pacer,
// window procedure and teardown.
#pragma once

#include <cstdint>

#include "platform/win32/base.h"

struct AppState {
    HINSTANCE instance = nullptr;
    HWND mainWindow = nullptr;
    std::uint8_t dialogCancelled = 0;
    std::uint32_t lastFrameMs = 0;
    std::uint8_t pacerStarted = 0;
};

extern AppState app;

// The objects of static storage that live for the whole process, made in this order
// before the entry point and destroyed in the reverse order after it.
struct CSoundBank;
class CSystemInfo;
class CMidiPlayer;
extern CSoundBank soundBank;
extern CSystemInfo systemInfo;
extern CMidiPlayer midiPlayer;

constexpr DWORD frameWidth = 300;
constexpr DWORD frameHeight = 300;
extern const std::uint32_t frameRate;  // only the low 8 bits are used

// The start-up values taken before the entry point: the start times of the vision,
// music and whisper timers, then the first whisper delay from the still unseeded generator. A host
// calls it once its clock is in place, before WinMain.
void TakeStartupValues();

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
bool InitApp(HINSTANCE instance);
// WinMain's message and frame loop: turns until the quit message. Returns its wParam.
int MessageLoop();
// What one turn of the loop did.
enum class LoopTurn { Quit, Message, Frame, Idle };
// One turn of MessageLoop: one message if any is waiting, else one frame if the pacer
// grants it. On Quit, exitCode is the quit message's wParam and nothing was dispatched.
LoopTurn MessageLoopTurn(int& exitCode);
bool IsFrameDue();
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ReleaseAll();
