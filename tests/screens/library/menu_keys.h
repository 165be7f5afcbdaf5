#pragma once

// The keys that open a row's menu as a right click does, for the screens' tests that press each.

#include <Qt>

namespace sorv::test {

struct MenuKey {
    const char* way;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

inline const MenuKey kMenuKeys[] = {{"Menu", Qt::Key_Menu, Qt::NoModifier},
                                    {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}};

} // namespace sorv::test
