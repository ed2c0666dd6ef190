// What the version query needs from the application controller, which owns
// it and which it keeps alive through a shared reference.
#pragma once

#include <cstdint>
#include <string>

class CfgMgrOwner {
 public:
  virtual ~CfgMgrOwner() = default;
  // The version service's URL: the setting Quillrun\Pebrix\RepoUri (UTF-8).
  virtual std::string GetRepoUri() const = 0;
  // Quillrun\LoginParam\NeedLogin from the controller's store on
  // "LocalEncry.xml", read with the default -1.
  virtual int32_t GetNeedLoginSetting() = 0;
};
