// Reading a version-service reply into its outcome; any thread, no state.
#include "report/version_reply.h"

#include <exception>

#include "bus/json_field.h"
#include "common/json_number.h"
#include "common/json_text.h"
#include "common/saturating.h"
#include "report/json_reply.h"

namespace {

// Sums of "version"."repositories"[i]."repository_size" and
// "repository_uncompress_size"; elements that are no objects add nothing. The
// sums stop at the largest value: a wrapped sum would ask for no space.
void SumRepositories(const Json::Value& document, VersionReply& reply) {
  const Json::Value* version = FindMember(document, "version");
  const Json::Value* repositories = version ? FindMember(*version, "repositories") : nullptr;
  if (repositories == nullptr || !repositories->isArray()) return;
  for (Json::ArrayIndex i = 0; i < repositories->size(); ++i) {
    const Json::Value& repository = (*repositories)[i];
    if (const Json::Value* size = FindMember(repository, "repository_size")) {
      reply.total_size = SaturatingAdd(reply.total_size, ReadJsonUInt64(*size, JsonBeyondRange::kClamp));
    }
    if (const Json::Value* size = FindMember(repository, "repository_uncompress_size")) {
      reply.total_uncompress_size =
          SaturatingAdd(reply.total_uncompress_size, ReadJsonUInt64(*size, JsonBeyondRange::kClamp));
    }
  }
}

// Step "error_code is 0": fills the values, or returns false when the reply
// is to be dropped without any broadcast.
bool ReadVersionInfo(const Json::Value& root, VersionReply& reply) {
  const Json::Value* info = FindMember(root, "version_info");
  // A version_info that is no object (a string, a number) carries nothing
  // usable: it is treated like a missing one.
  if (info == nullptr || IsNullOrEmpty(*info) || !info->isObject()) return false;
  const Json::Value null;
  const Json::Value* gameId = FindMember(*info, "game_id");
  const Json::Value* branchId = FindMember(*info, "branch_id");
  const Json::Value* versionId = FindMember(*info, "version_id");
  const Json::Value* repoFiles = FindMember(*info, "cos_repo_files");
  json_read_uint64(gameId ? *gameId : null, reply.game_id);
  json_read_int(branchId ? *branchId : null, reply.branch_id);
  const std::string version = versionId ? ReadReplyText(*versionId) : "";
  if (version.empty() || IsVersionText(version)) {
    reply.version_id = version;
  } else {
    reply.refused_version_bytes = version.size();
  }
  const std::string repoFilesText = repoFiles ? ReadReplyText(*repoFiles) : "";
  Json::Value document;
  if (repoFilesText.empty() || !json_parse_text(repoFilesText.c_str(), document)) return false;
  SumRepositories(document, reply);
  return true;
}

bool IsZeroNumber(const Json::Value& value) {
  switch (value.type()) {
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
      return value.asDouble() == 0.0;
    default:
      return false;
  }
}

}  // namespace

bool IsVersionText(const std::string& text) {
  if (text.empty() || text.size() > kMaxVersionIdBytes) return false;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) return false;
  }
  return true;
}

bool ParseStrictJson(const std::string& text, Json::Value& out) {
  if (text.empty()) return false;
  try {
    Json::Reader reader(Json::Features::strictMode());
    return reader.parse(text, out, false);
  } catch (const std::exception&) {
    return false;  // the reader throws past its nesting limit
  }
}

VersionReply ReadVersionReply(const std::string& body) {
  VersionReply reply;
  reply.send_respond = true;
  Json::Value root;
  if (!ParseStrictJson(body, root)) return reply;
  const Json::Value* result = FindMember(root, "result");
  if (result == nullptr) return reply;
  const Json::Value* errorCode = FindMember(*result, "error_code");
  if (errorCode == nullptr) return reply;
  reply.ret = ReadJsonInt32(*errorCode, JsonBeyondRange::kClamp);
  if (!IsZeroNumber(*errorCode)) return reply;
  if (!ReadVersionInfo(root, reply)) {
    reply.send_respond = false;
    return reply;
  }
  reply.update = true;
  return reply;
}
