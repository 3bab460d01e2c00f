// Text room and narrowed fonts. The room of each kind of widget is asked of
// the style, the same question the widget asks before it draws, and the
// line edit's own fixed margins are taken off as it takes them. A stretch
// is tried from the largest down, because advance widths are rounded and
// hinted per glyph and do not shrink exactly in proportion.
#include "platform/qt/text_fit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

// A line edit keeps this many pixels clear on either side of its text,
// and needs one more than the text's advance for the caret.
constexpr int kLineEditMargin = 2;
constexpr int kCaretWidth = 1;
// Kept free beyond the measured advance: glyphs may overhang it by a pixel
// when drawn at a fractional device scale.
constexpr int kSlack = 2;
constexpr int kMinStretch = 50;

} // namespace

int TextRoom(const QWidget* widget, const QFont& font) {
    if (!widget)
        return 0;
    QStyle* style = widget->style();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // A framed label without an indent of its own indents its text by
        // half an "x".
        int indent = label->indent();
        if (indent < 0)
            indent = label->frameWidth() > 0
                         ? QFontMetrics(font).horizontalAdvance(QLatin1Char('x')) / 2
                         : 0;
        return label->contentsRect().width() - 2 * label->margin() - indent;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        option.fontMetrics = QFontMetrics(font);
        option.text = button->text();
        const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
        const QRect contents = style->subElementRect(radio ? QStyle::SE_RadioButtonContents
                                                           : QStyle::SE_PushButtonContents,
                                                     &option, button);
        return contents.width();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth =
            edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        if (edit->isReadOnly())
            option.state |= QStyle::State_ReadOnly;
        const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                                   .marginsRemoved(edit->textMargins());
        return contents.width() - 2 * kLineEditMargin - kCaretWidth;
    }
    return 0;
}

int TextWidth(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

namespace {

// font at the largest stretch from `from` down at which fits holds, or at
// the floor when none above it does. A stretch equal to the font's own
// leaves the font as it is.
template <class Fits> QFont LargestStretch(const QFont& font, int from, Fits fits) {
    const int own = font.stretch() > 0 ? font.stretch() : 100;
    for (int stretch = from; stretch > kMinStretch; --stretch) {
        QFont candidate = font;
        if (stretch != own)
            candidate.setStretch(stretch);
        if (fits(candidate))
            return candidate;
    }
    QFont floor = font;
    floor.setStretch(kMinStretch);
    return floor;
}

bool WidgetTextFits(const QWidget* widget, const QFont& font) {
    return TextWidth(font, widget->property("text").toString()) + kSlack <= TextRoom(widget, font);
}

} // namespace

QFont FontToFit(const QFont& font, const QString& text, int room) {
    const int width = TextWidth(font, text);
    if (width + kSlack <= room || width == 0)
        return font;
    const int start = std::clamp(font.stretch() > 0 ? font.stretch() : 100, kMinStretch, 100);
    // Start a little above the proportional answer, then step down until
    // the text fits.
    const int from = std::clamp(start * std::max(room - kSlack, 0) / width + 3, kMinStretch, start);
    return LargestStretch(font, from, [&](const QFont& narrowed) {
        return TextWidth(narrowed, text) + kSlack <= room;
    });
}

QFont FontForCaptions(const QFont& font, const std::vector<const QWidget*>& widgets) {
    QFont floor = font;
    floor.setStretch(kMinStretch);
    std::vector<const QWidget*> captions;
    for (const QWidget* w : widgets)
        if (!w->property("text").toString().isEmpty() && WidgetTextFits(w, floor))
            captions.push_back(w);
    return LargestStretch(font, 100, [&](const QFont& candidate) {
        return std::all_of(captions.begin(), captions.end(),
                           [&](const QWidget* w) { return WidgetTextFits(w, candidate); });
    });
}
