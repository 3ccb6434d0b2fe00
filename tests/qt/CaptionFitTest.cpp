// SPDX-License-Identifier: MIT
// Every caption of the control table fits its control in the font the panel really gets: the
// places were drawn for a font of Arial's metrics, and a wider stand-in clips the captions.
// Runs on the offscreen platform, whose fonts come from fontconfig like a desktop's.
#include "ControlTable.h"
#include "QtForm.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const QString kFamily = QStringLiteral("Liberation Sans");

/// A stretch of pixels, from `left` up to but not including `right`.
struct Span {
    int left, right;
};

/// Where a widget draws ink of its own (its caption, not its background): the columns and rows
/// of its pixels that are not left transparent.
struct Ink {
    std::vector<bool> columns, rows;
};

Ink inkOf(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    Ink ink{std::vector<bool>(std::size_t(image.width())),
            std::vector<bool>(std::size_t(image.height()))};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                ink.columns[std::size_t(x)] = ink.rows[std::size_t(y)] = true;
    return ink;
}

class CaptionFit : public ::testing::Test, protected QtForm<> {
protected:

    /// The column lines, each as the pixels it covers across the window.
    std::vector<Span> columnLines() const {
        std::vector<Span> lines;
        for (const ControlSpec& c : controlTable())
            if (c.kind == ControlKind::Line && c.rect.height > c.rect.width) {
                const QRect r = form->control(c.name)->geometry();
                lines.push_back({r.left(), r.right() + 1});
            }
        return lines;
    }
};

std::string str(const QString& s) { return s.toStdString(); }

TEST_F(CaptionFit, ThePanelGetsLiberationSans) {
    ASSERT_TRUE(QFontDatabase::families().contains(kFamily))
        << "no \"Liberation Sans\" among the fonts of the " << str(QGuiApplication::platformName())
        << " platform: install fonts-liberation2, and let the platform find fonts through "
           "fontconfig";
    std::string others;
    for (const ControlSpec& c : controlTable()) {
        QWidget* w = form->control(c.name);
        ASSERT_NE(w, nullptr) << c.name;
        const QFontInfo info(w->font());
        const bool bold = c.style == ControlStyle::BlueBold || c.style == ControlStyle::ColumnTitles;
        if (info.family() != kFamily || info.pointSizeF() != 8.25 || info.bold() != bold)
            others += std::string(c.name) + ": " + str(info.family()) + " " +
                      std::to_string(info.pointSizeF()) + (info.bold() ? " bold; " : "; ");
    }
    EXPECT_EQ(others, "") << "controls drawn in another font than Liberation Sans 8.25 pt "
                             "(bold for the blue texts), for which their places were drawn";
}

// A push button draws its caption centred inside its frame; what crosses the frame is cut off.
TEST_F(CaptionFit, EveryButtonCaptionFitsInsideItsFrame) {
    int checked = 0;
    for (const ControlSpec& c : controlTable()) {
        if (c.kind != ControlKind::Button)
            continue;
        auto* b = qobject_cast<QPushButton*>(form->control(c.name));
        ASSERT_NE(b, nullptr) << c.name;
        if (b->text().isEmpty())
            continue;
        SCOPED_TRACE(std::string(c.name) + " \"" + str(b->text()) + "\"");
        const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        const QFontMetrics fm(b->font());
        EXPECT_LE(fm.horizontalAdvance(b->text()), b->width() - 2 * frame)
            << "the caption is wider than the " << b->width() << " px button";
        EXPECT_LE(fm.height(), b->height() - 2 * frame)
            << "the caption is taller than the " << b->height() << " px button";
        ++checked;
    }
    EXPECT_GE(checked, 30); // the grid at least; the rest carry the profile's captions
}

// A label's caption, as it is drawn, stays inside the label and on the window, and clear of
// every column line with a pixel between: a word that touches a line, or ends where the label
// ends, reads as cut. The header holds one title in each column.
TEST_F(CaptionFit, EveryLabelCaptionStaysBetweenItsColumnLines) {
    const std::vector<Span> lines = columnLines();
    ASSERT_EQ(lines.size(), 6u);
    int checked = 0;
    for (const ControlSpec& c : controlTable()) {
        if (c.kind != ControlKind::Label)
            continue;
        auto* l = qobject_cast<QLabel*>(form->control(c.name));
        ASSERT_NE(l, nullptr) << c.name;
        if (l->text().trimmed().isEmpty())
            continue;
        SCOPED_TRACE(std::string(c.name) + " \"" + str(l->text()) + "\"");
        const QFontMetrics fm(l->font());
        if (l->wordWrap()) {
            // The message line wraps what it says over its lines.
            const QRect need = fm.boundingRect(QRect(0, 0, l->contentsRect().width(), 10000),
                                               Qt::TextWordWrap, l->text());
            EXPECT_LE(need.height(), l->contentsRect().height());
            continue;
        }
        EXPECT_LE(fm.height(), l->height()) << "the caption is taller than its label";
        const Ink ink = inkOf(*l);
        std::vector<int> inked; // in the window's pixels
        for (int x = 0; x < l->width(); ++x)
            if (ink.columns[std::size_t(x)])
                inked.push_back(l->x() + x);
        ASSERT_FALSE(inked.empty()) << "nothing of the caption is drawn";
        EXPECT_GT(inked.front(), std::max(l->x(), 0)) << "the caption begins where the label does";
        EXPECT_LT(inked.back(), std::min(l->x() + l->width(), form->width()) - 1)
            << "the caption runs to the end of its label, at " << l->x() + l->width();
        for (int y = 0; y < l->height(); ++y)
            if (ink.rows[std::size_t(y)]) {
                EXPECT_GE(l->y() + y, 0) << "the caption is cut at the window's top";
                break;
            }
        for (const Span& line : lines) {
            const auto on = std::find_if(inked.begin(), inked.end(), [&](int x) {
                return x >= line.left - 1 && x <= line.right;
            });
            EXPECT_TRUE(on == inked.end())
                << "ink at " << *on << " meets the column line at " << line.left << ".."
                << line.right - 1;
        }
        if (c.style == ControlStyle::ColumnTitles) {
            int columnsWithTitle = 0;
            for (std::size_t k = 0; k <= lines.size(); ++k) {
                const int from = k == 0 ? 0 : lines[k - 1].right;
                const int to = k < lines.size() ? lines[k].left : form->width();
                columnsWithTitle += std::any_of(inked.begin(), inked.end(),
                                                [&](int x) { return x >= from && x < to; });
            }
            EXPECT_EQ(columnsWithTitle, int(lines.size()) + 1);
        }
        ++checked;
    }
    EXPECT_EQ(checked, 7); // the header and the six runway labels of the profile
}

TEST_F(CaptionFit, TheCheckBoxFitsItsPlace) {
    auto* box = qobject_cast<QCheckBox*>(form->control("Check1"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().isEmpty());
    const QStyle* s = box->style();
    EXPECT_LE(s->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box), box->width());
    EXPECT_LE(s->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, box), box->height());
}

} // namespace
