// The message log of a page over its QPlainTextEdit.
#include "ui/message_log_view.h"

#include "ui/name_list_box.h"

#include <QByteArrayView>
#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>

namespace kalvisto {

namespace {

// Failure blocks carry paths, and a file name need not be UTF-8: such a line is shown the way the lists
// show the name, while every valid line keeps its accents.
QString displayedText(const std::string& lines)
{
    const QByteArrayView bytes(lines.data(), static_cast<qsizetype>(lines.size()));
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size());
    std::size_t start = 0;
    while (start < lines.size()) {
        const std::size_t end = lines.find('\n', start);
        text.append(NameListBox::displayName(lines.substr(start, end - start)));
        text.append(QLatin1Char('\n'));
        start = end + 1;
    }
    return text;
}

} // namespace

MessageLogView::MessageLogView(QPlainTextEdit& box)
    : box_(box)
{
}

void MessageLogView::empty()
{
    pending_.clear();
    emptied_ = true;
}

void MessageLogView::appendLine(std::string_view line)
{
    pending_.append(line);
    pending_.push_back('\n');
    if (pending_.size() >= kStepBytes)
        flush();
}

void MessageLogView::flush()
{
    if (emptied_) {
        // Straight into the document: the box's own setPlainText would then also walk the whole new text a
        // second time to give it the box's character format, which a plain read-only log does not need, and
        // which costs a tenth of the time with hundreds of thousands of lines.
        box_.document()->setPlainText(displayedText(pending_));
    } else if (!pending_.empty()) {
        // The box's text already ends with a line break, so the new lines start on the empty last line.
        QTextCursor end(box_.document());
        end.movePosition(QTextCursor::End);
        end.insertText(displayedText(pending_));
    }
    pending_.clear();
    emptied_ = false;
}

} // namespace kalvisto
