#pragma once

namespace ziv::style_records {

// Whether the undo records of style changes keep each field's old entries as a list walked beside
// the field as it became (the program's route) or as a copied dictionary whose entries are each
// looked up by name (the plain one the tests compare it with).
void setQuickRoute(bool on);

} // namespace ziv::style_records
