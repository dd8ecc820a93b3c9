/*
 * Passes the parent on to TextRulerView and adds no behaviour.
 */
#include "document_window/RulerView.h"

namespace ziv {

RulerView::RulerView(QWidget* parent)
    : TextRulerView(parent)
{
}

} // namespace ziv
