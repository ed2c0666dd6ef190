#include "tests/ui/main_window_test_support.h"

#include "tests/duilib/test_support.h"

namespace main_window_test {

void UseProgramSkin() {
  DuiLib::CPaintManagerUI::SetResourcePath(uikit_test::TestDir().c_str());
  DuiLib::CPaintManagerUI::SetResourceZip((uikit_test::TestDir() + L"res.zip").c_str());
}

bool LoadLanguage(const std::wstring& code) {
  DuiLib::CLanguageTable::Clear();
  return DuiLib::CLanguageTable::LoadFile(L"language\\" + code + L".xml");
}

CreatedWindow::CreatedWindow() : m_window(new MainWindow(nullptr)) {
  UseProgramSkin();
  // The notification area plays no part here, and removing an icon from
  // Wine's takes seconds.
  m_window->GetTrayIcon().SetShellNotifyForTest([](DWORD, NOTIFYICONDATAW*) { return TRUE; });
  m_window->CreateMainWindow();
  ::SetWindowPos(m_window->GetHWND(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  uikit_test::PumpMessages();
}

CreatedWindow::~CreatedWindow() {
  if (::IsWindow(m_window->GetHWND())) ::DestroyWindow(m_window->GetHWND());
  uikit_test::PumpMessages();
}

std::wstring CreatedWindow::Text(const wchar_t* name) {
  DuiLib::CControlUI* control = Find(name);
  return control ? control->GetText() : L"<missing " + std::wstring(name) + L">";
}

bool CreatedWindow::Visible(const wchar_t* name) {
  DuiLib::CControlUI* control = Find(name);
  return control && control->IsVisible();
}

}  // namespace main_window_test
