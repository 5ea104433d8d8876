// The players' names as the window draws them.
#include "drawn_names.h"

#include <string_view>

namespace selvarn {
namespace {

// Reads the same UTF-16 units without copying, so the view lasts only as long as the characters
// behind the given text.
std::u16string_view View(QStringView text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

std::vector<NameSpan> DrawnNames::spans(QStringView line) const {
    if (isolation_ == nullptr) {
        return {};
    }
    return isolation_->spans(View(line));
}

QString DrawnNames::drawn(QStringView line) const {
    const std::vector<NameSpan> found = spans(line);
    // With no such name the line goes back as it came, and no UTF-16 string is built.
    if (found.empty()) {
        return line.toString();
    }
    const std::u16string text = IsolatedForDrawing(View(line), found);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace selvarn
