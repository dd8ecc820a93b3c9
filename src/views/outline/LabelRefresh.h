#pragma once

namespace ziv::label_refresh {

// Whether changed rows are labelled again by the program's route (a label is read again only
// where its labelling set it, a row without children is labelled without a walk) or by the
// plain one the tests compare it with.
void setQuickRoute(bool on);
bool quickRoute();

} // namespace ziv::label_refresh
