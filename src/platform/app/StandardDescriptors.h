#pragma once
// A program started with standard input, output or error closed (`>&-`) would hand
// those numbers to the next file it opens: the serial port would become standard
// output, and the lines meant for the user would go onto the bus. Filling them with
// /dev/null first keeps every later descriptor above 2.

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. False when one of
// them could not be filled; the program must then open nothing.
bool OpenClosedStandardDescriptors();

// Whether descriptor 0, 1 or 2 was closed when OpenClosedStandardDescriptors() ran: output
// that must not be lost (a memory dump) is refused rather than sent to /dev/null.
bool StandardDescriptorWasClosed(int fd);
