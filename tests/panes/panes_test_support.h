// Helpers the window-bar tests of the panes share.
#pragma once

#include "document_window/bars_test_support.h"

#include "panes/WindowBars.h"

#include <initializer_list>

namespace ziv::test {

// Document attributes that show the named bars.
inline Ref<Dictionary> showing(std::initializer_list<const char*> keys)
{
    Ref<Dictionary> attributes = Dictionary::create();
    for (const char* key : keys)
        attributes->setObject(Value(true), QString::fromLatin1(key));
    return attributes;
}

// The bar of the kind shown in the window's place, or null.
template<class Bar> Bar* barOf(DocumentWindow& window, WindowBar which)
{
    return dynamic_cast<Bar*>(WindowBars::barOf(window.barView(which)));
}

} // namespace ziv::test
