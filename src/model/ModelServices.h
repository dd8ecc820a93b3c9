// The toolbox calls the model makes, gathered in one place so that the model's own files name
// them once.
#pragma once

#include "platform/values/Dictionary.h"
#include "platform/values/Value.h"

#include <QString>

namespace ziv::model_services {

// Prepares a non-empty mutable attributed string for archiving in place; other values untouched.
void prepareValueForArchiving(const Value& value);
// Restores the saved text attributes of a non-empty mutable attributed string in place.
void restoreValueAfterArchiving(const Value& value);
// The path of a resource-location dictionary resolved without base path; null when unresolved.
QString pathFromResourceLocation(const Ref<Dictionary>& location);
void beep();

} // namespace ziv::model_services
