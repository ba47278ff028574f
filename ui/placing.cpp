// The kinds of control of the window's layout, each made at its place.
#include "ui/placing.h"

#include "ui/texts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextOption>

#include <algorithm>

namespace kalvisto {

QWidget* addPage(QTabWidget* container, const char* name, std::string_view caption)
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    container->addTab(page, shownText(caption));
    return page;
}

QPlainTextEdit* placeTextBox(QWidget* parent, const layout::Place& at, VerticalScrollBar scrollBar)
{
    auto* box = place<QPlainTextEdit>(parent, at);
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setUndoRedoEnabled(false);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Word boundaries only: a long word runs out of the box rather than being cut.
    box->setWordWrapMode(QTextOption::WordWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(
        scrollBar == VerticalScrollBar::Shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Read-only, the box has no use for a tab character: Tab goes on to the next control.
    box->setTabChangesFocus(true);
    return box;
}

QLabel* placeTextLabel(QWidget* parent, const layout::Place& at, std::string_view text)
{
    auto* label = place<QLabel>(parent, at);
    label->setTextFormat(Qt::PlainText);
    label->setText(shownText(text));
    label->adjustSize();
    return label;
}

QLabel* placeStaticText(QWidget* parent, const layout::Place& at, const QString& text)
{
    auto* label = place<QLabel>(parent, at);
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The stored height holds the lines of the face the layout was drawn for; a face with taller lines (Noto
    // Sans Mono's are a sixth taller) would lose the last one, so the box grows downwards to hold them all,
    // into the gap the layout leaves below it.
    label->resize(at.width, std::max(at.height, label->heightForWidth(at.width)));
    return label;
}

QLineEdit* placeLabeledField(QWidget* parent, const layout::Place& field, const layout::Place& labelAt,
    std::string_view label, QLabel*& labelControl)
{
    labelControl = placeTextLabel(parent, labelAt, label);
    auto* edit = place<QLineEdit>(parent, field);
    // Sized to its text, the label keeps its left edge and stays just above its field.
    labelControl->move(labelControl->x(), edit->y() - layout::kLabelToFieldGap - labelControl->height());
    labelControl->setBuddy(edit);
    return edit;
}

QComboBox* placeDigitCountList(QWidget* parent, const layout::Place& at)
{
    auto* list = place<QComboBox>(parent, at);
    list->setEditable(false);
    for (const auto item : texts::kDigitCounts)
        list->addItem(shownText(item));
    list->setCurrentIndex(texts::kDigitCountAtStart);
    return list;
}

QPushButton* placeButton(QWidget* parent, const layout::Place& at, std::string_view caption)
{
    auto* button = place<QPushButton>(parent, at);
    button->setText(shownText(caption));
    return button;
}

} // namespace kalvisto
