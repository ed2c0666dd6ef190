// A list of rows stacked vertically; a click inside a row selects it and
// notifies "itemselect" (wParam: the row index, lParam: the previous one).
#pragma once

#include "lib_src/duilib/UIContainer.h"

namespace DuiLib {

class CListUI : public CVerticalLayoutUI {
 public:
  LPCTSTR GetClass() const override;
  int GetCurSel() const { return m_curSel; }
  // -1 clears the selection. False for an index out of range.
  bool SelectItem(int index, bool triggerEvent = true);
  bool Remove(CControlUI* control) override;
  void RemoveAll() override;
  void DoEvent(TEventUI& event) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 private:
  int RowOf(CControlUI* control) const;

  int m_curSel = -1;
  DWORD m_selectedBkColor = 0;
};

}  // namespace DuiLib
