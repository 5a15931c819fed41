#pragma once
// The terminal front end in tmux brought from its menu to the ATASCII screen, as a person does.
#include "frontends/tty_session.h"
#include <gtest/gtest.h>

// The pane's glyphex has started and shown its menu, and has taken a (the ATASCII choice) and
// F10 (to the loop): the menu has gone.
inline ::testing::AssertionResult atascii_screen_up(Tmux& t) {
    if (!t.started()) return ::testing::AssertionFailure() << t.why();
    if (!t.wait_for([&] { return menu_shown(t); }))
        return ::testing::AssertionFailure() << "no menu";
    t.keys({"a", "F10"});
    if (!t.wait_for([&] { return !menu_shown(t); }))
        return ::testing::AssertionFailure() << "the menu did not go";
    return ::testing::AssertionSuccess();
}
