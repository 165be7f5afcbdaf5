#pragma once

// Sets a property's field only when the value differs, so a setter tells whether to notify and
// redraw. Thread: the caller's (the field's owner's).

namespace sorv {

// Stores `value` in `field` and returns true when they differed; leaves it and returns false
// otherwise.
template <class T>
bool assignIfChanged(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace sorv
