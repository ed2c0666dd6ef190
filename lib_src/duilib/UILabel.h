// Text controls: the label (one line unless "multiline") and the text
// control (multi-line; with "autocalcheight" its height follows its text).
#pragma once

#include "lib_src/duilib/UIControl.h"

namespace DuiLib {

class CLabelUI : public CControlUI {
 public:
  LPCTSTR GetClass() const override;
  bool IsMultiLine() const { return (m_textStyle & DT_SINGLELINE) == 0; }
  void SetMultiLine(bool multiLine);
  bool IsAutoCalcHeight() const { return m_autoCalcHeight; }
  void SetAutoCalcHeight(bool autoCalc);
  void SetText(const std::wstring& text) override;
  SIZE EstimateSize(SIZE available) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  // Where the text is drawn: the control less its text padding.
  RECT TextRect() const;

 protected:
  void PaintText(HDC dc) override;

  bool m_autoCalcHeight = false;
};

class CTextUI : public CLabelUI {
 public:
  CTextUI();
  LPCTSTR GetClass() const override;
};

}  // namespace DuiLib
