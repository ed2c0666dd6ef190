// Prints the cipher's throughput beside memcpy of the same buffer, CConfig
// key reads beside a plain TinyXML walk to the same element, and the cost of
// log lines beside formatting the same line alone, all in the same run.
// Writes "LogConfig.ini", a settings file and a "Logs" folder beside itself
// and removes them again.
#include <windows.h>

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/config.h"
#include "common/config_file.h"
#include "common/format.h"
#include "common/log_file.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "common/tea_cipher.h"

#include "bench/support/bench_timer.h"

namespace {

using bench::Rate;
using bench::Seconds;

// Volatile, so each sink call's store is kept and the enabled-line rate includes a real call.
volatile int g_sinkCount = 0;
void CountLine(const wchar_t*) { g_sinkCount = g_sinkCount + 1; }

void BenchCipher() {
  constexpr size_t kSize = 1 << 20;
  std::string text(kSize, '\0');
  // The pattern text is 25 characters, so i % 25 walks it without reaching its terminating null.
  for (size_t i = 0; i < kSize; ++i) text[i] = "<Quillrun> settings text\n"[i % 25];
  // Both output buffers leave 20 bytes beyond the text; the encrypted length comes back in
  // cipherSize, which the decrypt then takes as its input length.
  std::vector<uint8_t> cipher(kSize + 20);
  std::vector<uint8_t> plain(kSize + 20);
  std::vector<uint8_t> copy(kSize);
  const uint8_t* key = GetFileCipherKey();
  int32_t cipherSize = 0;

  // Each call moves 1 MiB, so calls per second reads as MB/s: 3000 copies a second print as
  // 3000.0. Batch sizes of 4 and 1 keep each clock check close to the half-second mark.
  double copies = Rate([&] { std::memcpy(copy.data(), text.data(), kSize); }, 4);
  double encrypts = Rate(
      [&] {
        TeaEncrypt(reinterpret_cast<const uint8_t*>(text.data()), int32_t(kSize), key, cipher.data(),
                   &cipherSize);
      },
      1);
  double decrypts = Rate(
      [&] {
        // The output size goes in by pointer, so it is reset to the buffer's full room on every
        // call.
        int32_t size = int32_t(plain.size());
        TeaDecrypt(cipher.data(), cipherSize, key, plain.data(), &size);
      },
      1);
  std::printf("%-44s %10.1f MB/s\n", "memcpy 1 MiB (reference)", copies);
  std::printf("%-44s %10.1f MB/s  (%.4f of memcpy)\n", "TEA encrypt 1 MiB", encrypts, encrypts / copies);
  std::printf("%-44s %10.1f MB/s  (%.4f of memcpy)\n", "TEA decrypt 1 MiB", decrypts, decrypts / copies);
}

// Five sections of ten keys each, 50 in all; key k of section s holds s*10+k, so Section4\Key9 is
// the last element and holds 49.
void BenchConfig() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Quillrun>\n";
  for (int section = 0; section < 5; ++section) {
    xml += "    <Section" + std::to_string(section) + ">\n";
    for (int key = 0; key < 10; ++key) {
      xml += "        <Key" + std::to_string(key) + ">" + std::to_string(section * 10 + key) + "</Key" +
             std::to_string(key) + ">\n";
    }
    xml += "    </Section" + std::to_string(section) + ">\n";
  }
  xml += "</Quillrun>\n";
  const std::wstring path = std::wstring(GetExeDir()) + L"\\bench_settings.xml";
  WriteConfigFileText(path, xml, false);

  CConfig config;
  config.Open(path, false);
  volatile int sum = 0;
  // The path is the same chain of element names that the TinyXML walk below follows by hand.
  double reads = Rate([&] { sum = sum + config.GetInt(L"Quillrun\\Section4\\Key9", 0); });

  TiXmlDocument document;
  document.Parse(xml.c_str());
  double walks = Rate([&] {
    TiXmlElement* element = document.FirstChildElement("Quillrun");
    element = element ? element->FirstChildElement("Section4") : nullptr;
    element = element ? element->FirstChildElement("Key9") : nullptr;
    // Each step checks for null, so a missing element adds 0 rather than failing.
    sum = sum + (element && element->GetText() ? std::atoi(element->GetText()) : 0);
  });
  std::printf("%-44s %10.0f /s\n", "TinyXML walk, 50-key file (reference)", walks);
  std::printf("%-44s %10.0f /s  (%.3f of the walk)\n", "CConfig::GetInt, 50-key file", reads, reads / walks);
  DeleteFileW(path.c_str());
}

void RemoveLogs() {
  const std::wstring folder = std::wstring(GetExeDir()) + L"\\Logs";
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*.log").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do DeleteFileW((folder + L"\\" + data.cFileName).c_str());
    while (FindNextFileW(find, &data));
    FindClose(find);
  }
  // RemoveDirectoryW removes only an empty folder, so a Logs folder still holding other files
  // stays.
  RemoveDirectoryW(folder.c_str());
}

void BenchLogging() {
  const std::wstring ini = std::wstring(GetExeDir()) + L"\\LogConfig.ini";
  WritePrivateProfileStringW(L"ToSink", L"OutputDebugString", L"T", ini.c_str());
  WritePrivateProfileStringW(L"ToFile", L"WriteToLogFile", L"T", ini.c_str());
  // The ini is deleted once the three loggers exist, so only what they take in at construction
  // counts; Off has no section written and stands for the disabled line.
  Logger off("Off");
  Logger toSink("ToSink");
  Logger toFile("ToFile");
  DeleteFileW(ini.c_str());
  // From here the debugger-sink lines reach CountLine; the null set below undoes it.
  SetDebugSinkForTest(CountLine);

  wchar_t buffer[2048];
  // Formats the same text a log line carries, as the reference cost.
  double formats =
      Rate([&] { FormatWide(buffer, 2048, L"[T%d][%s][T]download %d of %d\n", 1, L"Off", 5, 7); });
  double disabled = Rate([&] { off.LogT(L"download %d of %d", 5, 7); });
  double sink = Rate([&] { toSink.LogT(L"download %d of %d", 5, 7); });
  // Batches of 100, because each call here writes to the log file.
  double file = Rate([&] { toFile.LogT(L"download %d of %d", 5, 7); }, 100);
  SetDebugSinkForTest(nullptr);
  // The log file is closed before RemoveLogs so that its files can be deleted.
  LogFile::Close();
  RemoveLogs();

  // Converts calls per second to nanoseconds per call: 20,000,000 calls a second is 50 ns.
  auto ns = [](double rate) { return 1e9 / rate; };
  std::printf("%-44s %10.1f ns\n", "format the line alone (reference)", ns(formats));
  std::printf("%-44s %10.1f ns  (%.4f of formatting)\n", "disabled log line", ns(disabled),
              ns(disabled) / ns(formats));
  std::printf("%-44s %10.1f ns  (%.2f of formatting)\n", "enabled line, debugger sink", ns(sink),
              ns(sink) / ns(formats));
  std::printf("%-44s %10.1f ns  (%.2f of formatting)\n", "enabled line, log file", ns(file),
              ns(file) / ns(formats));
}

}  // namespace

int main() {
  BenchCipher();
  BenchConfig();
  BenchLogging();
  return 0;
}
