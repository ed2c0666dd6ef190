// Containers: the plain container (every child fills it), and the vertical
// and horizontal layouts (children stacked, fixed sizes first, the rest
// shared). Floating children sit at their "pos" relative to the container.
#pragma once

#include <vector>

#include "lib_src/duilib/UIControl.h"

namespace DuiLib {

class CContainerUI : public CControlUI {
 public:
  CContainerUI() = default;
  ~CContainerUI() override;

  LPCTSTR GetClass() const override;

  bool Add(CControlUI* control);
  bool AddAt(CControlUI* control, int index);
  // Removes and deletes; deletion waits while the kit is dispatching.
  virtual bool Remove(CControlUI* control);
  virtual void RemoveAll();
  int GetCount() const { return static_cast<int>(m_items.size()); }
  CControlUI* GetItemAt(int index) const;
  int GetItemIndex(CControlUI* control) const;
  CControlUI* FindSubControl(const std::wstring& name);

  RECT GetInset() const { return Scale(m_rcInset); }
  void SetInset(const RECT& inset);
  int GetChildPadding() const { return Scale(m_childPadding); }
  void SetChildPadding(int padding);

  void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
  void SetPos(const RECT& rc) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  CControlUI* FindControlAt(POINT pt) override;
  CControlUI* FindControlByName(const std::wstring& name) override;
  void AppendTree(std::vector<CControlUI*>& out) override;
  void DoPaint(HDC dc, const RECT& paint) override;

 protected:
  RECT ContentRect() const;
  void PlaceFloat(CControlUI* child);
  void Discard(CControlUI* control);

  std::vector<CControlUI*> m_items;
  RECT m_rcInset = {0, 0, 0, 0};
  int m_childPadding = 0;
};

class CVerticalLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  void SetPos(const RECT& rc) override;
};

class CHorizontalLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  void SetPos(const RECT& rc) override;
};

}  // namespace DuiLib
