// SPDX-License-Identifier: MIT
// The yardstick for the panel's start-up: a bare tool window of the panel's size that loads a
// font and draws text as the panel does, and nothing else.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    w.setWindowTitle(QStringLiteral("Reference"));
    w.setFixedSize(397, 63);
    QLabel label(QStringLiteral(" Taxi      Take      ILS      Land    Vacate"), &w);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(8.25);
    f.setBold(true);
    label.setFont(f);
    label.setGeometry(7, -1, 365, 15);
    QPushButton button(QStringLiteral("X"), &w);
    button.setGeometry(7, 14, 15, 15);
    w.show();
    return app.exec();
}
