/*
 * Maps the running Windows to the version class the firewall registration chooses by:
 * GetVersionExW supplies the platform id and the major and minor numbers, and WindowsVersionClass
 * decides.
 */
#include "app/windows_version.h"

#include <windows.h>

int WindowsVersionClass(unsigned long platformId, unsigned long major, unsigned long minor) {
  if (platformId != VER_PLATFORM_WIN32_NT) return 0;
  if (major == 5 && (minor == 1 || minor == 2)) return 1;
  if (major == 6 && (minor == 0 || minor == 1)) return 2;
  return 0;
}

int GetWindowsVersionClass() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  // A failed query counts as class 0.
  if (!GetVersionExW(&info)) return 0;
  return WindowsVersionClass(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
}
