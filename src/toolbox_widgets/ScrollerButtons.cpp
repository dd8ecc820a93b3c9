/*
 * Buttons are made without a parent; stacking them hands each to the column widget, and the scroll
 * area then owns the column.
 */
#include "toolbox_widgets/ScrollerButtons.h"

#include <QAbstractScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace ziv {

QToolButton* makeScrollerButton(const QString& title, const QString& toolTip)
{
    auto* button = new QToolButton;
    button->setText(title);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setFixedSize(11, 11);
    QFont font = button->font();
    font.setPixelSize(9);
    button->setFont(font);
    return button;
}

void addScrollerButtonColumn(
    QAbstractScrollArea* area, std::initializer_list<QToolButton*> buttons, int spacing, int height)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(spacing);
    for (QToolButton* button : buttons)
        layout->addWidget(button, 0, Qt::AlignHCenter);
    // Not derived from the buttons, so the caller must allow for them: three with spacing 2 need 3
    // * 11 + 2 * 2 + 2 (margins) = 39.
    column->setFixedHeight(height);
    area->addScrollBarWidget(column, Qt::AlignTop);
}

} // namespace ziv
