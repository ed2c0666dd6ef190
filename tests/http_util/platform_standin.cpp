// Starts the Python stand-in as a host process (Wine runs Unix programs
// given by absolute path) and talks to it with blocking libcurl calls.
#include "platform_standin.h"

#include <curl/curl.h>

#include <cstdlib>

#include "common/text_convert.h"
#include "tests/support/message_pump.h"

namespace {

// Bound on polling for the server's port file; at 50 ms a poll that is about 600 reads.
constexpr DWORD kStartTimeoutMs = 30000;

using UnixNameFn = char*(CDECL*)(const wchar_t*);

// libcurl write callback: target is the std::string given as CURLOPT_WRITEDATA, and returning the
// full size*count tells libcurl every byte was taken.
size_t AppendChunk(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Returns false only when the file cannot be opened, which Start reads as "not written yet"; once
// open, chunks of up to 4096 bytes are appended until ReadFile fails or reads zero bytes.
bool ReadFileText(const std::wstring& path, std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD read = 0;
  text.clear();
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    text.append(buffer, read);
  }
  CloseHandle(file);
  return true;
}

// CREATE_ALWAYS truncates an existing file; success needs every byte written.
bool WriteFileText(const std::wstring& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == text.size();
}

std::wstring CurrentDir() {
  wchar_t dir[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, dir);
  return dir;
}

}  // namespace

// The Wine export is looked up at run time, so on plain Windows the lookup fails and the result is
// empty; the returned buffer belongs to the process heap and is freed there.
std::string ToUnixPath(const std::wstring& windowsPath) {
  auto fn = reinterpret_cast<UnixNameFn>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (fn == nullptr) return "";
  char* name = fn(windowsPath.c_str());
  if (name == nullptr) return "";
  std::string result(name);
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// A null response sends the body to a local sink; status gets the HTTP code even when the transfer
// fails (0 when nothing came back), while the return value says only whether the transfer
// completed.
bool SyncRequest(const std::string& url, const std::string* postBody, std::string* response, long* status) {
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return false;
  std::string sink;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendChunk);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, response != nullptr ? response : &sink);
  if (postBody != nullptr) {
    // Setting the size first keeps libcurl from measuring the body with strlen; the body must stay
    // alive through curl_easy_perform, which this synchronous call ensures.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, postBody->c_str());
  }
  const CURLcode code = curl_easy_perform(easy);
  long http = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &http);
  curl_easy_cleanup(easy);
  if (status != nullptr) *status = http;
  return code == CURLE_OK;
}

// True only when the pump ended because done held, not on timeout.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  return testsupport::PumpUntil(done, timeoutMs, testsupport::QuitMessage::kDropped) ==
         testsupport::PumpEnd::kDone;
}

PlatformStandin::~PlatformStandin() { Stop(); }

bool PlatformStandin::Start() {
  curl_global_init(CURL_GLOBAL_ALL);
  // Process id plus tick count make the folder name differ between test processes and between
  // starts.
  m_stateDir = CurrentDir() + L"\\standin_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
               std::to_wstring(GetTickCount());
  // The result is ignored; ToUnixPath below is the check that matters.
  CreateDirectoryW(m_stateDir.c_str(), nullptr);
  const std::string unixDir = ToUnixPath(m_stateDir);
  if (unixDir.empty()) {
    m_error = "no Unix path for the state folder (not under Wine?)";
    return false;
  }
  const std::wstring configFile = m_stateDir + L"\\config.json";
  if (!WriteFileText(configFile, "{}\n")) {
    m_error = "cannot write the server's config file";
    return false;
  }
  const std::wstring dir = WideFromUtf8(unixDir);
  // Paths go to the host server in Unix form; with unixDir "/tmp/s" the port file argument is
  // "/tmp/s/http.port".
  std::wstring command = L"\"" + WideFromUtf8(QUILLRUN_PYTHON) + L"\" \"" +
                         WideFromUtf8(QUILLRUN_STANDIN_SERVER) + L"\" --config \"" + dir +
                         L"/config.json\" --root \"" + dir + L"/root\" --port-file \"" + dir +
                         L"/http.port\" --tls-dir \"" + dir + L"/tls\" --https-port-file \"" + dir +
                         L"/https.port\" --lifetime 600";
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION process = {};
  // CreateProcessW may modify the command line, so it gets the string's writable buffer.
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    m_error = "CreateProcessW failed: " + std::to_string(GetLastError());
    return false;
  }
  // Wine gives no usable handles for a Unix process; the server stops itself
  // when told to, or after its lifetime.
  if (process.hProcess) CloseHandle(process.hProcess);
  if (process.hThread) CloseHandle(process.hThread);

  // The HTTP port file is written last, once both listeners are up.
  const DWORD start = GetTickCount();
  std::string httpPort, httpsPort;
  // A failed open means the server has not written the file yet; poll every 50 ms until the bound.
  while (!ReadFileText(m_stateDir + L"\\http.port", httpPort)) {
    if (GetTickCount() - start > kStartTimeoutMs) {
      m_error = "the stand-in server did not write its port file";
      return false;
    }
    Sleep(50);
  }
  // The result is not checked: an empty or missing file leaves the text empty, atoi turns that
  // into 0, and the port check below rejects it.
  ReadFileText(m_stateDir + L"\\https.port", httpsPort);
  m_httpPort = atoi(httpPort.c_str());
  m_httpsPort = atoi(httpsPort.c_str());
  m_caFile = Utf8FromWide(m_stateDir + L"\\tls\\ca.pem");
  if (m_httpPort <= 0 || m_httpsPort <= 0) {
    m_error = "bad port files: " + httpPort + " / " + httpsPort;
    return false;
  }
  // Only a full start sets this, so Stop sends the shutdown request only to a server that came up.
  m_running = true;
  return true;
}

void PlatformStandin::Stop() {
  // Clearing the flag first makes a second Stop, such as the destructor's after an explicit one, a
  // no-op.
  if (!m_running) return;
  m_running = false;
  const std::string empty = "{}";
  SyncRequest(HttpBase() + "/__control/shutdown", &empty, nullptr, nullptr);
}

std::string PlatformStandin::HttpAuthority() const { return "127.0.0.1:" + std::to_string(m_httpPort); }
std::string PlatformStandin::HttpsAuthority() const { return "127.0.0.1:" + std::to_string(m_httpsPort); }
std::string PlatformStandin::HttpBase() const { return "http://" + HttpAuthority(); }
std::string PlatformStandin::HttpsBase() const { return "https://" + HttpsAuthority(); }

bool PlatformStandin::Control(const std::string& settings) {
  long status = 0;
  // True only when the request completes with HTTP 200.
  return SyncRequest(HttpBase() + "/__control", &settings, nullptr, &status) && status == 200;
}

Json::Value PlatformStandin::State() {
  std::string text;
  long status = 0;
  if (!SyncRequest(HttpBase() + "/__control/state", nullptr, &text, &status) || status != 200) {
    return Json::Value();
  }
  Json::Value state;
  Json::Reader reader;
  // Unparsable text gives the same null value as a failed request.
  if (!reader.parse(text, state)) return Json::Value();
  return state;
}
