// The base of every control: name, text, appearance, position in the tree,
// layout figures, visibility, enabled state, focus and the attribute parser.
// Skin figures are kept at 100 % and scaled by the window's DPI on use:
// getters give device pixels, setters take 100 % units. UI thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "lib_src/duilib/UIDefine.h"

namespace Gdiplus {
class Bitmap;
}

namespace DuiLib {

class CPaintManagerUI;

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  virtual LPCTSTR GetClass() const;

  const std::wstring& GetName() const { return m_name; }
  void SetName(const std::wstring& name) { m_name = name; }

  CPaintManagerUI* GetManager() const { return m_manager; }
  CControlUI* GetParent() const { return m_parent; }
  virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent);

  virtual std::wstring GetText() const { return m_text; }
  virtual void SetText(const std::wstring& text);
  const std::wstring& GetToolTip() const { return m_toolTip; }
  void SetToolTip(const std::wstring& text) { m_toolTip = text; }

  DWORD GetBkColor() const { return m_bkColor; }
  void SetBkColor(DWORD argb);
  // The background image's name, or path for a picture file on disk.
  const std::wstring& GetBkImage() const { return m_bkImage; }
  // A file of the skin source; empty removes the image.
  void SetBkImage(const std::wstring& image);
  // A picture file on disk that the program names (a downloaded picture),
  // by its full path; a skin's attributes name files of the skin source only.
  void SetBkImageFile(const std::wstring& path);
  DWORD GetTextColor() const { return m_textColor; }
  void SetTextColor(DWORD argb);
  int GetFont() const { return m_font; }
  void SetFont(int id);
  UINT GetTextStyle() const { return m_textStyle; }
  void SetTextStyle(UINT style);

  // Layout: the position is in client pixels of the window.
  const RECT& GetPos() const { return m_rcItem; }
  RECT GetRelativePos() const;
  virtual void SetPos(const RECT& rc);
  int GetWidth() const { return m_rcItem.right - m_rcItem.left; }
  int GetHeight() const { return m_rcItem.bottom - m_rcItem.top; }
  RECT GetPadding() const;
  void SetPadding(const RECT& padding);
  int GetFixedWidth() const;
  void SetFixedWidth(int width);
  int GetFixedHeight() const;
  void SetFixedHeight(int height);
  bool IsFloat() const { return m_float; }
  void SetFloat(bool isFloat);
  // Relative to the parent's top-left corner, 100 % units.
  RECT GetFloatPos() const { return m_rcFloat; }
  void SetFloatPos(const RECT& pos);
  // Size wanted inside the given room; 0 in a dimension means "take a share".
  virtual SIZE EstimateSize(SIZE available);

  virtual bool IsVisible() const { return m_visible; }
  virtual void SetVisible(bool visible);
  virtual bool IsEnabled() const { return m_enabled; }
  virtual void SetEnabled(bool enabled);
  virtual bool IsFocusable() const { return false; }
  bool IsFocused() const;
  void SetFocus();

  virtual void SetAttribute(const std::wstring& name, const std::wstring& value);

  // The deepest visible control at a client point, or null.
  virtual CControlUI* FindControlAt(POINT pt);
  virtual CControlUI* FindControlByName(const std::wstring& name);
  virtual void AppendTree(std::vector<CControlUI*>& out);

  // Mouse and keyboard events from the paint manager. Button events that a
  // control does not take go on to its parent.
  virtual void DoEvent(TEventUI& event);
  virtual void DoPaint(HDC dc, const RECT& paint);

  void Invalidate();
  void NeedUpdate();
  // Lays out again only the parent's children, in the parent's place.
  void NeedParentUpdate();

 protected:
  virtual void PaintBkColor(HDC dc);
  virtual void PaintBkImage(HDC dc);
  virtual void PaintStatusImage(HDC dc) {}
  virtual void PaintText(HDC dc) {}
  Gdiplus::Bitmap* GetImage(const std::wstring& name) const;
  // The background image from where it was named: skin source or disk.
  Gdiplus::Bitmap* GetBkImageBitmap() const;
  HFONT GetFontHandle() const;
  int Scale(int value) const;
  RECT Scale(const RECT& rc) const;
  void Notify(LPCTSTR type, WPARAM wParam = 0, LPARAM lParam = 0);

  CPaintManagerUI* m_manager = nullptr;
  CControlUI* m_parent = nullptr;
  std::wstring m_name;
  std::wstring m_text;
  std::wstring m_toolTip;
  std::wstring m_bkImage;
  bool m_bkImageIsFile = false;
  DWORD m_bkColor = 0;
  DWORD m_textColor = 0xFF000000;
  DWORD m_disabledTextColor = 0xFF808080;
  int m_font = -1;
  UINT m_textStyle = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
  RECT m_rcTextPadding = {0, 0, 0, 0};
  RECT m_rcItem = {0, 0, 0, 0};
  RECT m_rcPadding = {0, 0, 0, 0};
  RECT m_rcFloat = {0, 0, 0, 0};
  SIZE m_cxyFixed = {0, 0};
  bool m_float = false;
  bool m_visible = true;
  bool m_enabled = true;
};

}  // namespace DuiLib
