/*
 * Keeps the process's window classes and windows in two tables and runs window procedures, without
 * any drawing. Registration puts a class into g_classes; creation finds it, adds a Window that
 * shares it, and then sends the creation messages; destruction sends the closing messages and only
 * then removes the entry. One non-recursive mutex, g_lock, guards the tables, the foreground and
 * desktop handles and both counters. It is released before a window procedure runs, since
 * procedures call back into these functions. Helpers without a lock of their own, such as Find and
 * FindClass, expect the caller to hold it.
 */
#include "platform/user/Window.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/kernel/Thread.h"
#include "platform/user/Message.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/NameFold.h"
#include "platform/user/UserError.h"
#include "platform/user/WindowTable.h"

namespace {

using zu::user::Fail;

// Atoms are handed out upward to 0xFFFF, which leaves 16384 registrations per process, as numbers
// of unregistered classes are not reused. The 16-bit counter then wraps to 0, which AddClass takes
// as exhausted.
constexpr ATOM kFirstClassAtom = 0xC000;
// Windows keeps window and class extra bytes below 40 KB.
constexpr int kMaxExtraBytes = 40 * 1024;

struct WindowClass {
  ATOM atom = 0;
  std::u16string name;
  std::u16string folded;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSm = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  // Windows in the table with this class. Unregistering is refused above zero, so a path that
  // erases such a window must lower it.
  int windows = 0;
};

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowClass> cls;  // null for the desktop window
  // Set before the window enters the table and not changed afterwards, like cls, so both may be
  // read through a shared_ptr without the lock.
  DWORD threadId = 0;
  // Guarded by g_lock:
  WNDPROC proc = nullptr;
  LONG_PTR userData = 0;
  HWND parent = nullptr;  // parent of a child, owner of a top-level window
  bool messageOnly = false;
  DWORD style = 0;
  DWORD exStyle = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;
  std::u16string text;
  std::vector<BYTE> extra;
  // Set by DestroyTree. It stops a second destruction from inside WM_DESTROY and bars new
  // children.
  bool destroying = false;
};

std::mutex g_lock;
std::vector<std::shared_ptr<WindowClass>> g_classes;
std::unordered_map<HWND, std::shared_ptr<Window>> g_windows;
ATOM g_nextAtom = kFirstClassAtom;
std::uint32_t g_nextWindow = 0x10010;
HWND g_desktop = nullptr;
HWND g_foreground = nullptr;

// Handles carry the process id in their high half, so that a handle another process stored somewhere is never
// taken for one of ours.
HWND NewHandle() {
  const auto pid = static_cast<std::uint64_t>(GetCurrentProcessId());
  // With process id 0x1234 the first handle is 0x0000123400010010 and the next ends in 12.
  const std::uint64_t value = (pid << 32) | g_nextWindow;
  g_nextWindow += 2;
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(value));
}

std::shared_ptr<Window> Find(HWND hwnd) {
  auto it = g_windows.find(hwnd);
  return it == g_windows.end() ? nullptr : it->second;
}

std::shared_ptr<Window> Lookup(HWND hwnd) {
  std::lock_guard<std::mutex> guard(g_lock);
  return Find(hwnd);
}

// The class a name or atom stands for: this instance's, else a global one, else any of that name.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name, HINSTANCE instance, bool exactInstance) {
  // An atom is unique over all instances, so instance and exactInstance play no part here.
  if (IS_INTRESOURCE(name)) {
    const auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    for (auto& cls : g_classes)
      if (cls->atom == atom) return cls;
    return nullptr;
  }
  const std::u16string folded = zu::user::FoldName(name);
  std::shared_ptr<WindowClass> global, any;
  for (auto& cls : g_classes) {
    if (cls->folded != folded) continue;
    if (cls->instance == instance) return cls;
    if (cls->style & CS_GLOBALCLASS) global = cls;
    any = cls;
  }
  // Unregistering asks for an exact match, so another instance's private class is not removed by
  // name; creation and queries accept it as a last resort.
  if (exactInstance) return global;
  return global ? global : any;
}

ATOM AddClass(const WNDCLASSEXW& wc) {
  // Order matters: a null or numeric name must be ruled out before its first character is read.
  if (!wc.lpfnWndProc || !wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !wc.lpszClassName[0] ||
      wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbClsExtra > kMaxExtraBytes || wc.cbWndExtra > kMaxExtraBytes)
    return Fail<ATOM>(ERROR_INVALID_PARAMETER);
  auto cls = std::make_shared<WindowClass>();
  cls->name = wc.lpszClassName;
  cls->folded = zu::user::FoldName(cls->name);
  cls->style = wc.style;
  cls->proc = wc.lpfnWndProc;
  cls->clsExtra = wc.cbClsExtra;
  cls->wndExtra = wc.cbWndExtra;
  cls->instance = wc.hInstance;
  cls->icon = wc.hIcon;
  cls->iconSm = wc.hIconSm;
  cls->cursor = wc.hCursor;
  cls->background = wc.hbrBackground;
  std::lock_guard<std::mutex> guard(g_lock);
  // Two instances may each hold a private class of the same name, but a name already registered as
  // global is closed to everyone.
  for (auto& other : g_classes)
    if (other->folded == cls->folded && (other->instance == cls->instance || (other->style & CS_GLOBALCLASS)))
      return Fail<ATOM>(ERROR_CLASS_ALREADY_EXISTS);
  if (g_nextAtom == 0) return Fail<ATOM>(ERROR_NOT_ENOUGH_MEMORY);  // every atom given out
  cls->atom = g_nextAtom++;
  g_classes.push_back(cls);
  return cls->atom;
}

// Copies the procedure under the lock and calls it after release: DefWindowProcW itself takes
// g_lock for the text messages and would deadlock. A null procedure, which SetWindowLongPtrW can
// store, falls back to DefWindowProcW.
LRESULT CallProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto w = Find(hwnd);
    if (!w) return Fail<LRESULT>(ERROR_INVALID_WINDOW_HANDLE);
    proc = w->proc;
  }
  return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

// Removes a window from the table once its last message has been handled.
void Remove(HWND hwnd) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto w = Find(hwnd);
  if (!w) return;
  if (w->cls) --w->cls->windows;
  if (g_foreground == hwnd) g_foreground = nullptr;
  g_windows.erase(hwnd);
}

// Takes a snapshot, because procedures called during destruction may add or erase entries. Parent
// also stands for owner, so owned top-level windows are included.
std::vector<HWND> ChildrenOf(HWND hwnd) {
  std::lock_guard<std::mutex> guard(g_lock);
  std::vector<HWND> children;
  for (auto& [handle, w] : g_windows)
    if (w->parent == hwnd && !w->destroying) children.push_back(handle);
  std::sort(children.begin(), children.end());  // creation order: handles only grow
  return children;
}

void ForgetPending(HWND hwnd) {
  if (auto queue = zu::user::CurrentQueueIfAny()) {
    queue->KillWindowTimers(hwnd);
    queue->RemoveWindowMessages(hwnd);
  }
}

// The window gets WM_DESTROY, then its children go through their own destruction, then it gets
// WM_NCDESTROY, so a parent can still reach its children in WM_DESTROY. The entry stays in the
// table until the end, which keeps text and extra bytes readable to the procedure.
void DestroyTree(HWND hwnd) {
  DWORD thread = 0;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto w = Find(hwnd);
    if (!w || w->destroying) return;
    w->destroying = true;
    thread = w->threadId;
  }
  if (thread != GetCurrentThreadId()) {
    // A child owned by another thread cannot run its procedure here: it goes without messages.
    Remove(hwnd);
    return;
  }
  // Old messages and timers go first, so a procedure that pumps messages during its own
  // destruction does not meet them.
  ForgetPending(hwnd);
  CallProcedure(hwnd, WM_DESTROY, 0, 0);
  for (HWND child : ChildrenOf(hwnd)) DestroyTree(child);
  CallProcedure(hwnd, WM_NCDESTROY, 0, 0);
  ForgetPending(hwnd);  // whatever the two messages posted or set
  Remove(hwnd);
}

// Copies at most capacity - 1 characters and terminates them: "Station" with a capacity of 5 gives
// "Stat" and a result of 4. The zero test also keeps capacity - 1 from wrapping.
LRESULT GetText(HWND hwnd, WPARAM capacity, LPARAM buffer) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto w = Find(hwnd);
  if (!w) return Fail<LRESULT>(ERROR_INVALID_WINDOW_HANDLE);
  auto* out = reinterpret_cast<LPWSTR>(buffer);
  if (!out || capacity == 0) return 0;
  const size_t n = std::min<size_t>(w->text.size(), capacity - 1);
  w->text.copy(out, n);
  out[n] = u'\0';
  return static_cast<LRESULT>(n);
}

LRESULT TextLength(HWND hwnd) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto w = Find(hwnd);
  return w ? static_cast<LRESULT>(w->text.size()) : 0;
}

LRESULT SetText(HWND hwnd, LPARAM text) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto w = Find(hwnd);
  if (!w) return Fail<LRESULT>(ERROR_INVALID_WINDOW_HANDLE, LRESULT{FALSE});
  const auto* in = reinterpret_cast<LPCWSTR>(text);
  w->text = in ? in : u"";
  return TRUE;
}

bool ValidExtraIndex(const Window& w, int index) {
  // The full LONG_PTR must fit: with 16 extra bytes, index 8 is the last accepted, and 9 fails
  // because 17 exceeds 16. The sign is tested first because the cast would turn a negative index
  // into a huge one.
  return index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w.extra.size();
}

// Call with g_lock held. The desktop window is made on first request, with no class and thread id
// 0; the missing class is what other functions test to keep it from being destroyed, shown,
// altered or broadcast to.
HWND DesktopLocked() {
  if (!g_desktop) {
    auto w = std::make_shared<Window>();
    w->hwnd = NewHandle();
    w->proc = DefWindowProcW;
    w->style = WS_POPUP | WS_VISIBLE;
    g_windows.emplace(w->hwnd, w);
    g_desktop = w->hwnd;
  }
  return g_desktop;
}

}  // namespace

namespace zu::user {

// exists tells an unknown window from the desktop window, for which the thread id is 0 too.
DWORD WindowThread(HWND hwnd, bool& exists) {
  auto w = Lookup(hwnd);
  exists = w != nullptr;
  return w ? w->threadId : 0;
}

LRESULT CallWindowOfThread(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallProcedure(hwnd, message, wParam, lParam);
}

// Top-level windows only: children, message-only windows, the desktop and windows being destroyed
// are left out. Sorting gives creation order, which the map does not keep.
std::vector<HWND> BroadcastTargets() {
  std::lock_guard<std::mutex> guard(g_lock);
  std::vector<HWND> targets;
  for (auto& [handle, w] : g_windows)
    if (w->cls && !w->messageOnly && !(w->style & WS_CHILD) && !w->destroying) targets.push_back(handle);
  std::sort(targets.begin(), targets.end());
  return targets;
}

// Erases the thread's windows without sending them messages. The class counts are lowered as in
// Remove, or the classes could not be unregistered later.
void DropThreadWindows(DWORD threadId) {
  std::lock_guard<std::mutex> guard(g_lock);
  for (auto it = g_windows.begin(); it != g_windows.end();) {
    if (it->second->cls && it->second->threadId == threadId) {
      --it->second->cls->windows;
      if (g_foreground == it->first) g_foreground = nullptr;
      it = g_windows.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace zu::user

ATOM RegisterClassW(const WNDCLASSW* lpWndClass) {
  if (!lpWndClass) return Fail<ATOM>(ERROR_INVALID_PARAMETER);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = lpWndClass->style;
  wc.lpfnWndProc = lpWndClass->lpfnWndProc;
  wc.cbClsExtra = lpWndClass->cbClsExtra;
  wc.cbWndExtra = lpWndClass->cbWndExtra;
  wc.hInstance = lpWndClass->hInstance;
  wc.hIcon = lpWndClass->hIcon;
  wc.hCursor = lpWndClass->hCursor;
  wc.hbrBackground = lpWndClass->hbrBackground;
  wc.lpszMenuName = lpWndClass->lpszMenuName;
  wc.lpszClassName = lpWndClass->lpszClassName;
  return AddClass(wc);
}

ATOM RegisterClassExW(const WNDCLASSEXW* lpwcx) {
  if (!lpwcx || lpwcx->cbSize != sizeof(WNDCLASSEXW)) return Fail<ATOM>(ERROR_INVALID_PARAMETER);
  return AddClass(*lpwcx);
}

BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance) {
  if (!lpClassName) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
  std::lock_guard<std::mutex> guard(g_lock);
  auto cls = FindClass(lpClassName, hInstance, true);
  if (!cls) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
  if (cls->windows > 0) return Fail(ERROR_CLASS_HAS_WINDOWS);
  g_classes.erase(std::find(g_classes.begin(), g_classes.end(), cls));
  return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, WNDCLASSEXW* lpwcx) {
  if (!lpszClass || !lpwcx) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> guard(g_lock);
  auto cls = FindClass(lpszClass, hInstance, false);
  if (!cls) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
  *lpwcx = WNDCLASSEXW{};
  lpwcx->cbSize = sizeof(WNDCLASSEXW);
  lpwcx->style = cls->style;
  lpwcx->lpfnWndProc = cls->proc;
  lpwcx->cbClsExtra = cls->clsExtra;
  lpwcx->cbWndExtra = cls->wndExtra;
  lpwcx->hInstance = cls->instance;
  lpwcx->hIcon = cls->icon;
  lpwcx->hCursor = cls->cursor;
  lpwcx->hbrBackground = cls->background;
  lpwcx->lpszClassName = cls->name.c_str();  // lives as long as the class, as on Windows
  lpwcx->hIconSm = cls->iconSm;
  return TRUE;
}

HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
  if (!lpClassName) return Fail<HWND>(ERROR_CANNOT_FIND_WND_CLASS);
  zu::user::CurrentQueue();  // a thread with windows has a queue
  auto w = std::make_shared<Window>();
  {
    std::lock_guard<std::mutex> guard(g_lock);
    w->cls = FindClass(lpClassName, hInstance, false);
    if (!w->cls) return Fail<HWND>(ERROR_CANNOT_FIND_WND_CLASS);
    if (hWndParent == HWND_MESSAGE) {
      // The parent stays null: HWND_MESSAGE is a marker and not a window in the table.
      w->messageOnly = true;
    } else if (hWndParent && hWndParent != g_desktop) {
      auto parent = Find(hWndParent);
      if (!parent || parent->destroying) return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE);
      w->parent = hWndParent;
      // A child inherits the flag; a top-level window merely owned by a message-only one does not.
      w->messageOnly = parent->messageOnly && (dwStyle & WS_CHILD);
    }
    w->hwnd = NewHandle();
    w->threadId = GetCurrentThreadId();
    w->proc = w->cls->proc;
    w->style = dwStyle;
    w->exStyle = dwExStyle;
    w->instance = hInstance;
    // For a child, hMenu carries the control id and not a menu.
    w->id = (dwStyle & WS_CHILD) ? reinterpret_cast<LONG_PTR>(hMenu) : 0;
    w->text = lpWindowName ? lpWindowName : u"";
    w->extra.assign(static_cast<size_t>(w->cls->wndExtra), 0);
    ++w->cls->windows;
    g_windows.emplace(w->hwnd, w);
  }
  const HWND hwnd = w->hwnd;
  // Holds the arguments as the caller gave them and lives on this stack frame, so a procedure must
  // copy what it wants to keep. Position and size are not stored in Window.
  CREATESTRUCTW cs{};
  cs.lpCreateParams = lpParam;
  cs.hInstance = hInstance;
  cs.hMenu = hMenu;
  cs.hwndParent = hWndParent;
  cs.cy = nHeight;
  cs.cx = nWidth;
  cs.y = Y;
  cs.x = X;
  cs.style = static_cast<LONG>(dwStyle);
  cs.lpszName = lpWindowName;
  cs.lpszClass = lpClassName;
  cs.dwExStyle = dwExStyle;
  if (!CallProcedure(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    // The procedure may have destroyed the window itself, and then there is nothing left to end.
    // Otherwise it gets WM_NCDESTROY without WM_DESTROY, as WM_CREATE was never sent.
    if (IsWindow(hwnd)) {
      CallProcedure(hwnd, WM_NCDESTROY, 0, 0);
      Remove(hwnd);
    }
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  // Only -1 stops creation here, while WM_NCCREATE stops it with 0; DefWindowProcW answers 0 and
  // TRUE to suit both.
  if (CallProcedure(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hWnd) {
  auto w = Lookup(hWnd);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  if (!w->cls || w->threadId != GetCurrentThreadId()) return Fail(ERROR_ACCESS_DENIED);
  DestroyTree(hWnd);
  return TRUE;
}

LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    // A procedure that passes WM_NCCREATE on relies on this; 0 would cancel creation.
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_SETTEXT: return SetText(hWnd, lParam);
    case WM_GETTEXT: return GetText(hWnd, wParam, lParam);
    case WM_GETTEXTLENGTH: return TextLength(hWnd);
    case WM_QUERYENDSESSION: return TRUE;
    default: return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!lpPrevWndFunc) return Fail<LRESULT>(ERROR_INVALID_PARAMETER);
  return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto w = Find(hWnd);
  if (!w) return Fail<LONG_PTR>(ERROR_INVALID_WINDOW_HANDLE);
  if (nIndex >= 0) {
    if (!ValidExtraIndex(*w, nIndex)) return Fail<LONG_PTR>(ERROR_INVALID_INDEX);
    LONG_PTR value = 0;
    // Copied bytewise because the offset need not be aligned for a LONG_PTR.
    std::memcpy(&value, w->extra.data() + nIndex, sizeof value);
    return value;
  }
  switch (nIndex) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->id;
    // Passing through LONG extends the sign, so a style with WS_POPUP set is returned as a
    // negative number.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent);
    default: return Fail<LONG_PTR>(ERROR_INVALID_INDEX);
  }
}

// Returns the previous value, so 0 can mean either failure or a former 0. GWLP_HWNDPARENT is
// readable but not accepted here: a parent is set only at creation, to a window already in the
// table, so the links form no cycle and the walks over them end.
LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto w = Find(hWnd);
  if (!w) return Fail<LONG_PTR>(ERROR_INVALID_WINDOW_HANDLE);
  if (!w->cls) return Fail<LONG_PTR>(ERROR_ACCESS_DENIED);  // the desktop window
  LONG_PTR old = 0;
  if (nIndex >= 0) {
    if (!ValidExtraIndex(*w, nIndex)) return Fail<LONG_PTR>(ERROR_INVALID_INDEX);
    std::memcpy(&old, w->extra.data() + nIndex, sizeof old);
    std::memcpy(w->extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
    return old;
  }
  switch (nIndex) {
    case GWLP_WNDPROC:
      // Only the owning thread may subclass, as on Windows.
      if (w->threadId != GetCurrentThreadId()) return Fail<LONG_PTR>(ERROR_ACCESS_DENIED);
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
      return old;
    case GWLP_USERDATA: old = w->userData; w->userData = dwNewLong; return old;
    case GWLP_ID: old = w->id; w->id = dwNewLong; return old;
    case GWL_STYLE: old = static_cast<LONG>(w->style); w->style = static_cast<DWORD>(dwNewLong); return old;
    case GWL_EXSTYLE: old = static_cast<LONG>(w->exStyle); w->exStyle = static_cast<DWORD>(dwNewLong); return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
      return old;
    default: return Fail<LONG_PTR>(ERROR_INVALID_INDEX);
  }
}

BOOL IsWindow(HWND hWnd) { return Lookup(hWnd) ? TRUE : FALSE; }

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  auto w = Lookup(hWnd);
  if (!w) return Fail<DWORD>(ERROR_INVALID_WINDOW_HANDLE);
  if (lpdwProcessId) *lpdwProcessId = GetCurrentProcessId();
  return w->threadId;
}

HWND GetParent(HWND hWnd) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto w = Find(hWnd);
  if (!w) return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE);
  return w->parent;
}

BOOL IsWindowVisible(HWND hWnd) {
  std::lock_guard<std::mutex> guard(g_lock);
  // Climbs from child to parent until a hidden window or a top-level one decides, so a visible
  // child of a hidden parent is not visible. A child whose parent is no longer in the table also
  // gives FALSE.
  for (auto w = Find(hWnd); w; w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD)) return TRUE;
  }
  return FALSE;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  bool was = false;
  bool show = nCmdShow != SW_HIDE;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto w = Find(hWnd);
    if (!w || !w->cls) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    was = (w->style & WS_VISIBLE) != 0;
    w->style = show ? (w->style | WS_VISIBLE) : (w->style & ~WS_VISIBLE);
  }
  // Sent after the lock is released, because the procedure may take it again, and only on a real
  // change. The result is the former visibility, not success.
  if (was != show) SendMessageW(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  return was ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND hWnd) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!Find(hWnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  // Only recorded, with no activation messages; Remove and DropThreadWindows clear it when the
  // window goes.
  g_foreground = hWnd;
  return TRUE;
}

HWND GetForegroundWindow() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_foreground;
}

HWND GetLastActivePopup(HWND hWnd) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!Find(hWnd)) return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE);
  return hWnd;
}

HWND GetDesktopWindow() {
  std::lock_guard<std::mutex> guard(g_lock);
  return DesktopLocked();
}
