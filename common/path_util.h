// Paths beside the executable, path joining and folder creation. Paths are
// UTF-16; fixed path buffers hold kPathUnits units, the NUL included.
#pragma once

#include <cstdint>
#include <string>

constexpr size_t kPathUnits = 260;

const wchar_t* GetExeDir();              // cached, no final backslash
std::wstring GetExeDirString();          // shell rule: a drive root keeps its backslash
const wchar_t* GetExePath();             // cached
const wchar_t* GetModulePath();          // cached; the module holding this code
const wchar_t* GetModuleFileNamePart();  // "\name.ext" or null
bool GetModuleDir(std::wstring& out);

bool MakeAbsolutePath(const wchar_t* path, wchar_t* out /* kPathUnits */);
bool PathExists(const wchar_t* path);
bool FileExists(const std::wstring& path);
std::wstring PathJoin(const std::wstring& a, const std::wstring& b);
bool SiblingPath(const wchar_t* path, const wchar_t* name, wchar_t* out /* kPathUnits */);
bool GetParentDir(const wchar_t* path, wchar_t* out /* kPathUnits */);
bool CreateDirectoryRecursive(const wchar_t* path);
bool CreateParentDirectories(const wchar_t* filePath);
void CreateDirectories(const std::wstring& path);
bool QueryFileSize(const std::wstring& path, uint64_t& size);
std::wstring TrimEndSeparators(const std::wstring& path);
// True for a file name Windows opens as a device in any folder: CON, PRN,
// AUX, NUL, COM0-9, LPT0-9 (also with a superscript 1, 2 or 3), in any case,
// with any extension, trailing dots or spaces.
bool IsDosDeviceName(const std::wstring& name);

bool SafeCopyPath(wchar_t* out /* kPathUnits */, const wchar_t* source);
bool CopyPathPrefix(wchar_t* out /* kPathUnits */, const wchar_t* source, size_t count);
bool SafeAppendPath(wchar_t* buffer /* kPathUnits */, const wchar_t* text);
bool SafeFormatPath(wchar_t* buffer, size_t size, bool mayCut, const wchar_t* format, ...);

// A folder named by an environment variable ("appdata", "ProgramData"); false
// when it is unset or does not fit a path buffer.
bool ReadEnvironmentPath(const wchar_t* name, wchar_t* out /* kPathUnits */);
