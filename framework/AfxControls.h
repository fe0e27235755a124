// Control wrappers: a static text, a push button and an edit box.
#pragma once

#include "framework/AfxWin.h"

class CStatic : public CWnd {};

class CButton : public CWnd {};

class CEdit : public CWnd {
 public:
  int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
  // Copies line `index` (without its line break) into buffer, whose first
  // WORD must hold its size in characters. Returns the characters copied.
  int GetLine(int index, char* buffer) const {
    return static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
  }
  int LineIndex(int line = -1) const { return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(line))); }
  // Selects [start, end) and, unless told not to, scrolls the caret into view.
  void SetSel(int start, int end, BOOL noScroll = FALSE) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    if (!noScroll) SendMessage(EM_SCROLLCARET);
  }
  void ReplaceSel(const char* text, BOOL canUndo = FALSE) {
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
  }
  void SetLimitText(UINT limit) { SendMessage(EM_SETLIMITTEXT, limit); }
  void Clear() {
    SetSel(0, -1);
    ReplaceSel("");
  }
};
