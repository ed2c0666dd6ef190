// Whole-file reads and writes of the settings files, plain or through the
// file cipher. Writes replace the file in one step: a crash or a full disk
// during a save leaves the old file in place.
#pragma once

#include <cstdint>
#include <string>

// The 16 key bytes of the settings-file cipher (a build setting).
const uint8_t* GetFileCipherKey();

// False when the file cannot be opened or read, or fails to decipher.
// An empty file reads as an empty text, enciphered or not.
bool ReadConfigFileText(const std::wstring& path, bool enciphered, std::string& out);

enum class ConfigFileRead { kRead, kFailed, kTooLarge, kUndecipherable };
// The same for a file that may hold at most `maxBytes` on disk: a larger
// one is not read at all (nothing of its size is allocated). A file read
// whole that fails to decipher is told apart from one that cannot be read.
ConfigFileRead ReadConfigFileTextWithin(const std::wstring& path, bool enciphered, uint64_t maxBytes,
                                        std::string& out);

// False when the file cannot be written; the previous file is then kept.
// The new text goes to a file made new beside it ("<file>.saving", or
// "<file>.1.saving" and on when that name is taken by a link or a file with
// another name), in the folder held meanwhile, and then takes the file's
// name: nothing is written through a link, and a folder that is a link is
// not written in at all.
bool WriteConfigFileText(const std::wstring& path, const std::string& text, bool enciphered);
