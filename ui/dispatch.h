// The one way every handler of the window is reached: a guard that catches what escapes a handler, so that
// no exception ever unwinds through Qt's frames, and shows it in the error dialog. OK goes on with the
// window as the handler left it; any other answer ends the program at once.
#pragma once

#include <exception>
#include <functional>
#include <string_view>
#include <utility>

class QString;
class QWidget;

namespace kalvisto {

enum class ErrorAnswer { Ok, Cancel };

// Answers the error dialog instead of showing it, given its caption and its text; an empty function shows
// the real dialog. Tests answer through it so that no modal dialog waits for a person.
using ErrorDialogAnswer = std::function<ErrorAnswer(const QString& caption, const QString& text)>;
void setErrorDialogAnswer(ErrorDialogAnswer answer);

// What is shown for an exception that is not a std::exception.
inline constexpr std::string_view kUnknownException = "Unknown exception";

// The executable's file name without folder and extension.
[[nodiscard]] QString errorDialogCaption();
// The message with a full stop added unless it ends with one, an empty line and the two lines that say
// what the buttons do.
[[nodiscard]] QString errorDialogText(std::string_view message);

// Shows the error dialog for an exception that escaped a handler, modal to window, and ends the program
// with exit code 0 unless the answer is OK. A second exception while the dialog is shown ends the program
// at once, without a dialog.
void reportEscapedException(QWidget* window, std::string_view message);

// Runs handler; whatever it throws stops here and goes to the error dialog. Nothing propagates: an
// exception from the dialog itself terminates, which is still better than unwinding through Qt.
template <typename Handler> void guard(QWidget* window, Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        reportEscapedException(window, error.what());
    } catch (...) {
        reportEscapedException(window, kUnknownException);
    }
}

} // namespace kalvisto
