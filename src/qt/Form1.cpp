// SPDX-License-Identifier: MIT
#include "Form1.h"

#include "ControlTable.h"
#include "QtClock.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>

#include <cmath>

namespace {

/// A label that reports double-clicks, for the header and the invisible corner spots.
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (onDoubleClick)
            onDoubleClick();
        e->accept();
    }
};

/// A label whose caption stays as it is, but whose k-th word is drawn centred where the control
/// table places it (the runway designators on their grid places, the header's titles in their
/// columns), so the words line up with the columns whatever font stands in for the design font.
class PlacedWordsLabel : public ClickLabel {
public:
    PlacedWordsLabel(const QString& text, double (*centreTwips)(int), QWidget* parent)
        : ClickLabel(text, parent), m_centreTwips(centreTwips) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics fm = fontMetrics();
        const QStringList words = text().split(u' ', Qt::SkipEmptyParts);
        for (int k = 0; k < words.size(); ++k) {
            const double centre = m_centreTwips(k) / 15.0;
            const int x = int(std::lround(centre - fm.horizontalAdvance(words[k]) / 2.0));
            painter.drawText(x, fm.ascent(), words[k]);
        }
    }

private:
    double (*m_centreTwips)(int);
};

/// The caption colour of a button whose phrase reads stale weather: a muted red, readable on the
/// button face and not an alarm.
const QColor kStaleCaption(0xa8, 0x32, 0x2a);

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QRect pixels(const TwipsRect& r) {
    const PixelRect p = controlPixels(r);
    return {p.x, p.y, p.width, p.height};
}

/// The design font and its stand-ins, best first. The control table's places were drawn for
/// "MS Sans Serif" 8.25 pt, which Linux lacks; fontconfig would put the wider DejaVu Sans in its
/// place and clip captions. Liberation Sans has Arial's metrics, which fit the places.
const QStringList kFontFamilies{QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                QStringLiteral("MS Sans Serif")};

QFont blueBoldFont() {
    QFont f;
    f.setFamilies(kFontFamilies);
    f.setPointSizeF(8.25);
    f.setBold(true);
    return f;
}

/// A tooltip as plain text in markup that keeps its lines whole: a profile's phrase or a report
/// must not be read as markup, and Qt wraps a long tooltip at a quarter of the screen.
QString toolTipMarkup(const QString& text) {
    return QStringLiteral("<p style='white-space:pre'>") +
           text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</p>");
}

PixelRect rectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

} // namespace

Form1::Form1(QtClock& clock, MetarSource& metar, Desktop& desktop, Profile profile,
             PositionFileSetup positionFile, std::string commandLine, HotkeySource* hotkeys,
             QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form1"));
    setAttribute(Qt::WA_QuitOnClose, false); // closing ends the program through unloaded()
    // The panel is seldom the active window (the client has the keyboard), and a glance at a
    // button must work all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    QFont formFont;
    formFont.setFamilies(kFontFamilies);
    formFont.setPointSizeF(8.25);
    setFont(formFont);
    setFixedSize(twipsToPixels(kClientWidthTwips), twipsToPixels(kDesignClientHeightTwips));
    buildControls();
    m_core = std::make_unique<PanelCore>(
        PanelCore::Collaborators{*this, clock, clock, metar, desktop, hotkeys}, std::move(profile),
        std::move(positionFile), std::move(commandLine));
    connectControls();
    qApp->installEventFilter(this);
    m_core->Form_Load();
}

Form1::~Form1() { qApp->removeEventFilter(this); }

void Form1::buildControls() {
    for (const ControlSpec& c : controlTable()) {
        QWidget* w = nullptr;
        switch (c.kind) {
        case ControlKind::Button: {
            auto* b = new QPushButton(qs(c.caption), this);
            // Return presses the button that holds the focus, as it does in a dialog.
            b->setAutoDefault(true);
            w = b;
            break;
        }
        case ControlKind::Label: {
            double (*centres)(int) = c.style == ControlStyle::Designators ? designatorCentreTwips
                                     : c.style == ControlStyle::ColumnTitles ? columnTitleCentreTwips
                                                                             : nullptr;
            auto* l = centres ? new PlacedWordsLabel(qs(c.caption), centres, this)
                              : new ClickLabel(qs(c.caption), this);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            l->setWordWrap(c.name == "Label2");
            w = l;
            break;
        }
        case ControlKind::CheckBox:
            w = new QCheckBox(this);
            break;
        case ControlKind::TextBox:
            w = new QLineEdit(this);
            break;
        case ControlKind::Line: {
            auto* f = new QFrame(this);
            f->setAutoFillBackground(true);
            QPalette pal = f->palette();
            pal.setColor(QPalette::Window, QColor::fromRgb(c.lineColour));
            f->setPalette(pal);
            w = f;
            break;
        }
        }
        w->setObjectName(qs(c.name));
        w->setGeometry(pixels(c.rect));
        if (!c.tooltip.empty())
            w->setToolTip(qs(c.tooltip));
        if (c.style == ControlStyle::BlueBold || c.style == ControlStyle::ColumnTitles) {
            w->setFont(blueBoldFont());
            QPalette pal = w->palette();
            pal.setColor(QPalette::WindowText, Qt::blue);
            w->setPalette(pal);
        }
    }
    // Labels and lines are drawn beneath the buttons, which stay clickable over them.
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !qobject_cast<QAbstractButton*>(w))
            w->lower();
    // The invisible corner spots lie over the ends of the header: they take their double-clicks
    // over the whole of their own places, still beneath every button.
    QWidget* lowestButton = nullptr;
    for (QObject* o : children())
        if (auto* b = qobject_cast<QAbstractButton*>(o); b && !lowestButton)
            lowestButton = b;
    for (const char* spot : {"Label10", "Label9"})
        label(spot)->stackUnder(lowestButton);
}

void Form1::connectControls() {
    for (const ControlSpec& c : controlTable()) {
        if (c.kind == ControlKind::Button) {
            const std::string_view name = c.name;
            connect(button(name), &QPushButton::clicked, this, [this, name] { m_core->click(name); });
        } else if (c.kind == ControlKind::Label) {
            const std::string_view name = c.name;
            static_cast<ClickLabel*>(label(name))->onDoubleClick = [this, name] {
                m_core->doubleClick(name);
            };
        }
    }
}

QWidget* Form1::control(std::string_view name) const {
    return findChild<QWidget*>(qs(name), Qt::FindDirectChildrenOnly);
}
QPushButton* Form1::button(std::string_view name) const {
    return findChild<QPushButton*>(qs(name), Qt::FindDirectChildrenOnly);
}
QLabel* Form1::label(std::string_view name) const {
    return findChild<QLabel*>(qs(name), Qt::FindDirectChildrenOnly);
}

void Form1::closeEvent(QCloseEvent* event) {
    m_core->Form_Unload();
    event->accept();
    emit unloaded();
}

bool Form1::inPanel(QObject* o) const {
    auto* w = qobject_cast<QWidget*>(o);
    return w && (w == this || isAncestorOf(w));
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip:
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->parentWidget() == this &&
                                                      showWeatherToolTip(w, static_cast<QHelpEvent*>(event)->globalPos()))
            return true;
        return false;
    // While the panel delivers, a key that reaches it must press nothing: should the focus
    // come back to the panel mid-phrase, a typed space or Enter would press a button.
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
        return m_core->keysSwallowed() && inPanel(watched);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (inPanel(watched))
            m_core->panelPressed();
        return false;
    default:
        return false;
    }
}

bool Form1::showWeatherToolTip(QWidget* w, QPoint globalPos) {
    const std::string text = m_core->toolTip(w->objectName().toStdString());
    if (text.empty())
        return false;
    m_toolTip = {w, globalPos, toolTipMarkup(qs(text))};
    QToolTip::showText(globalPos, m_toolTip.markup, w);
    return true;
}

void Form1::setCaption(const std::string& text) { setWindowTitle(qs(text)); }
std::string Form1::caption() const { return windowTitle().toStdString(); }

void Form1::setVisible(std::string_view name, bool visible) {
    if (QWidget* w = control(name))
        w->setVisible(visible);
}

void Form1::setText(std::string_view name, const std::string& text) {
    QWidget* w = control(name);
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(qs(text));
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(qs(text));
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(qs(text));
}

void Form1::setStale(std::string_view name, bool stale) {
    QPushButton* b = button(name);
    if (!b)
        return;
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, stale ? kStaleCaption : palette().color(QPalette::ButtonText));
    b->setPalette(pal);
}

void Form1::setFocus(std::string_view name) {
    if (QWidget* w = control(name))
        w->setFocus();
}

bool Form1::isChecked(std::string_view name) const {
    auto* b = qobject_cast<QAbstractButton*>(control(name));
    return b && b->isChecked();
}

void Form1::click(std::string_view name) {
    // Which control a click may go to is the core's to say.
    if (auto* b = qobject_cast<QAbstractButton*>(control(name)))
        b->click();
}

void Form1::setClientHeight(int twips) {
    setFixedSize(twipsToPixels(kClientWidthTwips), twipsToPixels(twips));
}

void Form1::moveFrameTo(int left, int top) { move(left, top); }

WindowPlace Form1::place() const {
    WindowPlace p;
    p.frame = rectOf(frameGeometry());
    p.client = rectOf(geometry());
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen)
        p.screen = rectOf(screen->geometry());
    for (const QScreen* s : QGuiApplication::screens())
        p.screens.push_back(rectOf(s->geometry()));
    // A Wayland compositor places the window itself and tells the program nothing of where.
    p.known = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return p;
}

std::uintptr_t Form1::nativeWindow() const { return std::uintptr_t(internalWinId()); }

void Form1::refreshToolTip() {
    // Only our own tooltip is replaced, never one Qt shows for another control.
    if (m_toolTip.owner && QToolTip::isVisible() && QToolTip::text() == m_toolTip.markup)
        showWeatherToolTip(m_toolTip.owner, m_toolTip.pos);
}

void Form1::repaint() { QWidget::repaint(); }
