#pragma once

// Who holds the app-wide things one recording screen borrows while it shows: the MIDI
// controller's handlers and the palette's picked-colour override. A screen claims them when it
// appears and gets a token; on leaving it lets go only when its token is still the current one,
// so a screen that leaves late never clears what the next screen has just installed. Main
// thread only.

#include <cstdint>

namespace sorv {

class ScreenOwnership {
public:
    using Token = std::uint64_t;

    Token claim() { return current_ = ++last_; }
    bool holds(Token token) const { return token != 0 && token == current_; }
    // True when `token` was the holder, which then has to clear what it installed.
    bool release(Token token)
    {
        if (!holds(token))
            return false;
        current_ = 0;
        return true;
    }

private:
    Token last_ = 0;
    Token current_ = 0;
};

} // namespace sorv
