// The input line's one-line rule, on the rules' own line-break rule.
#include "input_line.h"

#include <QString>
#include <string_view>

#include "text.h"

namespace selvarn {
namespace {

// Where the first line break of the text lies, or -1 for none.
qsizetype FirstBreak(const QString& text) {
    const std::size_t at = FirstLineBreak(std::u16string_view(
        reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
    return at == std::u16string_view::npos ? -1 : static_cast<qsizetype>(at);
}

}  // namespace

QValidator::State OneLineValidator::validate(QString& input, int& pos) const {
    // The line held no break before the change, so a break lies in the text just put in, which
    // ends at the caret: from the break up to the caret goes.
    // With the caret before the break (a text set whole), all from the break on goes.
    for (qsizetype cut = FirstBreak(input); cut >= 0; cut = FirstBreak(input)) {
        const qsizetype end = pos > cut ? pos : input.size();
        input.remove(cut, end - cut);
        pos = static_cast<int>(cut);
    }
    return Acceptable;
}

}  // namespace selvarn
