/* Drops files on a window the way a file manager does: the XDND protocol
 * (version 5) from a window of its own, offering the files as text/uri-list.
 *
 *   x11_drop WINDOW_ID ROOT_X ROOT_Y URI...
 *
 * Prints "accepted" when the target took the drop and "finished" when it
 * said it was done; exits 1 when the target refused it or did not answer. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>

static Display* display;
static Window source, target;
static Atom xdnd_aware, xdnd_enter, xdnd_position, xdnd_status, xdnd_drop, xdnd_finished, xdnd_selection,
    xdnd_action_copy, uri_list;
static char* uris;

static long now_ms(void) {
  struct timeval tv;
  gettimeofday(&tv, NULL);
  return tv.tv_sec * 1000L + tv.tv_usec / 1000;
}

static void send_message(Atom type, long l1, long l2, long l3, long l4) {
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)source;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

/* The target asks for the dragged data (on entering and again on the drop). */
static void answer_request(XSelectionRequestEvent* request) {
  XEvent reply;
  memset(&reply, 0, sizeof reply);
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request->requestor;
  reply.xselection.selection = request->selection;
  reply.xselection.target = request->target;
  reply.xselection.time = request->time;
  reply.xselection.property = None;
  if (request->target == uri_list && request->property != None) {
    XChangeProperty(display, request->requestor, request->property, uri_list, 8, PropModeReplace, (unsigned char*)uris,
                    (int)strlen(uris));
    reply.xselection.property = request->property;
  }
  XSendEvent(display, request->requestor, False, NoEventMask, &reply);
  XFlush(display);
}

/* Handles events until `want` arrives (a client message type) or the time is up;
 * answers the target's data requests meanwhile. */
static int wait_for(Atom want, long until, XClientMessageEvent* out) {
  while (now_ms() < until) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == SelectionRequest) answer_request(&event.xselectionrequest);
      if (event.type == ClientMessage && event.xclient.message_type == want) {
        if (out) *out = event.xclient;
        return 1;
      }
    }
    struct timeval pause = {0, 10000};
    select(0, NULL, NULL, NULL, &pause);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: x11_drop WINDOW_ID ROOT_X ROOT_Y URI...\n");
    return 2;
  }
  display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "x11_drop: cannot open display\n");
    return 1;
  }
  target = (Window)strtoul(argv[1], NULL, 0);
  const long x = strtol(argv[2], NULL, 10), y = strtol(argv[3], NULL, 10);
  size_t length = 1;
  for (int i = 4; i < argc; ++i) length += strlen(argv[i]) + 2;
  uris = calloc(length, 1);
  for (int i = 4; i < argc; ++i) {
    strcat(uris, argv[i]);
    strcat(uris, "\r\n");
  }

  xdnd_aware = XInternAtom(display, "XdndAware", False);
  xdnd_enter = XInternAtom(display, "XdndEnter", False);
  xdnd_position = XInternAtom(display, "XdndPosition", False);
  xdnd_status = XInternAtom(display, "XdndStatus", False);
  xdnd_drop = XInternAtom(display, "XdndDrop", False);
  xdnd_finished = XInternAtom(display, "XdndFinished", False);
  xdnd_selection = XInternAtom(display, "XdndSelection", False);
  xdnd_action_copy = XInternAtom(display, "XdndActionCopy", False);
  uri_list = XInternAtom(display, "text/uri-list", False);

  /* The target must say it speaks XDND. */
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* value = NULL;
  if (XGetWindowProperty(display, target, xdnd_aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                         &value) != Success ||
      count == 0) {
    fprintf(stderr, "x11_drop: the window is not XdndAware\n");
    return 1;
  }
  const long version = *(long*)value < 5 ? *(long*)value : 5;
  XFree(value);

  source = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, xdnd_selection, source, CurrentTime);

  send_message(xdnd_enter, version << 24, (long)uri_list, None, None);
  /* WebKit answers once the page has seen the drag; ask again until it does. */
  XClientMessageEvent status;
  int accepted = 0;
  const long until = now_ms() + 15000;
  while (!accepted && now_ms() < until) {
    send_message(xdnd_position, 0, (x << 16) | (y & 0xffff), CurrentTime, (long)xdnd_action_copy);
    if (wait_for(xdnd_status, now_ms() + 500, &status)) accepted = (status.data.l[1] & 1) != 0;
  }
  if (!accepted) {
    fprintf(stderr, "x11_drop: the target did not accept the drop\n");
    return 1;
  }
  printf("accepted\n");
  fflush(stdout);
  send_message(xdnd_drop, 0, CurrentTime, 0, 0);
  if (!wait_for(xdnd_finished, now_ms() + 15000, NULL)) {
    fprintf(stderr, "x11_drop: the target did not finish the drop\n");
    return 1;
  }
  printf("finished\n");
  XCloseDisplay(display);
  return 0;
}
