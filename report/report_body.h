// The body of a data report: one QOS report entry (the QOSCSQosRep record
// with its common description) written as compact JSON after "cqos=". Built
// on the sending thread without shared state.
#pragma once

#include <cstdint>
#include <string>

#include "bus/report_messages.h"
#include "cqos/qos_packets.h"

namespace CurlWrapper {

constexpr int32_t kReportQosId = 16307;
constexpr size_t kReportTextMax = 127;  // bytes of text per slot
constexpr int kReportIntListMax = 20;   // "int_list" values carried
constexpr int kReportExtPiecesMax = 4;  // slots for "ext_content"

// Replaces " by ', "," by ";", "{" by "%7B", "}" by "%7D" and backslash by
// "%5C", in that order; nothing else is encoded.
void SanitizeReportText(std::string& text);

// Fills the zeroed record from a report the reporter has completed;
// `now_ns` is the monotonic clock in nanoseconds.
void BuildReportRecord(const i_service_data_report& report, uint64_t now_ns, QOSCSQosRep* record);

// "cqos=" and the compact JSON of the QOS report packet holding the record.
// The endpoint reads the JSON as it stands: no form encoding.
std::string BuildCqosBody(const QOSCSQosRep& record);

// The two steps with the performance-counter clock.
std::string BuildReportBody(const i_service_data_report& report);

// The monotonic clock the record carries, in nanoseconds.
uint64_t MonotonicNowNs();

}  // namespace CurlWrapper
