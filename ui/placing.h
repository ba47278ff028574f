// Making the window's controls: each one created, named after its row of the layout and put at its place
// inside its parent's client area, with the few kinds of control the layout uses set up as it wants them.
#pragma once

#include "ui/layout.h"
#include "ui/shown_text.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <string_view>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace kalvisto {

// Creates a control, names it and puts it at its place inside the parent's client area.
template <typename Control> Control* place(QWidget* parent, const layout::Place& at)
{
    auto* control = new Control(parent);
    control->setObjectName(QLatin1String(at.name));
    control->setGeometry(
        QRect(parent->contentsRect().topLeft() + QPoint(at.left, at.top), QSize(at.width, at.height)));
    return control;
}

// A page of a tabbed container, named, under its caption.
QWidget* addPage(QTabWidget* container, const char* name, std::string_view caption);

enum class VerticalScrollBar { None, Shown };

// A multi-line text box that the user can scroll, select in and copy from, but not edit.
QPlainTextEdit* placeTextBox(QWidget* parent, const layout::Place& at, VerticalScrollBar scrollBar);

// One line of text that takes the size of its text at the window's font, from its stored top-left corner:
// the stored width and height were measured for another face and would cut the text off.
QLabel* placeTextLabel(QWidget* parent, const layout::Place& at, std::string_view text);

// Left-aligned text that wraps at word boundaries inside its box, made taller where the face's lines need it.
QLabel* placeStaticText(QWidget* parent, const layout::Place& at, const QString& text);

// A text field and its caption label, which keeps its left edge and stays kLabelToFieldGap pixels above it.
QLineEdit* placeLabeledField(QWidget* parent, const layout::Place& field, const layout::Place& labelAt,
    std::string_view label, QLabel*& labelControl);

// A list of the digit counts, showing the one picked at start.
QComboBox* placeDigitCountList(QWidget* parent, const layout::Place& at);

QPushButton* placeButton(QWidget* parent, const layout::Place& at, std::string_view caption);

// The lines of a long text as one text, one line break between lines.
template <typename Lines> QString joinedLines(const Lines& lines)
{
    QStringList joined;
    for (const auto& line : lines)
        joined.append(shownText(line));
    return joined.join(QLatin1Char('\n'));
}

} // namespace kalvisto
