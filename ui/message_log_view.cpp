// The message log of a page over its QPlainTextEdit.
#include "ui/message_log_view.h"

#include "ui/shown_text.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>

namespace kalvisto {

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
        box_.document()->setPlainText(shownText(pending_));
    } else if (!pending_.empty()) {
        // The box's text already ends with a line break, so the new lines start on the empty last line.
        QTextCursor end(box_.document());
        end.movePosition(QTextCursor::End);
        end.insertText(shownText(pending_));
    }
    pending_.clear();
    emptied_ = false;
}

} // namespace kalvisto
