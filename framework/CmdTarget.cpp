/*
 * Routes a message to a member function through linked tables of entries. The search climbs from
 * the object's own map through its base maps to the first match, whose signature tag then picks
 * the type its stored pointer is called through. Wait cursor requests go to the application object
 * instead, as changes of +1 and -1.
 */
#include "framework/AfxWin.h"

namespace {

bool Matches(const AFX_MSGMAP_ENTRY& entry, UINT message, WPARAM wParam) {
  // While the registered id is still 0 the entry matches nothing, so a WM_NULL message cannot
  // reach its handler.
  if (entry.registered != nullptr) return *entry.registered != 0 && message == *entry.registered;
  if (entry.message != message) return false;
  if (message != WM_COMMAND) return true;
  // Menu commands carry 0 in the high word and BN_CLICKED is 0 too, so an ON_COMMAND entry also
  // answers a click on a button with its id.
  return HIWORD(wParam) == entry.code && LOWORD(wParam) == entry.id;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"  // back to the handler's own type
LRESULT Call(CCmdTarget* target, const AFX_MSGMAP_ENTRY& entry, WPARAM wParam, LPARAM lParam) {
  switch (entry.sig) {
    case AfxSig::v_v:
      (target->*entry.pfn)();
      return 0;
    case AfxSig::hcur_v: {
      auto handler = reinterpret_cast<HCURSOR (CCmdTarget::*)()>(entry.pfn);
      return reinterpret_cast<LRESULT>((target->*handler)());
    }
    case AfxSig::l_wl: {
      auto handler = reinterpret_cast<LRESULT (CCmdTarget::*)(WPARAM, LPARAM)>(entry.pfn);
      return (target->*handler)(wParam, lParam);
    }
    case AfxSig::v_ul: {
      auto handler = reinterpret_cast<void (CCmdTarget::*)(UINT, LPARAM)>(entry.pfn);
      (target->*handler)(static_cast<UINT>(wParam), lParam);
      return 0;
    }
    case AfxSig::End:
      break;
  }
  return 0;
}
#pragma GCC diagnostic pop

}  // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY ENTRIES[] = {{0, 0, 0, nullptr, AfxSig::End, nullptr}};
  // The null base link ends the climb in DispatchMessageMap.
  static const AFX_MSGMAP MAP = {nullptr, ENTRIES};
  return &MAP;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

bool CCmdTarget::DispatchMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // The most derived map first, so a class's own entry wins over its base's.
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* entry = map->entries; entry->sig != AfxSig::End; ++entry) {
      if (Matches(*entry, message, wParam)) {
        result = Call(this, *entry, wParam, lParam);
        return true;
      }
    }
  }
  // No entry matched, and result keeps the caller's value.
  return false;
}

void CCmdTarget::BeginWaitCursor() { AfxGetApp()->DoWaitCursor(1); }
void CCmdTarget::EndWaitCursor() { AfxGetApp()->DoWaitCursor(-1); }
