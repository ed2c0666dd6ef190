// Prints how fast the bus dispatches a data report and how fast a report
// turns into text and back, beside jsoncpp's own parse and write of the same
// text in the same run.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "bus/control_base.h"
#include "bus/report_messages.h"
#include "common/json_text.h"

#include "bench/support/bench_timer.h"

namespace {

using bench::Rate;
using bench::Seconds;

void Print(const char* what, double rate) { std::printf("%-44s %12.0f /s\n", what, rate); }

// Fills the report with strings, numbers, a list and an ext_content that is itself JSON text with
// quotes and an escaped backslash, so writing and parsing it exercise escaping too.
std::shared_ptr<i_service_data_report> SampleReport() {
  auto report = std::make_shared<i_service_data_report>();
  report->int_list = {1, 2, 3};
  report->head.from_src = "pd_quillstart";
  report->app_id = "1001";
  report->game_id = 1234567890123ull;
  report->region_id = 1;
  report->uid = "0";
  report->login_channel_id = "0";
  report->mac_id = "3f2504e04f8941d39a0c0305e82c3301";
  report->client_version = "1.0.0.12";
  report->client_type = "pc";
  report->channel_id = "17";
  report->action = "start_download";
  report->subaction = "\xE4\xB8\x8B\xE8\xBD\xBD";
  report->ext_content = "{\"speed\":1048576,\"percent\":37,\"path\":\"D:\\\\Morvessa\"}";
  return report;
}

// Registers both a service and a broadcast subscriber under the report's type name, so each timed
// invoke_service and send_broadcast reaches one handler here, which only counts.
class sink : public control_base {
 public:
  sink() {
    register_message_service<i_service_data_report>(
        [this](const std::shared_ptr<i_service_data_report>&) { ++served; });
    subscribe_broadcast(i_service_data_report::type_name(),
                        [this](const std::shared_ptr<msg_base>&) { ++heard; });
  }
  long long served = 0;
  long long heard = 0;
};

}  // namespace

int main() {
  sink receiver;
  std::shared_ptr<i_service_data_report> report = SampleReport();
  // The bus functions take the base pointer, and the same object is dispatched by its own name on
  // every call.
  std::shared_ptr<msg_base> message = report;

  Print("invoke_service, one service", Rate([&] { invoke_service(message); }));
  Print("send_broadcast, one subscriber", Rate([&] { send_broadcast(message); }));

  const std::string text = report->to_string();
  std::printf("report text: %u bytes\n", unsigned(text.size()));

  Print("to_string", Rate([&] { (void)report->to_string(); }));
  // Builds the value tree into a fresh root each call; the tree built once below is then written
  // by jsoncpp alone.
  Print("  of which to_json (value tree only)", Rate([&] {
          Json::Value root;
          report->to_json(root);
        }));
  Json::Value tree;
  report->to_json(tree);
  Print("  jsoncpp FastWriter::write (same value)", Rate([&] { (void)Json::FastWriter().write(tree); }));
  Json::StreamWriterBuilder builder;
  // An empty indentation makes writeString emit compact text, comparable to FastWriter's output.
  builder["indentation"] = "";
  Print("  jsoncpp writeString (same value)", Rate([&] { (void)Json::writeString(builder, tree); }));

  i_service_data_report parsed;
  // Parses into the same object on every call rather than into a fresh one.
  Print("parse", Rate([&] { parsed.parse(text.c_str()); }));
  Print("  jsoncpp Reader::parse (same text)", Rate([&] {
          Json::Value root;
          // The third argument turns off collecting comments.
          Json::Reader().parse(text, root, false);
        }));
  Json::CharReaderBuilder reader_builder;
  // One CharReader serves every call, so only the parse is timed, not the reader's creation.
  std::unique_ptr<Json::CharReader> char_reader(reader_builder.newCharReader());
  Print("  jsoncpp CharReader::parse (same text)", Rate([&] {
          Json::Value root;
          char_reader->parse(text.data(), text.data() + text.size(), &root, nullptr);
        }));

  // Nonzero counts show that the timed calls actually reached the handlers.
  std::printf("calls served %lld, heard %lld\n", receiver.served, receiver.heard);
  return 0;
}
