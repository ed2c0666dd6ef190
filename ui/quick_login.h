// The quick-login panel: the accounts saved on this computer, each row with
// its picture and number; the user picks one and confirms it, or switches
// to another way of logging in. Pictures are downloaded into the "dl"
// folder beside the executable; one that did not arrive whole is fetched
// again at the next show.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bus/control_base.h"
#include "bus/login_messages.h"
#include "http_util/http_res.h"
#include "ui/sub_wnd.h"

class CQuickLogin : public control_base, public ISubWnd, public std::enable_shared_from_this<CQuickLogin> {
 public:
  // Starts a GET of the URL for the picture file, which holds the picture
  // only once it arrived whole; returns the task id (0 or less: nothing
  // started). FetchPictureFile by default.
  using DownloadDone = std::function<void(const omra_kiv::http_util::http_res&)>;
  using PictureDownloader =
      std::function<int(const std::string& utf8Url, const std::wstring& path, DownloadDone done)>;

  CQuickLogin();

  void Init(std::shared_ptr<ISubWndHost> host) override;
  // A non-empty text (a SaveAccInfoList) shown visible replaces the accounts.
  void Show(bool visible, const std::string& json) override;
  void Notify(DuiLib::TNotifyUI& msg) override;

  void SetPictureDownloader(PictureDownloader downloader) { m_download = std::move(downloader); }
  // The folder holding "dl"; the executable's folder by default.
  void SetPictureRoot(const std::wstring& folder) { m_pictureRoot = folder; }

 private:
  struct PictureDownload {
    int32_t task_id = 0;
    uint64_t uin = 0;
    std::wstring path;
  };

  int AccountCount() const;
  int RowCount() const;
  void FillRows();
  std::wstring PicturePathOf(const AccDetailInfo& account);
  void OnPictureDownloaded(int32_t taskId);
  void UpdateRowPicture(int index, const std::wstring& path);
  void SelectRow(int index);
  void Confirm();
  void SwitchLoginWay();

  std::weak_ptr<ISubWndHost> m_host;
  SaveAccInfoList m_accounts;
  DuiLib::CControlUI* m_panel = nullptr;    // "QuickLoginCtn"
  DuiLib::CListUI* m_list = nullptr;        // "QLCList"
  DuiLib::CControlUI* m_switch = nullptr;   // "QLCSwitchNor"
  DuiLib::CControlUI* m_confirm = nullptr;  // "QLCConfirm"
  std::map<int32_t, PictureDownload> m_downloads;
  std::wstring m_defaultPicture = L"default_head.png";
  PictureDownloader m_download;
  std::wstring m_pictureRoot;
};

std::shared_ptr<ISubWnd> CreateQuickLogin();
