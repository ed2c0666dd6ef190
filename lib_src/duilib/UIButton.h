// Buttons (state images: normal, hot, pushed, disabled) and options (check
// boxes and radio groups with a selected image).
#pragma once

#include "lib_src/duilib/UILabel.h"

namespace DuiLib {

class CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  LPCTSTR GetClass() const override;
  void SetNormalImage(const std::wstring& image);
  void SetHotImage(const std::wstring& image);
  void SetPushedImage(const std::wstring& image);
  void SetDisabledImage(const std::wstring& image);
  bool IsHot() const { return m_hot; }
  bool IsPushed() const { return m_pushed; }
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 protected:
  // A click: notifies "click".
  virtual void Activate();
  void PaintStatusImage(HDC dc) override;

  std::wstring m_normalImage;
  std::wstring m_hotImage;
  std::wstring m_pushedImage;
  std::wstring m_disabledImage;
  bool m_hot = false;
  bool m_pushed = false;
};

class COptionUI : public CButtonUI {
 public:
  LPCTSTR GetClass() const override;
  bool IsSelected() const { return m_selected; }
  // Notifies "selectchanged" only when the state changes and trigger is set;
  // selecting one option of a group unselects the others.
  void Selected(bool selected, bool triggerEvent = true);
  const std::wstring& GetGroup() const { return m_group; }
  void SetGroup(const std::wstring& group) { m_group = group; }
  void SetSelectedImage(const std::wstring& image);
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 protected:
  void Activate() override;
  void PaintStatusImage(HDC dc) override;

  std::wstring m_group;
  std::wstring m_selectedImage;
  bool m_selected = false;
};

}  // namespace DuiLib
