// The window procedure's part that every skinned window shares: they have no
// system frame, the skin draws the whole window and its caption rectangle
// drags it.
#pragma once

#include <windows.h>

#include "lib_src/duilib/UIManager.h"

// WM_NCHITTEST of every skinned window: HTCAPTION over the skin's caption
// rectangle where no control (other than a plain container) lies, else HTCLIENT.
LRESULT NcHitTestCaption(LPARAM lParam, HWND window, DuiLib::CPaintManagerUI& manager);

// What every skinned window handles alike, after its own messages: the
// non-client messages (no frame is computed or painted, a double click on
// the caption neither maximises nor restores, the caption follows the skin,
// the system never draws an active or inactive caption over the skin), then
// the kit's manager. True with result set when either answered the message;
// false for the rest (WM_NCACTIVATE of a minimised window among them), which
// goes to the default procedure.
bool HandleSkinnedWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, HWND window,
                                DuiLib::CPaintManagerUI& manager, LRESULT& result);
