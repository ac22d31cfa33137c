// The progress line as a terminal gets it: cleared to the line's end with an
// escape sequence where the terminal obeys one, with spaces where it does
// not (a Windows console without virtual-terminal processing).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/TerminalView.h"

using namespace quillow;
using namespace quillow::cli;

namespace {

std::string Progress(bool takesEscapes) {
    std::FILE* err = std::tmpfile();
    EXPECT_NE(err, nullptr);
    Streams streams;
    streams.err = err;
    streams.errIsTerminal = true;
    streams.errTakesEscapes = takesEscapes;
    TerminalView view(Options{}, TagVersionChoice::Always2, streams);
    view.SetStatusVisible(true);
    view.ShowProgress(10, 100);
    view.ShowProgress(9, 10);
    view.Finish(true);  // interrupted: the progress line is cleared
    std::string text;
    std::rewind(err);
    for (int c; (c = std::fgetc(err)) != EOF;) text += static_cast<char>(c);
    std::fclose(err);
    return text;
}

TEST(TerminalView, ProgressLineUsesEscapesOnlyWhereTheTerminalTakesThem) {
    const std::string withEscapes = Progress(true);
    EXPECT_EQ(withEscapes.rfind("\rФайлов:  10/100  10%\x1b[K\rФайлов:  9/10  90%\x1b[K\r\x1b[K", 0),
              0u)
        << withEscapes;
    // The shorter second line is padded over the first; the clearing
    // overwrites the last one with spaces.
    const std::string plain = Progress(false);
    EXPECT_EQ(plain.find('\x1b'), std::string::npos) << plain;
    EXPECT_EQ(plain.rfind("\rФайлов:  10/100  10%\rФайлов:  9/10  90%  \r" +
                              std::string(18, ' ') + "\r",
                          0),
              0u)
        << plain;
}

}  // namespace
