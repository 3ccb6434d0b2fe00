// SPDX-License-Identifier: MIT
#include "Win32Form.h"

#include "ControlTable.h"
#include "Dpi.h"
#include "WideText.h"
#include "Win32Clock.h"
#include "Win32Hotkeys.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr wchar_t kClassName[] = L"BerlinPultForm1";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
constexpr int kFirstControlId = 100; // clear of IDOK and IDCANCEL
constexpr int kToolTipShownMs = 10000;
/// Wider than any line a tooltip holds, in pixels of 96 DPI: 200 characters of the panel's font.
constexpr int kToolTipMaxWidth = 2000;

/// The caption colour of a button whose phrase reads stale weather: a muted red, readable on the
/// button face and not an alarm.
constexpr COLORREF kStaleCaption = RGB(0xa8, 0x32, 0x2a);
constexpr COLORREF kBlue = RGB(0, 0, 0xff);

/// The design font and its stand-ins, best first. The control table's places were drawn for
/// "MS Sans Serif" 8.25 pt; its TrueType successor has the same metrics and scales with the
/// screen, where the bitmap original comes in a few sizes only. Arial's metrics fit the places
/// as well (the Linux panel draws in Liberation Sans, which has them).
constexpr const wchar_t* kFontFamilies[] = {L"Microsoft Sans Serif", L"Arial", L"Liberation Sans",
                                            L"Tahoma", L"MS Sans Serif"};

std::wstring chooseFontFamily() {
    HDC dc = GetDC(nullptr);
    std::wstring chosen;
    for (const wchar_t* family : kFontFamilies) {
        LOGFONTW lf{};
        lf.lfCharSet = DEFAULT_CHARSET;
        lstrcpynW(lf.lfFaceName, family, LF_FACESIZE);
        bool found = false;
        EnumFontFamiliesExW(
            dc, &lf,
            [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
                *reinterpret_cast<bool*>(found) = true;
                return 0;
            },
            LPARAM(&found), 0);
        if (found) {
            chosen = family;
            break;
        }
    }
    ReleaseDC(nullptr, dc);
    return chosen.empty() ? std::wstring(L"MS Shell Dlg 2") : chosen;
}

bool boldStyle(ControlStyle s) {
    return s == ControlStyle::BlueBold || s == ControlStyle::ColumnTitles;
}

/// Where a label's k-th word is centred, for labels that place their words.
double (*wordCentres(ControlStyle s))(int) {
    return s == ControlStyle::Designators    ? designatorCentreTwips
           : s == ControlStyle::ColumnTitles ? columnTitleCentreTwips
                                             : nullptr;
}

bool drawnByForm(ControlKind k) {
    return k == ControlKind::Label || k == ControlKind::Line;
}

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM screens) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& r = info.rcMonitor;
        reinterpret_cast<std::vector<PixelRect>*>(screens)->push_back(
            {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)});
    }
    return TRUE;
}

PixelRect rectOf(const RECT& r) {
    return {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
}

/// The window of another panel that shows already, this user's on this desktop; none if none.
HWND otherPanel(HWND mine) {
    for (HWND w = FindWindowExW(nullptr, nullptr, kClassName, nullptr); w;
         w = FindWindowExW(nullptr, w, kClassName, nullptr))
        if (w != mine && IsWindowVisible(w))
            return w;
    return nullptr;
}

} // namespace

Win32Form::Win32Form(Win32Clock& clock, MetarSource& metar, Desktop& desktop, Profile profile,
                     PositionFileSetup positionFile, std::string commandLine)
    : m_clock(clock) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc); // fails harmlessly when a window before this one registered it

    for (const ControlSpec& spec : controlTable())
        m_controls.push_back({&spec, nullptr, true, false, wide(spec.caption)});

    m_dpi = systemDpi();
    RECT frame{0, 0, scale(twipsToPixels(kClientWidthTwips)),
               scale(twipsToPixels(kDesignClientHeightTwips))};
    adjustWindowRectForDpi(frame, kStyle, kExStyle, m_dpi);
    m_hwnd = CreateWindowExW(kExStyle, kClassName, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                             frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                             instance, this);
    // The window may open on a screen of another DPI than the system's.
    m_dpi = windowDpi(m_hwnd);
    m_fontFamily = chooseFontFamily();
    createFonts();
    createControls();
    layout();
    m_clock.setMessageFilter([this](MSG& msg) { return filterMessage(msg); });

    m_hotkeys = std::make_unique<Win32Hotkeys>(m_hwnd, clock);
    // A second copy: Windows refuses it the hotkeys the first holds, and it read the place the
    // first one stands at.
    const HWND other = otherPanel(m_hwnd);
    if (other)
        m_hotkeys->setHeldBy("the Berlin Pult panel that runs already");
    m_core = std::make_unique<PanelCore>(
        PanelCore::Collaborators{*this, clock, clock, metar, desktop, m_hotkeys.get()},
        std::move(profile), std::move(positionFile), std::move(commandLine));
    m_core->Form_Load();
    RECT otherFrame;
    if (other && GetWindowRect(other, &otherFrame))
        m_core->keepClearOf(rectOf(otherFrame));
}

Win32Form::~Win32Form() {
    m_clock.setMessageFilter({});
    m_core.reset();
    // The hotkeys are the window's: given back while it is still there.
    m_hotkeys.reset();
    if (m_toolTip)
        DestroyWindow(m_toolTip);
    if (m_hwnd) {
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
    DeleteObject(m_font);
    DeleteObject(m_boldFont);
}

void Win32Form::show() {
    ShowWindow(m_hwnd, SW_SHOW);
    UpdateWindow(m_hwnd);
}

void Win32Form::createFonts() {
    if (m_font)
        DeleteObject(m_font);
    if (m_boldFont)
        DeleteObject(m_boldFont);
    LOGFONTW lf{};
    lf.lfHeight = -MulDiv(825, int(m_dpi), 7200); // 8.25 pt
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfWeight = FW_NORMAL;
    lstrcpynW(lf.lfFaceName, m_fontFamily.c_str(), LF_FACESIZE);
    m_font = CreateFontIndirectW(&lf);
    lf.lfWeight = FW_BOLD;
    m_boldFont = CreateFontIndirectW(&lf);
}

void Win32Form::createControls() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    int id = kFirstControlId;
    for (Control& c : m_controls) {
        ++id;
        const wchar_t* cls = nullptr;
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        DWORD exStyle = 0;
        switch (c.spec->kind) {
        case ControlKind::Button:
            // Drawn by the window, so that a stale caption can take its colour.
            cls = L"BUTTON";
            style |= BS_OWNERDRAW | BS_NOTIFY;
            break;
        case ControlKind::CheckBox:
            cls = L"BUTTON";
            style |= BS_AUTOCHECKBOX | BS_NOTIFY;
            break;
        case ControlKind::TextBox:
            cls = L"EDIT";
            style |= ES_AUTOHSCROLL;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case ControlKind::Label:
        case ControlKind::Line:
            continue;
        }
        c.hwnd = CreateWindowExW(exStyle, cls, c.text.c_str(), style, 0, 0, 1, 1, m_hwnd,
                                 reinterpret_cast<HMENU>(INT_PTR(id)), instance, nullptr);
    }
    m_toolTip =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd, nullptr, instance, nullptr);
    for (const Control& c : m_controls) {
        if (!c.hwnd || c.spec->kind == ControlKind::TextBox)
            continue;
        TTTOOLINFOW tool{};
        // The size every version of the common controls takes.
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_hwnd;
        tool.uId = UINT_PTR(c.hwnd);
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(m_toolTip, TTM_ADDTOOLW, 0, LPARAM(&tool));
    }
}

int Win32Form::scale(int px) const {
    return MulDiv(px, int(m_dpi), 96);
}

RECT Win32Form::pixelRect(const ControlSpec& spec) const {
    const PixelRect p = controlPixels(spec.rect);
    const int left = scale(p.x), top = scale(p.y);
    return {left, top, left + scale(p.width), top + scale(p.height)};
}

void Win32Form::layout() {
    for (const Control& c : m_controls) {
        if (!c.hwnd)
            continue;
        const RECT r = pixelRect(*c.spec);
        MoveWindow(c.hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        SendMessageW(c.hwnd, WM_SETFONT, WPARAM(boldStyle(c.spec->style) ? m_boldFont : m_font),
                     FALSE);
    }
    // The tooltip measures and draws its text in the panel's font at the panel's scale. Lines
    // break where the text breaks them, never at a width of the tooltip's: the widest allowed
    // is wider than the longest line a tooltip holds (a phrase of 200 characters).
    SendMessageW(m_toolTip, WM_SETFONT, WPARAM(m_font), FALSE);
    SendMessageW(m_toolTip, TTM_SETMAXTIPWIDTH, 0, scale(kToolTipMaxWidth));
    // A weather tooltip of three lines takes longer to read than the default five seconds.
    SendMessageW(m_toolTip, TTM_SETDELAYTIME, TTDT_AUTOPOP, kToolTipShownMs);
    setClientHeight(m_clientHeightTwips);
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

LRESULT CALLBACK Win32Form::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<Win32Form*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->m_hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(self));
    }
    if (auto* self = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
        return self->handle(msg, wp, lp);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT Win32Form::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND: {
        const Control* c = findByWindow(reinterpret_cast<HWND>(lp));
        if (!c || !m_core)
            break;
        const WORD code = HIWORD(wp);
        if (code == BN_SETFOCUS || code == EN_SETFOCUS)
            m_focus = c->spec->name;
        // A quick second click on a button comes as a double-click; it is a press all the same.
        else if ((code == BN_CLICKED || code == BN_DOUBLECLICKED) &&
                 c->spec->kind == ControlKind::Button)
            m_core->click(c->spec->name);
        return 0;
    }
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (item.CtlType != ODT_BUTTON)
            break;
        drawButton(item);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // The check box on the window's face, not on a white square.
        SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_BTNFACE));
        return LRESULT(GetSysColorBrush(COLOR_BTNFACE));
    case WM_ERASEBKGND:
        return 1; // the whole client area is painted at once in WM_PAINT
    case WM_PRINTCLIENT:
        // A themed check box asks for what lies beneath it.
        paint(reinterpret_cast<HDC>(wp));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hwnd, &ps);
        paint(dc);
        EndPaint(m_hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if (const std::string name = labelAt(short(LOWORD(lp)), short(HIWORD(lp)));
            !name.empty() && m_core)
            m_core->doubleClick(name);
        return 0;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->hwndFrom == m_toolTip && hdr->code == TTN_GETDISPINFOW) {
            onToolTipText(lp);
            return 0;
        }
        if (hdr->hwndFrom == m_toolTip && hdr->code == NM_CUSTOMDRAW) {
            // Under wine a tooltip draws its text in a rectangle a few pixels narrower than the
            // one it measured it in, and the longest line loses its last letter. Drawn without
            // breaking words or clipping, it keeps it: the window has room for the whole line,
            // and the lines break only where the text breaks them anyway.
            auto& draw = *reinterpret_cast<NMTTCUSTOMDRAW*>(lp);
            if (draw.nmcd.dwDrawStage == CDDS_PREPAINT)
                draw.uDrawFlags = (draw.uDrawFlags & ~UINT(DT_WORDBREAK)) | DT_NOCLIP;
            return CDRF_DODEFAULT;
        }
        break;
    }
    case WM_MOUSEACTIVATE:
        // Said here as well as by the window's style, for window systems that do not read it.
        if (m_delivering)
            return MA_NOACTIVATE;
        break;
    case WM_ACTIVATE:
        // The focus goes back to the control the core gave it, not to the window itself.
        if (const Control* c = find(m_focus); LOWORD(wp) != WA_INACTIVE && c && c->hwnd) {
            SetFocus(c->hwnd);
            return 0;
        }
        break;
    case WM_DPICHANGED: {
        m_dpi = HIWORD(wp);
        createFonts();
        const auto* suggested = reinterpret_cast<const RECT*>(lp);
        SetWindowPos(m_hwnd, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        layout();
        return 0;
    }
    case WM_HOTKEY:
        if (m_hotkeys)
            m_hotkeys->hotkeyMessage(wp, lp, DWORD(GetMessageTime()));
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // Signing out or shutting down ends the program without a close: the place is saved
        // now, as a close would save it. (FALSE: the session goes on after all.)
        if (wp && m_core)
            m_core->Form_Unload();
        return 0;
    case WM_CLOSE:
        if (m_core)
            m_core->Form_Unload();
        ShowWindow(m_hwnd, SW_HIDE);
        if (onUnloaded)
            onUnloaded();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_hwnd, msg, wp, lp);
}

bool Win32Form::ours(HWND hwnd) const {
    return hwnd && (hwnd == m_hwnd || GetAncestor(hwnd, GA_ROOT) == m_hwnd);
}

bool Win32Form::filterMessage(MSG& msg) {
    if (!m_core || !ours(msg.hwnd))
        return false;
    switch (msg.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        m_core->panelPressed();
        return false;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR:
        // While the panel delivers, a key that reaches it must press nothing: should the focus
        // come back to the panel mid-phrase, a typed space or Enter would press a button.
        if (m_core->keysSwallowed())
            return true;
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
            // Return presses the button that holds the focus, as it does in a dialog.
            if (const Control* c = findByWindow(msg.hwnd);
                c && c->spec->kind == ControlKind::Button)
                m_core->click(c->spec->name);
            return true;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB)
            return IsDialogMessageW(m_hwnd, &msg) != FALSE;
        return false;
    default:
        return false;
    }
}

void Win32Form::drawButton(const DRAWITEMSTRUCT& item) {
    const Control* c = findByWindow(item.hwndItem);
    if (!c)
        return;
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    const bool pushed = item.itemState & ODS_SELECTED;
    // The face of the desktop's visual style where it has one, else the classic raised face.
    if (HTHEME theme = OpenThemeData(item.hwndItem, L"BUTTON")) {
        DrawThemeBackground(theme, dc, BP_PUSHBUTTON, pushed ? PBS_PRESSED : PBS_NORMAL, &r,
                            nullptr);
        CloseThemeData(theme);
    } else {
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, c->stale ? kStaleCaption : GetSysColor(COLOR_BTNTEXT));
    const HGDIOBJ old = SelectObject(dc, boldStyle(c->spec->style) ? m_boldFont : m_font);
    RECT text = r;
    if (pushed)
        OffsetRect(&text, 1, 1);
    DrawTextW(dc, c->text.c_str(), int(c->text.size()), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        InflateRect(&r, -3, -3);
        if (r.right - r.left > 2 && r.bottom - r.top > 2)
            DrawFocusRect(dc, &r);
    }
}

std::vector<const Win32Form::Control*> Win32Form::drawnControlsTopFirst() const {
    // The invisible corner spots lie over the ends of the header and take its double-clicks
    // there; beneath them, the labels and lines as the table lists them.
    std::vector<const Control*> order;
    for (std::string_view spot : {"Label10", "Label9"})
        if (const Control* c = find(spot))
            order.push_back(c);
    for (const Control& c : m_controls)
        if (drawnByForm(c.spec->kind) && std::find(order.begin(), order.end(), &c) == order.end())
            order.push_back(&c);
    return order;
}

void Win32Form::paint(HDC target) {
    RECT client;
    GetClientRect(m_hwnd, &client);
    // Drawn off screen and put up at once: no flicker when a label's text changes.
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, std::max<LONG>(1, client.right),
                                            std::max<LONG>(1, client.bottom));
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    const auto order = drawnControlsTopFirst();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Control& c = **it;
        if (!c.shown)
            continue;
        if (c.spec->kind == ControlKind::Line) {
            const RECT r = pixelRect(*c.spec);
            const unsigned rgb = c.spec->lineColour;
            HBRUSH brush = CreateSolidBrush(RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff));
            FillRect(dc, &r, brush);
            DeleteObject(brush);
        } else {
            paintLabel(dc, c);
        }
    }
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

void Win32Form::paintLabel(HDC dc, const Control& c) {
    if (c.text.empty())
        return;
    RECT r = pixelRect(*c.spec);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, boldStyle(c.spec->style) ? kBlue : GetSysColor(COLOR_BTNTEXT));
    SelectObject(dc, boldStyle(c.spec->style) ? m_boldFont : m_font);
    if (double (*centres)(int) = wordCentres(c.spec->style)) {
        // Each word centred where the table places it, so that the words line up with the
        // columns whatever font stands in for the design font.
        SetTextAlign(dc, TA_TOP | TA_LEFT);
        int k = 0;
        for (std::size_t at = 0; at < c.text.size();) {
            const std::size_t start = c.text.find_first_not_of(L' ', at);
            if (start == std::wstring::npos)
                break;
            std::size_t end = c.text.find(L' ', start);
            if (end == std::wstring::npos)
                end = c.text.size();
            SIZE size{};
            GetTextExtentPoint32W(dc, c.text.data() + start, int(end - start), &size);
            const double centre = centres(k++) * m_dpi / 1440.0;
            const int x = r.left + int(std::lround(centre - size.cx / 2.0));
            TextOutW(dc, x, r.top, c.text.data() + start, int(end - start));
            at = end;
        }
    } else {
        // The message line wraps its words; the others keep to one line.
        const UINT wrap = c.spec->name == "Label2" ? DT_WORDBREAK : DT_SINGLELINE;
        DrawTextW(dc, c.text.c_str(), int(c.text.size()), &r,
                  wrap | DT_LEFT | DT_TOP | DT_NOPREFIX);
    }
    RestoreDC(dc, saved);
}

std::string Win32Form::labelAt(int x, int y) const {
    for (const Control* c : drawnControlsTopFirst()) {
        if (!c->shown)
            continue;
        const RECT r = pixelRect(*c->spec);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return c->spec->kind == ControlKind::Label ? std::string(c->spec->name) : std::string();
    }
    return {};
}

void Win32Form::onToolTipText(LPARAM lp) {
    auto& info = *reinterpret_cast<NMTTDISPINFOW*>(lp);
    const Control* c = findByWindow(reinterpret_cast<HWND>(info.hdr.idFrom));
    m_toolTipBuffer = c ? wide(toolTipText(c->spec->name)) : std::wstring();
    info.lpszText = m_toolTipBuffer.data();
    info.szText[0] = L'\0';
    info.hinst = nullptr;
}

std::string Win32Form::toolTipText(std::string_view name) const {
    const Control* c = find(name);
    if (!c)
        return {};
    std::string text = m_core ? m_core->toolTip(name) : std::string();
    return text.empty() ? std::string(c->spec->tooltip) : text;
}

Win32Form::Control* Win32Form::find(std::string_view name) {
    for (Control& c : m_controls)
        if (c.spec->name == name)
            return &c;
    return nullptr;
}

const Win32Form::Control* Win32Form::find(std::string_view name) const {
    return const_cast<Win32Form*>(this)->find(name);
}

const Win32Form::Control* Win32Form::findByWindow(HWND hwnd) const {
    if (!hwnd)
        return nullptr;
    for (const Control& c : m_controls)
        if (c.hwnd == hwnd)
            return &c;
    return nullptr;
}

HWND Win32Form::controlWindow(std::string_view name) const {
    const Control* c = find(name);
    return c ? c->hwnd : nullptr;
}

PixelRect Win32Form::controlRect(std::string_view name) const {
    const Control* c = find(name);
    return c ? rectOf(pixelRect(*c->spec)) : PixelRect{};
}

bool Win32Form::isShown(std::string_view name) const {
    const Control* c = find(name);
    return c && c->shown;
}

std::string Win32Form::text(std::string_view name) const {
    const Control* c = find(name);
    return c ? utf8(c->text) : std::string();
}

bool Win32Form::isStale(std::string_view name) const {
    const Control* c = find(name);
    return c && c->stale;
}

std::string Win32Form::focusedControl() const {
    return m_focus;
}

// The view.

void Win32Form::setCaption(const std::string& text) {
    SetWindowTextW(m_hwnd, wide(text).c_str());
}

std::string Win32Form::caption() const {
    const int n = GetWindowTextLengthW(m_hwnd);
    std::wstring w(std::size_t(n + 1), L'\0');
    w.resize(std::size_t(GetWindowTextW(m_hwnd, w.data(), n + 1)));
    return utf8(w);
}

void Win32Form::setVisible(std::string_view name, bool visible) {
    Control* c = find(name);
    if (!c || c->shown == visible)
        return;
    c->shown = visible;
    if (c->hwnd) {
        ShowWindow(c->hwnd, visible ? SW_SHOWNA : SW_HIDE);
    } else {
        const RECT r = pixelRect(*c->spec);
        InvalidateRect(m_hwnd, &r, FALSE);
    }
}

void Win32Form::setText(std::string_view name, const std::string& text) {
    Control* c = find(name);
    if (!c)
        return;
    c->text = wide(text);
    if (c->hwnd) {
        SetWindowTextW(c->hwnd, c->text.c_str());
        InvalidateRect(c->hwnd, nullptr, FALSE);
    } else {
        const RECT r = pixelRect(*c->spec);
        InvalidateRect(m_hwnd, &r, FALSE);
    }
}

void Win32Form::setStale(std::string_view name, bool stale) {
    Control* c = find(name);
    if (!c || c->spec->kind != ControlKind::Button || c->stale == stale)
        return;
    c->stale = stale;
    InvalidateRect(c->hwnd, nullptr, FALSE);
}

void Win32Form::setFocus(std::string_view name) {
    const Control* c = find(name);
    if (!c || !c->hwnd)
        return;
    m_focus = c->spec->name;
    // Only within the panel: taking the focus must not activate the panel while another
    // window (the client) has the keyboard. It is given when the panel is next activated.
    if (GetForegroundWindow() == m_hwnd)
        SetFocus(c->hwnd);
}

void Win32Form::setDelivering(bool delivering) {
    // A click that activated the panel now would take the keyboard from the client: on
    // Windows the rest of a phrase would go to the panel, and under wine the keys the client
    // has not read yet are dropped. A window that cannot be activated keeps the keyboard
    // where it is; the press itself still reaches its button and waits its turn.
    m_delivering = delivering;
    m_clock.holdFineTimer(delivering);
    const LONG_PTR style = GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE);
    SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE,
                      delivering ? style | WS_EX_NOACTIVATE : style & ~LONG_PTR(WS_EX_NOACTIVATE));
}

bool Win32Form::isChecked(std::string_view name) const {
    const Control* c = find(name);
    return c && c->hwnd && SendMessageW(c->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32Form::click(std::string_view name) {
    // Which control a click may go to is the core's to say.
    const Control* c = find(name);
    if (!c || !c->hwnd)
        return;
    if (c->spec->kind == ControlKind::CheckBox)
        SendMessageW(c->hwnd, BM_SETCHECK, isChecked(name) ? BST_UNCHECKED : BST_CHECKED, 0);
    else if (c->spec->kind == ControlKind::Button)
        m_core->click(c->spec->name);
}

void Win32Form::setClientHeight(int twips) {
    m_clientHeightTwips = twips;
    RECT frame{0, 0, scale(twipsToPixels(kClientWidthTwips)), scale(twipsToPixels(twips))};
    adjustWindowRectForDpi(frame, kStyle, kExStyle, m_dpi);
    SetWindowPos(m_hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Form::moveFrameTo(int left, int top) {
    SetWindowPos(m_hwnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

WindowPlace Win32Form::place() const {
    WindowPlace p;
    RECT frame, client;
    GetWindowRect(m_hwnd, &frame);
    GetClientRect(m_hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(m_hwnd, &origin);
    p.frame = rectOf(frame);
    p.client = {int(origin.x), int(origin.y), int(client.right), int(client.bottom)};
    p.scale = m_dpi / 96.0;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(MonitorFromWindow(m_hwnd, MONITOR_DEFAULTTONEAREST), &info))
        p.screen = rectOf(info.rcMonitor);
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, LPARAM(&p.screens));
    return p;
}

std::uintptr_t Win32Form::nativeWindow() const {
    return std::uintptr_t(m_hwnd);
}

void Win32Form::refreshToolTip() {
    if (!IsWindowVisible(m_toolTip))
        return;
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    if (!SendMessageW(m_toolTip, TTM_GETCURRENTTOOLW, 0, LPARAM(&tool)))
        return;
    const Control* c = findByWindow(reinterpret_cast<HWND>(tool.uId));
    if (!c)
        return;
    // A shown tooltip keeps the text it asked for when it opened: it is given the new one, and
    // then told to ask again the next time it opens.
    m_toolTipBuffer = wide(toolTipText(c->spec->name));
    tool.lpszText = m_toolTipBuffer.data();
    SendMessageW(m_toolTip, TTM_UPDATETIPTEXTW, 0, LPARAM(&tool));
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(m_toolTip, TTM_UPDATETIPTEXTW, 0, LPARAM(&tool));
}

void Win32Form::repaint() {
    RedrawWindow(m_hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
}
