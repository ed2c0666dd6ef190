// Winsock HTTP client of the stand-in engine (engine worker threads).
#include "http_stream.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace standin {
namespace {

constexpr DWORD kReceiveTimeoutMs = 200;
constexpr DWORD kHeadTimeoutMs = 15000;

// Only ASCII letters are changed; all other bytes pass through.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A dotted IPv4 literal is used directly. Otherwise a name lookup supplies its first address, and
// only IPv4 results are accepted.
bool ResolveIpv4(const std::string& host, in_addr& address) {
  address.s_addr = inet_addr(host.c_str());
  if (address.s_addr != INADDR_NONE) return true;
  hostent* entry = gethostbyname(host.c_str());
  if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0]) return false;
  std::memcpy(&address, entry->h_addr_list[0], sizeof(address));
  return true;
}

}  // namespace

bool ParseUrl(const std::string& text, Url& url) {
  const std::string scheme = "http://";
  if (Lower(text.substr(0, scheme.size())) != scheme) return false;
  const size_t hostStart = scheme.size();
  const size_t slash = text.find('/', hostStart);
  const std::string authority =
      text.substr(hostStart, slash == std::string::npos ? std::string::npos : slash - hostStart);
  url.path = slash == std::string::npos ? "/" : text.substr(slash);
  const size_t colon = authority.find(':');
  url.host = authority.substr(0, colon);
  url.port = 80;
  if (colon != std::string::npos) {
    const long port = std::strtol(authority.c_str() + colon + 1, nullptr, 10);
    if (port <= 0 || port > 65535) return false;
    url.port = static_cast<uint16_t>(port);
  }
  return !url.host.empty();
}

HttpStream::~HttpStream() { Close(); }

void HttpStream::Close() {
  if (m_socket != INVALID_SOCKET) {
    closesocket(m_socket);
    m_socket = INVALID_SOCKET;
  }
  m_pending.clear();
}

bool HttpStream::Open(const Url& url, uint64_t offset) {
  // All reply state is reset, so a reused stream never reports an earlier reply's figures.
  Close();
  m_status = 0;
  m_bodyOffset = 0;
  m_contentLength = -1;
  m_bodyRead = 0;
  in_addr address;
  if (!ResolveIpv4(url.host, address)) {
    m_error = "cannot resolve " + url.host;
    return false;
  }
  m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (m_socket == INVALID_SOCKET) {
    m_error = "socket failed " + std::to_string(WSAGetLastError());
    return false;
  }
  sockaddr_in target = {};
  target.sin_family = AF_INET;
  target.sin_port = htons(url.port);
  target.sin_addr = address;
  if (connect(m_socket, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
    m_error = "connect failed " + std::to_string(WSAGetLastError());
    Close();
    return false;
  }
  // Connection: close makes the server end the body by closing. A Range header is sent only for a
  // nonzero offset.
  std::string request = "GET " + url.path + " HTTP/1.1\r\nHost: " + url.host + ":" +
                        std::to_string(url.port) + "\r\nConnection: close\r\n";
  if (offset > 0) request += "Range: bytes=" + std::to_string(offset) + "-\r\n";
  request += "\r\n";
  if (send(m_socket, request.data(), static_cast<int>(request.size()), 0) !=
      static_cast<int>(request.size())) {
    m_error = "send failed " + std::to_string(WSAGetLastError());
    Close();
    return false;
  }
  return ReadHead();
}

bool HttpStream::ReadHead() {
  // This short socket timeout also governs later Read calls, which is where their timeout results
  // come from.
  DWORD timeout = kReceiveTimeoutMs;
  setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
  std::string head;
  const DWORD start = GetTickCount();
  size_t end = std::string::npos;
  while ((end = head.find("\r\n\r\n")) == std::string::npos) {
    char buffer[2048];
    const int count = recv(m_socket, buffer, sizeof(buffer), 0);
    if (count > 0) {
      head.append(buffer, count);
    } else if (count < 0 && WSAGetLastError() == WSAETIMEDOUT && GetTickCount() - start < kHeadTimeoutMs) {
      continue;
    } else {
      m_error = "no response head";
      Close();
      return false;
    }
    if (head.size() > 65536) {
      m_error = "response head too long";
      Close();
      return false;
    }
  }
  // Bytes read past the blank line already belong to the body and are served first by Read.
  m_pending = head.substr(end + 4);
  head.resize(end);
  const size_t space = head.find(' ');
  // The number after the first space of the status line: "HTTP/1.1 206 Partial Content" gives 206.
  m_status = space == std::string::npos ? 0 : std::atoi(head.c_str() + space + 1);
  size_t lineStart = head.find("\r\n");
  while (lineStart != std::string::npos) {
    lineStart += 2;
    const size_t lineEnd = head.find("\r\n", lineStart);
    const std::string line =
        head.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      const std::string name = Lower(line.substr(0, colon));
      const std::string value = line.substr(colon + 1);
      if (name == "content-length") m_contentLength = std::strtoll(value.c_str(), nullptr, 10);
      if (name == "content-range") {
        const size_t bytes = value.find("bytes");
        if (bytes != std::string::npos) {
          // The first number after "bytes": " bytes 1000-1999/2000" gives 1000.
          m_bodyOffset = std::strtoull(value.c_str() + bytes + 5, nullptr, 10);
        }
      }
    }
    lineStart = lineEnd;
  }
  if (m_status != 200 && m_status != 206) {
    m_error = "HTTP status " + std::to_string(m_status);
    Close();
    return false;
  }
  // A full 200 reply starts at byte 0 whatever headers it sent.
  if (m_status == 200) m_bodyOffset = 0;
  return true;
}

HttpStream::ReadResult HttpStream::Read(char* buffer, int capacity, int& received) {
  received = 0;
  // Once the announced length has been delivered, Read reports the end without touching the
  // socket; for a 206 reply that length covers only the requested range.
  if (m_contentLength >= 0 && m_bodyRead >= m_contentLength) return ReadResult::kEnd;
  if (!m_pending.empty()) {
    received = static_cast<int>(std::min<size_t>(capacity, m_pending.size()));
    std::memcpy(buffer, m_pending.data(), received);
    m_pending.erase(0, received);
    m_bodyRead += received;
    return ReadResult::kData;
  }
  if (m_socket == INVALID_SOCKET) return ReadResult::kError;
  const int count = recv(m_socket, buffer, capacity, 0);
  if (count > 0) {
    received = count;
    m_bodyRead += count;
    return ReadResult::kData;
  }
  if (count == 0) {
    // A close before the announced length is a cut transfer.
    return m_contentLength < 0 ? ReadResult::kEnd : ReadResult::kError;
  }
  if (WSAGetLastError() == WSAETIMEDOUT) return ReadResult::kTimeout;
  m_error = "recv failed " + std::to_string(WSAGetLastError());
  return ReadResult::kError;
}

bool HttpGetText(const std::string& urlText, std::string& body, std::string& error) {
  Url url;
  if (!ParseUrl(urlText, url)) {
    error = "bad URL " + urlText;
    return false;
  }
  HttpStream stream;
  if (!stream.Open(url, 0)) {
    error = stream.error();
    return false;
  }
  // Time is counted from the end of the head and never reset, so a timeout arriving more than 15 s
  // later fails the fetch even if data came meanwhile.
  const DWORD start = GetTickCount();
  char buffer[8192];
  for (;;) {
    int received = 0;
    switch (stream.Read(buffer, sizeof(buffer), received)) {
      case HttpStream::ReadResult::kData:
        body.append(buffer, received);
        break;
      case HttpStream::ReadResult::kEnd:
        return true;
      case HttpStream::ReadResult::kTimeout:
        if (GetTickCount() - start > kHeadTimeoutMs) {
          error = "time-out";
          return false;
        }
        break;
      case HttpStream::ReadResult::kError:
        error = stream.error().empty() ? "cut transfer" : stream.error();
        return false;
    }
  }
}

}  // namespace standin
