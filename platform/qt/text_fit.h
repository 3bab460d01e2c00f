// Making texts fit the rectangles a dialog template gives them. The
// template's sizes are in dialog units of its font, but the face that
// stands in for the template's font off Windows has wider kana, and the
// read-only displays can be handed texts longer than their boxes were
// drawn for. Rather than move or grow a control, a text is drawn narrower:
// the font keeps its height and face and takes a smaller stretch.
#pragma once

#include <QFont>
#include <QString>

#include <vector>

class QWidget;

// The width in pixels that a label, radio button, push button or line
// edit leaves for its text when drawn with font (labels indent by the
// font's own measure); 0 for any other widget.
int TextRoom(const QWidget* widget, const QFont& font);

// The advance width of text in font; for a text of several lines, that of
// its widest line.
int TextWidth(const QFont& font, const QString& text);

// font itself when text fits room; otherwise font at the largest stretch
// (in whole percent, down to a floor of 50) at which it fits, or at the
// floor when nothing larger does.
QFont FontToFit(const QFont& font, const QString& text, int room);

// font at the largest stretch at which the text of every widget (a label,
// radio button or push button) fits its room, each measured in the
// narrowed font itself. A widget whose text fits at no stretch, or which
// has none, has no say.
QFont FontForCaptions(const QFont& font, const std::vector<const QWidget*>& widgets);
