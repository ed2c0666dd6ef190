// A minimal HTTP/1.1 GET client over Winsock for the stand-in engine: one
// request per connection, optional byte range, body read in slices with a
// short receive time-out so the caller can react to pause and stop.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <string>

namespace standin {

struct Url {
  std::string host;
  uint16_t port = 80;
  std::string path;  // starts with '/'
};

// Only "http://host[:port]/path" is understood.
bool ParseUrl(const std::string& text, Url& url);

class HttpStream {
 public:
  enum class ReadResult { kData, kEnd, kTimeout, kError };

  HttpStream() = default;
  ~HttpStream();
  HttpStream(const HttpStream&) = delete;
  HttpStream& operator=(const HttpStream&) = delete;

  // Sends the request and reads the response head. offset > 0 asks for
  // the bytes from offset on; the server may answer 200 with the whole body.
  bool Open(const Url& url, uint64_t offset);
  ReadResult Read(char* buffer, int capacity, int& received);
  void Close();

  int status() const { return m_status; }
  // Where the body starts in the resource: offset for a 206, else 0.
  uint64_t body_offset() const { return m_bodyOffset; }
  int64_t content_length() const { return m_contentLength; }
  const std::string& error() const { return m_error; }

 private:
  bool ReadHead();

  SOCKET m_socket = INVALID_SOCKET;
  int m_status = 0;
  uint64_t m_bodyOffset = 0;
  int64_t m_contentLength = -1;
  int64_t m_bodyRead = 0;
  std::string m_pending;  // body bytes that arrived with the head
  std::string m_error;
};

// Fetches a whole small resource (the manifest).
bool HttpGetText(const std::string& url, std::string& body, std::string& error);

}  // namespace standin
