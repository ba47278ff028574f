// A page's message log over its read-only text box. Lines are gathered and handed to the box in large
// steps: a box fed one line at a time needs minutes for the hundreds of thousands of lines a long failed
// batch writes. Steps of a bounded size rather than one for the whole batch keep the gathered text small,
// in memory already touched, instead of a copy of the whole log made for one hand-over.
#pragma once

#include "engine/batch_rename.h"

#include <cstddef>
#include <string>
#include <string_view>

class QPlainTextEdit;

namespace kalvisto {

class MessageLogView final : public MessageLog {
public:
    explicit MessageLogView(QPlainTextEdit& box);

    // What the box will show after the next flush: emptied, and each line followed by a line break.
    void empty() override;
    void appendLine(std::string_view line) override;

    // Hands what was gathered to the box. Cheap when nothing was. Also done by appendLine once this much
    // is gathered.
    void flush();
    static constexpr std::size_t kStepBytes = std::size_t { 1 } << 20;

    // Flushes when the handler's scope ends, however it ends.
    class FlushOnExit {
    public:
        explicit FlushOnExit(MessageLogView& log)
            : log_(log)
        {
        }
        FlushOnExit(const FlushOnExit&) = delete;
        FlushOnExit& operator=(const FlushOnExit&) = delete;
        ~FlushOnExit() { log_.flush(); }

    private:
        MessageLogView& log_;
    };

private:
    QPlainTextEdit& box_;
    // The gathered lines, each followed by "\n", as bytes.
    std::string pending_;
    // The box's text is to be replaced, not extended.
    bool emptied_ = false;
};

} // namespace kalvisto
