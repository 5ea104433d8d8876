// The input line's one-line rule: no line break ever reaches an entry.
#pragma once

#include <QValidator>

namespace selvarn {

// Keeps the input line one line. Of text pasted, dropped or otherwise put into the line, only the
// part before its first line break (the rules' FirstLineBreak) is taken: the rest of that text
// goes, the text around it stays.
class OneLineValidator final : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

}  // namespace selvarn
