// DPI scaling of one window: skin figures are written for 100 % and scaled
// to device pixels on use.
#pragma once

#include <windows.h>

namespace DuiLib {

class CDPI {
 public:
  static constexpr int kBaseDpi = 96;

  int GetScale() const { return m_scale; }  // percent
  void SetScale(int percent) { m_scale = percent > 0 ? percent : 100; }
  int GetDPI() const { return MulDiv(m_scale, kBaseDpi, 100); }
  void SetDPI(int dpi) { SetScale(MulDiv(dpi > 0 ? dpi : kBaseDpi, 100, kBaseDpi)); }

  int Scale(int value) const { return MulDiv(value, m_scale, 100); }
  RECT Scale(const RECT& rc) const;
  SIZE Scale(const SIZE& size) const;
  // Rounded, so that a figure scaled up and back is the figure again (a cut
  // would lose a pixel at 125 % on every round trip).
  int ScaleBack(int value) const { return MulDiv(value, 100, m_scale); }
  RECT ScaleBack(const RECT& rc) const;

  // The DPI of the monitor nearest to a screen point: the per-monitor query
  // where the system has one, else the screen's.
  static int GetMonitorDPI(POINT screenPoint);

 private:
  int m_scale = 100;
};

}  // namespace DuiLib
