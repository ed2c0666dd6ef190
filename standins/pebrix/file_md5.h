// MD5 of a file through the system's crypto provider, as lower-case hex.
#pragma once

#include <string>

namespace standin {

// Empty when the file cannot be read.
std::string FileMd5Hex(const std::wstring& path);

}  // namespace standin
