// SPDX-License-Identifier: MIT
#pragma once

#include "AirportWeather.h"
#include "BuiltinProfile.h"
#include "ControlTable.h"
#include "Desktop.h"
#include "MetarSettings.h"
#include "PhraseCatalogue.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct AirportGlance;

/// The panel window: every control, the program's state and its procedures.
class Form1 : public QWidget {
    Q_OBJECT

public:
    /// The three client heights the window takes at run time.
    enum class HeightState { Compact, Message, Extra };

    /// The profile fills in the captions, labels, phrases, airports and the view rule.
    Form1(Desktop& desktop, MetarSettings metar, QString positionFilePath, QString commandLine,
          const Profile& profile = builtinProfile(), QWidget* parent = nullptr);
    ~Form1() override;

    const Profile& profile() const { return m_profile; }

    /// The control of that name (its objectName), or nullptr.
    QWidget* control(std::string_view name) const;
    QPushButton* button(std::string_view name) const;
    QLabel* label(std::string_view name) const;

    HeightState heightState() const { return m_height; }
    void setHeightState(HeightState h);

    /// Top and Left of the outer frame, in twips.
    int twipsTop() const;
    int twipsLeft() const;
    void moveTwips(double top, double left);
    void setTwipsTop(double top);
    void setTwipsLeft(double left);

    // The program's state.
    Weather weather;
    QString savedCaption;
    PixelPoint inputLinePos{20, 939};
    PixelPoint cursorPos;
    PixelPoint savedCursorPos;
    int minuteCount = 0;
    bool tickSeen = false;
    QString commandLine;

    /// Gives the keyboard focus to the out-of-view focus sink Command19.
    void cursorwech();

    /// Tells the user something on the message line Label2 and brings that line into view
    /// (the message height, or the extra height when the extra row is already shown).
    void showMessage(const QString& text);

    /// A phrase press of the control of that name.
    void phrasePress(const PhraseButton& phrase);

    // Weather (Form1_weather.cpp).
    /// Fetches the three reports; `then` runs when the sequence has ended, or at once when a
    /// fetch is already running.
    void getmetar(std::function<void()> then = {});
    void coma();
    void comb();
    void comc();
    void windRule();
    void Timer1_Timer();
    void Timer2_Timer();
    void Command33_Click();
    void Command42_Click();
    void Command43_Click();
    void Command44_Click();
    /// Whether a fetch sequence is running.
    bool metarBusy() const;
    QTimer Timer1;
    QTimer Timer2;

    // The weather at a glance (Form1_glance.cpp).
    /// What time it is, UTC; the weather's age is read against it.
    std::function<std::chrono::sys_seconds()> weatherClock = [] {
        return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    };
    /// The tooltip the control of that name shows now, from the weather of this moment: what a
    /// phrase button would type, what the direction buttons know of each report. Empty for
    /// controls whose tooltip does not depend on the weather.
    QString weatherToolTip(std::string_view name) const;
    /// Marks the captions of the buttons whose phrases read stale weather, and brings a tooltip
    /// in view up to date.
    void showWeatherAge();


    // Delivery and calibration (Form1_delivery.cpp).
    /// Types `phrase` and Enter `repeat` times into the controller client's input line.
    void deliver(const std::string& phrase, int repeat);
    void retmouse();
    void clickpcline();
    void Timer3_Timer();
    void Command32_Click();
    void Command34_Click();
    QTimer Timer3;
    /// Whether a delivery is running; presses that come meanwhile wait their turn.
    bool delivering() const;


    // Placement (Form1_placement.cpp).
    void laden();
    void speichern();
    void Label1_DblClick();
    void Label9_DblClick();
    void Command45_Click();
    /// The command-line step of start-up: exactly "1" moves the window to its preset place.
    void applyCommandLine();

    void Label10_DblClick();
    void Command48_Click();

signals:
    /// The window was closed and its unload has run; the program should end.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    /// Builds the weather tooltips when they are asked for.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void applyProfileTexts();
    bool rowInProfile(std::size_t row) const;
    void connectControls();
    void Form_Load();
    void Form_Unload();
    void centre();
    void showView(bool eastward, bool westward);             // Form1_weather.cpp
    void directionButton(void (Form1::*view)());             // Form1_weather.cpp
    void deliverOnce(const std::string& phrase, int repeat); // Form1_delivery.cpp
    bool focusTakenByInputLine();                            // Form1_delivery.cpp
    void pressHeld(PixelPoint p);                            // Form1_delivery.cpp
    /// Tells the user on the message line when this desktop cannot deliver at all.
    void sayNoDelivery(); // Form1_delivery.cpp
    void initGlance();                                       // Form1_glance.cpp
    AirportGlance glance(std::size_t airport) const;         // Form1_glance.cpp
    std::vector<AirportGlance> glances() const;              // Form1_glance.cpp
    bool showWeatherToolTip(QWidget* w, QPoint globalPos);   // Form1_glance.cpp

    Desktop& m_desktop;
    MetarSettings m_metar;
    Profile m_profile;
    std::vector<PhraseButton> m_phrases; ///< the profile's phrase buttons; never resized
    QString m_positionFilePath;
    HeightState m_height = HeightState::Compact;
    /// The weather tooltip shown last: whose, where, and what it said.
    struct ShownToolTip {
        QPointer<QWidget> owner;
        QPoint pos;
        QString markup;
    } m_toolTip;
    bool m_unloaded = false;

    // Each subsystem's part of the window keeps its own state, defined in its own file.
    struct WeatherState;
    struct WeatherStateDeleter {
        void operator()(WeatherState* s) const;
    };
    void initWeather(); // Form1_weather.cpp
    std::unique_ptr<WeatherState, WeatherStateDeleter> m_weatherState;

    struct DeliveryState;
    struct DeliveryStateDeleter {
        void operator()(DeliveryState* s) const;
    };
    void initDelivery(); // Form1_delivery.cpp
    std::unique_ptr<DeliveryState, DeliveryStateDeleter> m_deliveryState;
};
