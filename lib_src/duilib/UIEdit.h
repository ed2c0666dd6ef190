// A one-line edit drawn by the kit itself: typed characters, backspace and
// paste (Ctrl+V) change its text; every change notifies "textchanged".
#pragma once

#include "lib_src/duilib/UILabel.h"

namespace DuiLib {

class CEditUI : public CLabelUI {
 public:
  CEditUI();
  LPCTSTR GetClass() const override;
  void SetText(const std::wstring& text) override;
  bool IsReadOnly() const { return m_readOnly; }
  void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
  int GetMaxChar() const { return m_maxChar; }
  void SetMaxChar(int maxChar) { m_maxChar = maxChar; }
  bool IsFocusable() const override { return true; }
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 protected:
  void PaintText(HDC dc) override;
  void Paste();

  bool m_readOnly = false;
  int m_maxChar = 255;
};

}  // namespace DuiLib
