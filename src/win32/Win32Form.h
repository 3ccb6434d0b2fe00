// SPDX-License-Identifier: MIT
#pragma once

#include "PanelCore.h"
#include "PanelView.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Win32Clock;
class Win32Hotkeys;

/// The panel window on Win32: an always-on-top tool window with every control of the control
/// table, its events forwarded to the core, which decides what they do. Buttons, the check box
/// and the text boxes are child windows; labels and lines are drawn by the window itself, so
/// that they are transparent over each other as the table lays them out. The profile's hotkeys
/// are registered on the window, which forwards their WM_HOTKEY to the core.
class Win32Form : private PanelView {
  public:
    Win32Form(Win32Clock& clock, MetarSource& metar, Desktop& desktop, Profile profile,
              PositionFileSetup positionFile, std::string commandLine);
    ~Win32Form() override;
    Win32Form(const Win32Form&) = delete;
    Win32Form& operator=(const Win32Form&) = delete;

    PanelCore& core() { return *m_core; }
    HWND window() const { return m_hwnd; }
    /// Shows the window and makes it the active one, as a program's first window is.
    void show();
    /// Runs after the window was closed and its unload has run: the program should end.
    std::function<void()> onUnloaded;

    // What the window shows, by control name, for its tests.
    /// The child window of a button, check box or text box; nullptr for labels and lines.
    HWND controlWindow(std::string_view name) const;
    /// Where the control stands in the client area, in pixels of the window's DPI.
    PixelRect controlRect(std::string_view name) const;
    bool isShown(std::string_view name) const;
    std::string text(std::string_view name) const;
    bool isStale(std::string_view name) const;
    /// The control that holds the focus within the window (kept while another window is active).
    std::string focusedControl() const;
    /// What the tooltip of the control says now.
    std::string toolTipText(std::string_view name) const;
    HWND toolTipWindow() const { return m_toolTip; }
    /// The font family the captions are drawn in.
    const std::wstring& fontFamily() const { return m_fontFamily; }
    UINT dpi() const { return m_dpi; }
    /// The name of the control at a point of the client area that takes double-clicks there
    /// (a label), or empty.
    std::string labelAt(int x, int y) const;

  private:
    struct Control {
        const ControlSpec* spec;
        HWND hwnd = nullptr; ///< none for labels and lines, which the window draws
        bool shown = true;
        bool stale = false;
        std::wstring text;
    };

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    /// Looks at a message before it is dispatched; true when it must not be.
    bool filterMessage(MSG& msg);
    void createControls();
    void createFonts();
    void layout();
    void paint(HDC dc);
    void paintLabel(HDC dc, const Control& c);
    void drawButton(const DRAWITEMSTRUCT& item);
    void onToolTipText(LPARAM info);
    bool ours(HWND hwnd) const;
    Control* find(std::string_view name);
    const Control* find(std::string_view name) const;
    const Control* findByWindow(HWND hwnd) const;
    /// Pixels of the window's DPI from pixels of 96 DPI.
    int scale(int px) const;
    RECT pixelRect(const ControlSpec& spec) const;
    /// Labels and lines in the order they lie, topmost first.
    std::vector<const Control*> drawnControlsTopFirst() const;

    // The view the core draws on.
    void setCaption(const std::string& text) override;
    std::string caption() const override;
    void setVisible(std::string_view control, bool visible) override;
    void setText(std::string_view control, const std::string& text) override;
    void setStale(std::string_view control, bool stale) override;
    void setFocus(std::string_view control) override;
    void setDelivering(bool delivering) override;
    bool isChecked(std::string_view control) const override;
    void click(std::string_view control) override;
    void setClientHeight(int twips) override;
    void moveFrameTo(int left, int top) override;
    WindowPlace place() const override;
    std::uintptr_t nativeWindow() const override;
    void refreshToolTip() override;
    void repaint() override;

    Win32Clock& m_clock;
    HWND m_hwnd = nullptr;
    HWND m_toolTip = nullptr;
    std::vector<Control> m_controls; ///< in the control table's order
    UINT m_dpi = 96;
    std::wstring m_fontFamily;
    HFONT m_font = nullptr;
    HFONT m_boldFont = nullptr;
    int m_clientHeightTwips = kDesignClientHeightTwips;
    std::string m_focus;          ///< the control with the focus within the window
    bool m_delivering = false;    ///< a click must not activate the window
    std::wstring m_toolTipBuffer; ///< the text handed to the tooltip, alive while it shows it
    std::unique_ptr<Win32Hotkeys> m_hotkeys; ///< registered on m_hwnd; outlives the core
    std::unique_ptr<PanelCore> m_core;
};
