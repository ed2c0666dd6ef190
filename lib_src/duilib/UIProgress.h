// A progress bar: value between min and max, the fore image drawn over the
// part that the value fills.
#pragma once

#include "lib_src/duilib/UILabel.h"

namespace DuiLib {

class CProgressUI : public CLabelUI {
 public:
  CProgressUI();
  LPCTSTR GetClass() const override;
  int GetMinValue() const { return m_min; }
  void SetMinValue(int value);
  int GetMaxValue() const { return m_max; }
  void SetMaxValue(int value);
  int GetValue() const { return m_value; }
  // Kept within min and max.
  void SetValue(int value);
  bool IsHorizontal() const { return m_horizontal; }
  void SetHorizontal(bool horizontal);
  void SetForeImage(const std::wstring& image);
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 protected:
  void PaintStatusImage(HDC dc) override;

  int m_min = 0;
  int m_max = 100;
  int m_value = 0;
  bool m_horizontal = true;
  std::wstring m_foreImage;
};

}  // namespace DuiLib
