#pragma once

namespace ziv::style_records {

// Whether the undo records of style changes, and the compiles they lead to, take the quick routes
// (entries compared place by place, cascade entries made whole at once) or the plain ones the
// tests compare them with.
void setQuickRoute(bool on);

} // namespace ziv::style_records
