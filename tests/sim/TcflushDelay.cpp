// Preloaded into owserver for the peer test: its output flush at each reset waits a few
// milliseconds first. On a real UART the last command has left by then; on a
// pseudo-terminal the simulator may not have read it yet, and the flush would drop it.

#include <dlfcn.h>
#include <termios.h>
#include <time.h>

extern "C" int tcflush(int fd, int queue) {
  static int (*real)(int, int);
  if (!real) real = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "tcflush"));
  if (queue == TCOFLUSH || queue == TCIOFLUSH) {
    const struct timespec wait = {0, 5 * 1000 * 1000};
    nanosleep(&wait, nullptr);
  }
  return real(fd, queue);
}
