/* The desktop of the real-window tests.
     x11_desktop paint RRGGBB   gives the root window a desktop picture of one
                                colour, named in _XROOTPMAP_ID so that a
                                compositing manager paints it under the
                                windows; it stays after this program ends.
     x11_desktop composited     exits 0 when a compositing manager holds the
                                screen's compositing selection, else 1. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int paint(Display* display, unsigned long rgb) {
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const unsigned width = (unsigned)DisplayWidth(display, screen);
  const unsigned height = (unsigned)DisplayHeight(display, screen);
  XColor colour = {0};
  colour.red = (unsigned short)(((rgb >> 16) & 0xff) * 257);
  colour.green = (unsigned short)(((rgb >> 8) & 0xff) * 257);
  colour.blue = (unsigned short)((rgb & 0xff) * 257);
  colour.flags = DoRed | DoGreen | DoBlue;
  if (!XAllocColor(display, DefaultColormap(display, screen), &colour)) {
    fprintf(stderr, "x11_desktop: cannot allocate the colour\n");
    return 1;
  }
  XSetCloseDownMode(display, RetainPermanent);
  Pixmap picture = XCreatePixmap(display, root, width, height, (unsigned)DefaultDepth(display, screen));
  GC gc = XCreateGC(display, picture, 0, NULL);
  XSetForeground(display, gc, colour.pixel);
  XFillRectangle(display, picture, gc, 0, 0, width, height);
  XFreeGC(display, gc);
  const Atom names[] = {XInternAtom(display, "_XROOTPMAP_ID", False), XInternAtom(display, "ESETROOT_PMAP_ID", False)};
  for (int i = 0; i < 2; ++i)
    XChangeProperty(display, root, names[i], XA_PIXMAP, 32, PropModeReplace, (unsigned char*)&picture, 1);
  XSetWindowBackgroundPixmap(display, root, picture);
  XClearWindow(display, root);
  XSync(display, False);
  return 0;
}

int main(int argc, char** argv) {
  const int painting = argc == 3 && strcmp(argv[1], "paint") == 0;
  const int asking = argc == 2 && strcmp(argv[1], "composited") == 0;
  if (!painting && !asking) {
    fprintf(stderr, "usage: x11_desktop paint RRGGBB | x11_desktop composited\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "x11_desktop: cannot open display\n");
    return 1;
  }
  int status;
  if (painting) {
    status = paint(display, strtoul(argv[2], NULL, 16));
  } else {
    char name[32];
    snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(display));
    status = XGetSelectionOwner(display, XInternAtom(display, name, False)) != None ? 0 : 1;
  }
  XCloseDisplay(display);
  return status;
}
