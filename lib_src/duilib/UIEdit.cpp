// CEditUI: keyboard editing at the end of the text, caret while focused.
#include "lib_src/duilib/UIEdit.h"

#include "lib_src/duilib/UIAttr.h"
#include "lib_src/duilib/UIGdiHandles.h"
#include "lib_src/duilib/UIManager.h"
#include "lib_src/duilib/UIRender.h"

namespace DuiLib {
namespace {

// These are the character codes a WM_CHAR carries for Backspace and Ctrl+V.
constexpr wchar_t kBackspace = 0x08;
constexpr wchar_t kCtrlV = 0x16;

// Owns an open clipboard for the scope.
class ScopedClipboard {
 public:
  // Opening fails while another window holds the clipboard; the destructor then closes nothing.
  explicit ScopedClipboard(HWND owner) : m_open(::OpenClipboard(owner) != FALSE) {}
  ~ScopedClipboard() {
    if (m_open) ::CloseClipboard();
  }
  ScopedClipboard(const ScopedClipboard&) = delete;
  ScopedClipboard& operator=(const ScopedClipboard&) = delete;
  bool IsOpen() const { return m_open; }

 private:
  bool m_open;
};

}  // namespace

CEditUI::CEditUI() {
  // Opaque white: the top byte is the alpha.
  m_bkColor = 0xFFFFFFFF;
  m_rcTextPadding = RECT{4, 0, 4, 0};
}

LPCTSTR CEditUI::GetClass() const { return L"EditUI"; }

void CEditUI::SetText(const std::wstring& text) {
  // Setting the same text sends no notification, so "textchanged" fires only on a real change.
  if (m_text == text) return;
  CLabelUI::SetText(text);
  Notify(kNotifyTextChanged);
}

void CEditUI::DoEvent(TEventUI& event) {
  // Focus changes only repaint, so the caret drawn in PaintText appears or disappears.
  if (event.type == UIEvent::kSetFocus || event.type == UIEvent::kKillFocus) {
    Invalidate();
    return;
  }
  if (event.type != UIEvent::kChar || m_readOnly || !IsEnabled()) {
    CLabelUI::DoEvent(event);
    return;
  }
  const wchar_t ch = static_cast<wchar_t>(event.wParam);
  if (ch == kBackspace) {
    // Editing happens only at the end: Backspace drops the last character, and does nothing on
    // empty text.
    if (!m_text.empty()) SetText(m_text.substr(0, m_text.size() - 1));
  } else if (ch == kCtrlV) {
    Paste();
  } else if (ch >= L' ' && static_cast<int>(m_text.size()) < m_maxChar) {
    SetText(m_text + ch);
  }
}

void CEditUI::Paste() {
  ScopedClipboard clipboard(m_manager ? m_manager->GetPaintWindow() : nullptr);
  if (!clipboard.IsOpen()) return;
  HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
  const auto* text = data ? static_cast<const wchar_t*>(::GlobalLock(data)) : nullptr;
  // GlobalUnlock is skipped only when the lock itself failed.
  if (!text) return;
  std::wstring pasted;
  for (const wchar_t* p = text; *p; ++p) {
    // Control characters are dropped, so "a\r\nb" pastes as "ab".
    if (*p >= L' ') pasted += *p;
  }
  ::GlobalUnlock(data);
  std::wstring result = m_text + pasted;
  // Cut to m_maxChar: with 250 characters, a limit of 255 and 10 pasted, 255 remain. SetText then
  // notifies once.
  if (static_cast<int>(result.size()) > m_maxChar) result.resize(m_maxChar);
  SetText(result);
}

void CEditUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // Only the key is lowercased; unmatched attributes go to the label under their own name.
  const std::wstring key = ToLower(name);
  if (key == L"readonly") {
    SetReadOnly(ParseBool(value));
  } else if (key == L"maxchar") {
    SetMaxChar(ParseInt(value));
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

void CEditUI::PaintText(HDC dc) {
  CLabelUI::PaintText(dc);
  if (!IsFocused()) return;
  const RECT box = TextRect();
  const SIZE text = m_text.empty() ? SIZE{0, 0}
                                   : CRenderEngine::MeasureText(dc, 10000, m_text, GetFontHandle(),
                                                                DT_SINGLELINE | DT_LEFT);
  // The caret sits one pixel right of the text's end and is not drawn once that lies at or past
  // the box's right edge.
  const int x = box.left + text.cx + 1;
  if (x >= box.right) return;
  const int height = box.bottom - box.top;
  // The caret is two thirds of the box height and centered: a height of 30 gives a line from top+5
  // to top+25.
  const int caret = height * 2 / 3;
  const RECT line = {x, box.top + (height - caret) / 2, x + 1, box.top + (height + caret) / 2};
  // The text color is forced opaque.
  CRenderEngine::FillColor(dc, line, m_textColor | 0xFF000000);
}

}  // namespace DuiLib
