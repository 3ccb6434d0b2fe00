// SPDX-License-Identifier: MIT
#include "Form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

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

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QRect pixels(const TwipsRect& r) {
    return {twipsToPixels(r.left), twipsToPixels(r.top), std::max(1, twipsToPixels(r.width)),
            std::max(1, twipsToPixels(r.height))};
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

int clientHeightTwips(Form1::HeightState h) {
    switch (h) {
    case Form1::HeightState::Compact:
        return kCompactHeightTwips;
    case Form1::HeightState::Message:
        return kMessageHeightTwips;
    case Form1::HeightState::Extra:
        return kExtraHeightTwips;
    }
    return kCompactHeightTwips;
}

} // namespace

Form1::Form1(Desktop& desktop, MetarSettings metar, QString positionFilePath,
             QString commandLineText, const Profile& profile, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_desktop(desktop), m_metar(std::move(metar)), m_profile(profile),
      m_phrases(phraseButtons(m_profile)), m_positionFilePath(std::move(positionFilePath)) {
    commandLine = std::move(commandLineText);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(qs(m_profile.caption));
    setAttribute(Qt::WA_QuitOnClose, false); // closing ends the program through unloaded()
    QFont formFont;
    formFont.setFamilies(kFontFamilies);
    formFont.setPointSizeF(8.25);
    setFont(formFont);
    setFixedSize(twipsToPixels(kClientWidthTwips), twipsToPixels(kDesignClientHeightTwips));

    buildControls();
    initWeather();
    initDelivery();
    initGlance();
    connectControls();
    Form_Load();
    sayNoDelivery();
}

Form1::~Form1() = default;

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
    applyProfileTexts();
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

void Form1::applyProfileTexts() {
    for (const PhraseButton& p : m_phrases)
        if (!p.caption.empty())
            button(p.name)->setText(qs(p.caption));
    for (std::size_t r = 0; r < m_profile.airports.size() && r < kEastLabels.size(); ++r) {
        label(kEastLabels[r])->setText(qs(m_profile.airports[r].east.label));
        label(kWestLabels[r])->setText(qs(m_profile.airports[r].west.label));
    }
}

bool Form1::rowInProfile(std::size_t row) const { return row < m_profile.airports.size(); }

void Form1::connectControls() {
    auto onClick = [this](std::string_view name, void (Form1::*handler)()) {
        connect(button(name), &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    for (const PhraseButton& p : m_phrases) {
        const PhraseButton* row = &p;
        connect(button(p.name), &QPushButton::clicked, this, [this, row] { phrasePress(*row); });
    }
    onClick("Command32", &Form1::Command32_Click);
    onClick("Command33", &Form1::Command33_Click);
    onClick("Command34", &Form1::Command34_Click);
    onClick("Command42", &Form1::Command42_Click);
    onClick("Command43", &Form1::Command43_Click);
    onClick("Command44", &Form1::Command44_Click);
    onClick("Command45", &Form1::Command45_Click);
    onClick("Command48", &Form1::Command48_Click);

    auto onDoubleClick = [this](std::string_view name, void (Form1::*handler)()) {
        static_cast<ClickLabel*>(label(name))->onDoubleClick = [this, handler] {
            (this->*handler)();
        };
    };
    onDoubleClick("Label10", &Form1::Label10_DblClick);
    onDoubleClick("Label1", &Form1::Label1_DblClick);
    onDoubleClick("Label9", &Form1::Label9_DblClick);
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

void Form1::Form_Load() {
    savedCaption = windowTitle();
    setWindowTitle(qs(m_profile.startupCaption));
    centre();
    setHeightState(HeightState::Compact);
    // Staying on top is the window's Qt::WindowStaysOnTopHint, set from creation on.
    minuteCount = 0;
    inputLinePos = {20, 939};
    for (const auto& labels : {kEastLabels, kWestLabels})
        for (std::string_view name : labels)
            label(name)->hide();
    // The grid rows a profile does not give stay hidden for good.
    for (const GridColumn& c : gridColumns())
        for (std::size_t r = m_profile.airports.size(); r < kMaxAirportRows; ++r)
            for (std::string_view name : {c.east[r], c.west[r]})
                button(name)->hide();
    laden();
    applyCommandLine();
    button("Command1")->setFocus();
}

void Form1::centre() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Single-precision arithmetic in pixels, then back to twips, as the panel always did;
    // the design size is the client area plus whatever frame the window manager has drawn.
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    const float sw = float(screen->geometry().width());
    const float sh = float(screen->geometry().height());
    const float fw = float(kClientWidthTwips) / 15.0f + float(frameExtra.width());
    const float fh = float(kDesignClientHeightTwips) / 15.0f + float(frameExtra.height());
    const float left = 15.0f * ((sw - fw) / 2.0f);
    const float top = 15.0f * ((sh - fh) / 2.0f);
    moveTwips(top, left);
}

void Form1::setHeightState(HeightState h) {
    m_height = h;
    setFixedSize(twipsToPixels(kClientWidthTwips), twipsToPixels(clientHeightTwips(h)));
}

int Form1::twipsTop() const { return pos().y() * 15; }
int Form1::twipsLeft() const { return pos().x() * 15; }

void Form1::moveTwips(double top, double left) {
    move(int(std::lround(left / 15.0)), int(std::lround(top / 15.0)));
}
void Form1::setTwipsTop(double top) { moveTwips(top, twipsLeft()); }
void Form1::setTwipsLeft(double left) { moveTwips(twipsTop(), left); }

void Form1::cursorwech() { button("Command19")->setFocus(); }

void Form1::showMessage(const QString& text) {
    label("Label2")->setText(text);
    if (m_height == HeightState::Compact)
        setHeightState(HeightState::Message);
}

void Form1::phrasePress(const PhraseButton& phrase) {
    const bool displayOnly = findChild<QCheckBox*>(QStringLiteral("Check1"))->isChecked();
    if (!displayOnly) {
        deliver(composePhrase(phrase, weather), phrase.repeat);
        return;
    }
    if (!phrase.extraRow)
        setWindowTitle(QString::fromStdString(composePhrase(phrase, weather)));
    if (phrase.name != "Command1")
        cursorwech();
}

void Form1::Label10_DblClick() { setHeightState(HeightState::Extra); }
void Form1::Command48_Click() { setHeightState(HeightState::Compact); }

void Form1::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
    emit unloaded();
}

void Form1::Form_Unload() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    repaint();
    speichern();
}
