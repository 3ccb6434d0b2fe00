// SPDX-License-Identifier: MIT
#pragma once

// A GUI program has no console of its own. What its options print goes to standard output and
// error where they are redirected (a file, a pipe), else to the console it was started from, if
// any; an error that ends it before its window opens is also shown in a message box where no
// one could read it otherwise.

#include <string>
#include <string_view>

class Console {
public:
    /// Finds where the program's words go, attaching to the starting console where a stream is
    /// not redirected. Made first, before anything is printed.
    Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    /// Writes UTF-8 text: onto a console as characters, whatever its code page, so that "°"
    /// shows; into a file or pipe as the UTF-8 bytes. True when all of it was written.
    bool writeOut(std::string_view text) const;
    bool writeErr(std::string_view text) const;

    /// Whether what goes to standard error reaches anyone: it is redirected, or on a console.
    bool errorsAreSeen() const;

private:
    struct Stream {
        void* handle = nullptr; ///< nothing when the words go nowhere
        bool console = false;
    };
    static bool write(const Stream& to, std::string_view text);
    Stream m_out, m_err;
};

/// Shows an error that ends the program before its window opens, in a message box.
void showStartError(std::string_view text);
