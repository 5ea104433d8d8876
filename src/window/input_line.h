// The input line's one-line rule: no line break ever reaches an entry.
#pragma once

#include <QStringView>
#include <QValidator>

namespace selvarn {

// Where the first line break of a text lies (CR, LF, VT, FF, NEL, the line and the paragraph
// separator), or -1 for none.
qsizetype FirstLineBreak(QStringView text);

// Keeps the input line one line. Of text pasted, dropped or otherwise put into the line, only the
// part before its first line break is taken: the rest of that text goes, the text around it stays.
class OneLineValidator final : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

}  // namespace selvarn
