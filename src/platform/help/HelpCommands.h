#pragma once
// Help command numbers a program sends to the help viewer (the values of
// the Windows help interface, so callers keep their familiar names).

constexpr unsigned HELP_CONTEXT = 0x0001;      // data: context number, decimal
constexpr unsigned HELP_QUIT = 0x0002;         // close the viewer
constexpr unsigned HELP_CONTENTS = 0x0003;     // the contents
constexpr unsigned HELP_FORCEFILE = 0x0009;    // show the program's help file
constexpr unsigned HELP_FINDER = 0x000B;       // the contents window
constexpr unsigned HELP_KEY = 0x0101;          // data: keyword to search for
constexpr unsigned HELP_COMMAND = 0x0102;      // data: help macro, e.g. "SEARCH()"
constexpr unsigned HELP_PARTIALKEY = 0x0105;   // data: keyword to search for
