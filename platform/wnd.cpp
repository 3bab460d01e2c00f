// CWnd forwards everything to its window; an unattached object is inert so
// that code holding a control that was never bound cannot crash.
#include "platform/wnd.h"

WindowHandle* CWnd::Detach() {
    WindowHandle* window = m_hWnd;
    m_hWnd = nullptr;
    return window;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return m_hWnd ? m_hWnd->Send(message, wParam, lParam) : 0;
}

BOOL CWnd::SetWindowText(LPCSTR text) {
    return m_hWnd ? BOOL(m_hWnd->Send(WM_SETTEXT, 0, LPARAM(text ? text : ""))) : FALSE;
}

int CWnd::GetWindowText(LPSTR buffer, int maxCount) const {
    if (!buffer || maxCount <= 0)
        return 0;
    buffer[0] = '\0';
    if (!m_hWnd)
        return 0;
    return int(m_hWnd->Send(WM_GETTEXT, WPARAM(maxCount), LPARAM(buffer)));
}

BOOL CWnd::EnableWindow(BOOL enable) {
    return m_hWnd ? m_hWnd->Enable(enable) : FALSE;
}

BOOL CWnd::ShowWindow(int command) {
    return m_hWnd ? m_hWnd->Show(command) : FALSE;
}

CWnd* CWnd::SetFocus() {
    if (m_hWnd)
        m_hWnd->Focus();
    return nullptr;
}

int CWnd::GetDlgCtrlID() const {
    return m_hWnd ? m_hWnd->ControlId() : 0;
}
