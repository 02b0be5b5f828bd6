/* The example application: says hello and where it runs from. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  char path[MAX_PATH];
  char text[MAX_PATH + 64];
  (void)instance;
  (void)previous;
  (void)commandLine;
  (void)show;
  if (!GetModuleFileNameA(NULL, path, sizeof path)) lstrcpyA(path, "(unknown)");
  wsprintfA(text, "Hello from %s", path);
  MessageBoxA(NULL, text, "Hello App", MB_OK);
  return 0;
}
