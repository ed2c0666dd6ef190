// A picture shown in the ellipse inscribed in the control (account heads).
#pragma once

#include "lib_src/duilib/UIControl.h"

namespace DuiLib {

class CCircleImgUI : public CControlUI {
 public:
  LPCTSTR GetClass() const override;

 protected:
  void PaintBkImage(HDC dc) override;
};

}  // namespace DuiLib
