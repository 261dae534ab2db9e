#pragma once
// Whether the text of a button, radio button or check box can be read whole: how far its ink reaches from the
// widget's left edge, and how far the widget lets it reach (a push button's bevel, an option's own right edge).

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace quorrin::testing {

struct TextFit {
    int needed = 0;
    int given = 0;
};

inline TextFit FitOf(const QAbstractButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const bool pushButton = qobject_cast<const QPushButton*>(&button) != nullptr;
    const QStyle::SubElement element = pushButton ? QStyle::SE_PushButtonContents
                                       : qobject_cast<const QCheckBox*>(&button) != nullptr
                                           ? QStyle::SE_CheckBoxContents
                                           : QStyle::SE_RadioButtonContents;
    const QRect contents = button.style()->subElementRect(element, &option, &button);
    const int ink = button.fontMetrics().tightBoundingRect(button.text()).right() + 1;
    // A push button centres its text in the bevel.
    const int start = pushButton ? contents.left() + std::max(0, (contents.width() - ink) / 2) : contents.left();
    return {start + ink, pushButton ? contents.right() + 1 : button.width()};
}

}  // namespace quorrin::testing
