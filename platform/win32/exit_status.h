#pragma once
// The process exit status of the headless contract (platform-internal): 0, or 1 once an error
// message box (MB_ICONERROR) has been shown.
namespace win32 {

void noteErrorBoxShown();
bool errorBoxShown();
// The status main returns for WinMain's result.
int processExitStatus(int winMainResult);
// Ends the platform layer after WinMain (windows still open are destroyed, SDL is shut down)
// and returns processExitStatus.
int endProcess(int winMainResult);
// Tests only.
void resetErrorBoxForTests();

}  // namespace win32
