// The Windows version class the firewall registration chooses by.
#pragma once

// 1: NT 5.1 or 5.2; 2: NT 6.0 or 6.1; 0: anything else.
int GetWindowsVersionClass();
// The same decision for given version numbers (platform id 2 is NT).
int WindowsVersionClass(unsigned long platformId, unsigned long major, unsigned long minor);
