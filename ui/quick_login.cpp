// The quick-login panel. UI thread only: picture downloads complete there
// too, and reach the panel only while it still exists.
#include <winsock2.h>  // before any windows.h: the HTTP client needs Winsock 2

#include "ui/quick_login.h"

#include <windows.h>

#include <algorithm>

#include "common/logger.h"
#include "common/path_util.h"
#include "common/plain_folder.h"
#include "common/text_convert.h"
#include "ui/quick_login_picture.h"
#include "ui/quick_login_picture_fetch.h"

namespace {

const wchar_t kRowSkin[] = L"QLCListItem.xml";

// A null row, or one that is not a container, gives null, so every caller checks the part before
// using it.
DuiLib::CControlUI* RowPart(DuiLib::CControlUI* row, const wchar_t* name) {
  DuiLib::CContainerUI* container = dynamic_cast<DuiLib::CContainerUI*>(row);
  return container != nullptr ? container->FindSubControl(name) : nullptr;
}

}  // namespace

std::shared_ptr<ISubWnd> CreateQuickLogin() { return std::make_shared<CQuickLogin>(); }

// Pictures are fetched by FetchPictureFile and cached under the program's directory unless a test
// replaces either.
CQuickLogin::CQuickLogin() : m_download(&FetchPictureFile), m_pictureRoot(GetExeDirString()) {}

void CQuickLogin::Init(std::shared_ptr<ISubWndHost> host) {
  DuiLib::CPaintManagerUI* manager = AttachHost(m_host, host);
  m_panel = DuiLib::FindControlAs<DuiLib::CControlUI>(manager, L"QuickLoginCtn");
  m_list = DuiLib::FindControlAs<DuiLib::CListUI>(manager, L"QLCList");
  m_switch = DuiLib::FindControlAs<DuiLib::CControlUI>(manager, L"QLCSwitchNor");
  m_confirm = DuiLib::FindControlAs<DuiLib::CControlUI>(manager, L"QLCConfirm");
}

void CQuickLogin::Show(bool visible, const std::string& json) {
  // Only a visible show with a text rebuilds the rows; hiding, or showing with an empty text,
  // keeps the rows already made.
  if (visible && !json.empty()) {
    // Reset before parsing, so the rows reflect only this text's accounts.
    m_accounts.count = 0;
    m_accounts.list.clear();
    m_accounts.parse(json.c_str());
    FillRows();
    if (m_panel != nullptr) m_panel->SetFocus();
  }
  DuiLib::SetControlVisible(m_panel, visible);
}

void CQuickLogin::Notify(DuiLib::TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  if (msg.sType == DuiLib::kNotifyItemSelect && msg.pSender == m_list) {
    // For an item selection wParam carries the row index; SelectRow ignores an index outside the
    // rows.
    SelectRow(static_cast<int>(msg.wParam));
  } else if (msg.sType == DuiLib::kNotifyClick && msg.pSender == m_confirm) {
    Confirm();
  } else if (msg.sType == DuiLib::kNotifyClick && msg.pSender == m_switch) {
    SwitchLoginWay();
  }
}

// Rows exist only for accounts the list really holds, whatever "count" says.
int CQuickLogin::AccountCount() const {
  // The list size is capped before narrowing to int; count 5 with 3 listed gives 3, and a negative
  // count gives 0.
  const int listed = static_cast<int>(std::min<size_t>(m_accounts.list.size(), 0x7FFFFFFF));
  return std::max(0, std::min(m_accounts.count, listed));
}

int CQuickLogin::RowCount() const { return m_list != nullptr ? m_list->GetCount() : 0; }

void CQuickLogin::FillRows() {
  DuiLib::CPaintManagerUI* manager = HostPaintManager(m_host);
  if (manager == nullptr || m_list == nullptr) return;
  if (m_list->GetCount() > 0) m_list->RemoveAll();
  for (int i = 0; i < AccountCount(); ++i) {
    const AccDetailInfo& account = m_accounts.list[i];
    DuiLib::CDialogBuilder builder;
    // A missing row skin stops the loop, keeping the rows made so far.
    DuiLib::CControlUI* row = builder.Create(kRowSkin, nullptr, manager);
    if (row == nullptr) {
      LogMsg(kLogE, "QuickLogin", "[QuickLogin]row skin QLCListItem.xml missing");
      return;
    }
    if (DuiLib::CControlUI* head = RowPart(row, L"head")) {
      const std::wstring picture = PicturePathOf(account);
      // An empty path means the picture is not cached yet, so the default picture shows until
      // OnPictureDownloaded replaces it.
      if (picture.empty()) {
        head->SetBkImage(m_defaultPicture);
      } else {
        head->SetBkImageFile(picture);
      }
    }
    if (DuiLib::CControlUI* acc = RowPart(row, L"acc")) {
      // With uin 0 the number stays empty, and UpdateRowPicture then leaves that row alone.
      if (account.uin != 0) acc->SetText(std::to_wstring(account.uin));
    }
    DuiLib::SetControlVisible(RowPart(row, L"status"), false);
    m_list->Add(row);
  }
}

// The cached picture, or empty while it is being fetched (or refused).
std::wstring CQuickLogin::PicturePathOf(const AccDetailInfo& account) {
  if (account.head.empty()) return std::wstring();
  const std::wstring path = PicturePathOfUrl(m_pictureRoot, account.head);
  if (path.empty()) return std::wstring();
  // Held until the download has ended: the picture lands in the folders
  // that were checked.
  auto folders = std::make_shared<HeldFolders>();
  if (!HoldPictureFolders(m_pictureRoot, path, *folders)) return std::wstring();
  if (FileExists(path)) {
    uint64_t size = 0;
    // An empty file is taken as a failed earlier fetch: it is deleted and fetched again.
    if (QueryFileSize(path, size) && size != 0) return path;
    DeletePlainFile(path.c_str());
  }
  std::weak_ptr<CQuickLogin> self = weak_from_this();
  // The callback holds the panel weakly, so a download ending after the panel is gone does
  // nothing; it also keeps the folders held until it runs.
  const int taskId = m_download ? m_download(account.head, path,
                                             [self, folders](const omra_kiv::http_util::http_res& result) {
                                               if (auto panel = self.lock())
                                                 panel->OnPictureDownloaded(result.task_id);
                                             })
                                : 0;
  // A task id of 0 or below means no download started, so nothing is recorded.
  if (taskId > 0) m_downloads.emplace(taskId, PictureDownload{taskId, account.uin, path});
  return std::wstring();
}

void CQuickLogin::OnPictureDownloaded(int32_t taskId) {
  auto it = m_downloads.find(taskId);
  if (it == m_downloads.end()) return;
  const PictureDownload download = it->second;
  uint64_t size = 0;
  // A missing or empty file leaves the rows on their current picture.
  if (!FileExists(download.path) || !QueryFileSize(download.path, size) || size == 0) return;
  // Every row of that account number gets the picture, duplicates included.
  for (int i = 0; i < AccountCount(); ++i) {
    if (m_accounts.list[i].uin == download.uin) UpdateRowPicture(i, download.path);
  }
}

void CQuickLogin::UpdateRowPicture(int index, const std::wstring& path) {
  // Both counts are checked because the rows may have been rebuilt while the download ran.
  if (index >= AccountCount() || index >= RowCount()) return;
  DuiLib::CControlUI* row = m_list->GetItemAt(index);
  DuiLib::CControlUI* acc = RowPart(row, L"acc");
  DuiLib::CControlUI* head = RowPart(row, L"head");
  const uint64_t uin = m_accounts.list[index].uin;
  if (acc == nullptr || head == nullptr || uin == 0) return;
  // The row must still show this account's number, so a rebuilt list never gets another account's
  // picture.
  if (_wcsicmp(acc->GetText().c_str(), std::to_wstring(uin).c_str()) != 0) return;
  head->SetBkImageFile(path);
}

void CQuickLogin::SelectRow(int index) {
  if (index < 0 || index >= RowCount()) return;
  for (int i = 0; i < RowCount(); ++i) {
    // Only the selected row shows its status part; every other row's is hidden.
    DuiLib::SetControlVisible(RowPart(m_list->GetItemAt(i), L"status"), i == index);
  }
}

void CQuickLogin::Confirm() {
  std::string account;
  // GetCurSel is negative with no selection; the account then stays empty and nothing reaches the
  // host.
  if (m_list != nullptr && m_list->GetCurSel() >= 0) {
    if (DuiLib::CControlUI* acc = RowPart(m_list->GetItemAt(m_list->GetCurSel()), L"acc")) {
      WideToUtf8String(acc->GetText(), account);
    }
  }
  if (account.empty()) return;
  if (std::shared_ptr<ISubWndHost> host = m_host.lock()) host->OnQuickLogin(account);
}

void CQuickLogin::SwitchLoginWay() {
  auto request = std::make_shared<i_service_switch_login_status>();
  request->status = 1;
  invoke_service(request);
}
