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

QFont FontToFit(const QFont& font, const QString& text, int room) {
    const int width = TextWidth(font, text);
    if (width + kSlack <= room || width == 0)
        return font;
    QFont narrowed = font;
    const int start = std::clamp(font.stretch() > 0 ? font.stretch() : 100, kMinStretch, 100);
    // Start a little above the proportional answer, then step down until
    // the text fits.
    int stretch = std::clamp(start * std::max(room - kSlack, 0) / width + 3, kMinStretch, start);
    for (; stretch > kMinStretch; --stretch) {
        narrowed.setStretch(stretch);
        if (TextWidth(narrowed, text) + kSlack <= room)
            return narrowed;
    }
    narrowed.setStretch(kMinStretch);
    return narrowed;
}
