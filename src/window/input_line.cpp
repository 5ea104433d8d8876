// The input line's one-line rule.
#include "input_line.h"

#include <QString>

namespace selvarn {

qsizetype FirstLineBreak(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        switch (text[i].unicode()) {
            case u'\n':
            case u'\v':
            case u'\f':
            case u'\r':
            case 0x0085:  // next line
            case 0x2028:  // line separator
            case 0x2029:  // paragraph separator
                return i;
            default:
                break;
        }
    }
    return -1;
}

QValidator::State OneLineValidator::validate(QString& input, int& pos) const {
    // The line held no break before the change, so a break lies in the text just put in, which
    // ends at the caret: from the break up to the caret goes.
    // With the caret before the break (a text set whole), all from the break on goes.
    for (qsizetype cut = FirstLineBreak(input); cut >= 0; cut = FirstLineBreak(input)) {
        const qsizetype end = pos > cut ? pos : input.size();
        input.remove(cut, end - cut);
        pos = static_cast<int>(cut);
    }
    return Acceptable;
}

}  // namespace selvarn
