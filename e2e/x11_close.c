/* Asks a window to close the way a window manager does: WM_DELETE_WINDOW. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: x11_close WINDOW_ID\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "x11_close: cannot open display\n");
    return 1;
  }
  XEvent event = {0};
  event.xclient.type = ClientMessage;
  /* strtoul with base 0 reads a hexadecimal id written as 0x… as well as a decimal one; text it
     cannot parse gives window 0. */
  event.xclient.window = (Window)strtoul(argv[1], NULL, 0);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  /* The window gets the same message a window manager sends: WM_PROTOCOLS carrying
     WM_DELETE_WINDOW in the first data word. */
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  /* XSync waits until the server has processed the send before the connection closes. */
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
