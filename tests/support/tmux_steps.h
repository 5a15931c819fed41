#pragma once
// What a person does with the terminal front end in tmux, as the tests do it: waits for its
// menu, goes on to the ATASCII screen, pastes text.
#include "frontends/tty_session.h"
#include <gtest/gtest.h>

// The pane's glyphex has started and shows its menu.
inline ::testing::AssertionResult menu_up(Tmux& t) {
    if (!t.started()) return ::testing::AssertionFailure() << t.why();
    if (!t.wait_for([&] { return menu_shown(t); }))
        return ::testing::AssertionFailure() << "no menu";
    return ::testing::AssertionSuccess();
}

// The menu is up and has taken a (the ATASCII choice) and F10 (to the loop): it has gone.
inline ::testing::AssertionResult atascii_screen_up(Tmux& t) {
    if (::testing::AssertionResult up = menu_up(t); !up) return up;
    t.keys({"a", "F10"});
    if (!t.wait_for([&] { return !menu_shown(t); }))
        return ::testing::AssertionFailure() << "the menu did not go";
    return ::testing::AssertionSuccess();
}

// tmux pastes text into the pane, inside the bracketed paste's marks when the program has asked
// for them.
inline void paste(const Tmux& t, const std::string& text) {
    t.tmux({"set-buffer", "--", text});
    t.tmux({"paste-buffer", "-p"});
}
