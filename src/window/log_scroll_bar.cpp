// The log's scroll bar: the groove kept as a picture, the rest drawn over it.
#include "log_scroll_bar.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace selvarn {
namespace {

// The part drawn under all the others. The page areas above and below the slider follow it, so
// they are drawn afresh with the slider and the arrows.
const QStyle::SubControls GrooveParts = QStyle::SC_ScrollBarGroove;

}  // namespace

LogScrollBar::LogScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

void LogScrollBar::paintEvent(QPaintEvent* event) {
    if (underMouse() || isSliderDown() || QApplication::mouseButtons() != Qt::NoButton) {
        QScrollBar::paintEvent(event);
        return;
    }
    // What QScrollBar itself draws with no part hovered or pressed.
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.activeSubControls = QStyle::SC_None;

    const qreal ratio = devicePixelRatioF();
    GrooveLook look;
    look.style = style();
    look.size = size();
    look.state = static_cast<int>(option.state);
    look.atMinimum = option.sliderValue == option.minimum;
    look.atMaximum = option.sliderValue == option.maximum;
    look.palette = static_cast<qint64>(palette().cacheKey());
    look.pixelRatio = ratio;
    if (groove_.isNull() || !(look == grooveLook_)) {
        groove_ = QPixmap(size() * ratio);
        groove_.setDevicePixelRatio(ratio);
        groove_.fill(Qt::transparent);
        QPainter painter(&groove_);
        option.subControls = GrooveParts;
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
        grooveLook_ = look;
        ++groovesDrawn_;
    } else {
        ++groovesKept_;
    }

    QPainter painter(this);
    painter.drawPixmap(0, 0, groove_);
    option.subControls = QStyle::SubControls(QStyle::SC_All) & ~GrooveParts;
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
}

}  // namespace selvarn
