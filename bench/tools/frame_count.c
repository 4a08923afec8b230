// Counts the frames drawn on an X display over a number of seconds: every
// change to any window on it reaches us as damage, and changes that come
// within 10 ms of each other are one frame. The idle benchmark runs it on the
// companion's own X server, so the figure says what its minute held (its
// blinks and face flashes alone draw about 20 frames a minute; a show draws
// 24 a second).
//
//   tavizo_frame_count seconds   (on $DISPLAY; prints the number of frames)
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? atof(argv[1]) : 0;
  if (seconds <= 0) {
    fprintf(stderr, "usage: %s seconds\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "frame count: cannot open the display\n");
    return 1;
  }
  int event_base = 0, error_base = 0;
  if (!XDamageQueryExtension(display, &event_base, &error_base)) {
    fprintf(stderr, "frame count: the X server has no DAMAGE extension\n");
    return 1;
  }
  XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
  XFlush(display);

  const double end = now_ms() + seconds * 1e3;
  double last = -1e9;
  long frames = 0;
  struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
  for (double at = now_ms(); at < end; at = now_ms()) {
    if (XPending(display) == 0) {
      poll(&fd, 1, (int)(end - at) + 1);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != event_base + XDamageNotify) continue;
    if (at - last > 10) frames++;
    last = at;
  }
  printf("%ld\n", frames);
  XCloseDisplay(display);
  return 0;
}
