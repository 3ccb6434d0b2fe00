// SPDX-License-Identifier: MIT
#pragma once

#include "PanelCore.h"
#include "PanelView.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QtClock;
class QLabel;
class QPushButton;

/// The panel window on Qt: every control of the control table, each under its control name,
/// with its events forwarded to the core, which decides what they do.
class Form1 : public QWidget, private PanelView {
    Q_OBJECT

public:
    Form1(QtClock& clock, MetarSource& metar, Desktop& desktop, Profile profile,
          PositionFileSetup positionFile, std::string commandLine,
          HotkeySource* hotkeys = nullptr, QWidget* parent = nullptr);
    ~Form1() override;

    PanelCore& core() { return *m_core; }
    using QWidget::repaint;
    using QWidget::setFocus;
    using QWidget::setVisible;

    /// The control of that name (its objectName), or nullptr.
    QWidget* control(std::string_view name) const;
    QPushButton* button(std::string_view name) const;
    QLabel* label(std::string_view name) const;

signals:
    /// The window was closed and its unload has run; the program should end.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectControls();
    bool showWeatherToolTip(QWidget* w, QPoint globalPos);
    bool inPanel(QObject* o) const;

    // The view the core draws on.
    void setCaption(const std::string& text) override;
    std::string caption() const override;
    void setVisible(std::string_view control, bool visible) override;
    void setText(std::string_view control, const std::string& text) override;
    void setStale(std::string_view control, bool stale) override;
    void setFocus(std::string_view control) override;
    bool isChecked(std::string_view control) const override;
    void click(std::string_view control) override;
    void setClientHeight(int twips) override;
    void moveFrameTo(int left, int top) override;
    WindowPlace place() const override;
    std::uintptr_t nativeWindow() const override;
    void refreshToolTip() override;
    void repaint() override;

    std::unique_ptr<PanelCore> m_core;
    /// The weather tooltip shown last: whose, where, and what it said.
    struct ShownToolTip {
        QPointer<QWidget> owner;
        QPoint pos;
        QString markup;
    } m_toolTip;
};
