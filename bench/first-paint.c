/* The cold start of a window: how long a program takes from its start to
 * the first drawing into a window of its own, on an X display.
 *
 *   quillow_first_paint [--cold] PROGRAM [ARG...]
 *
 * It watches the display for the program's first top-level window to be
 * mapped (a window manager is not needed: on a bare display the windows are
 * the root's children), then for the first damage to it (the X Damage
 * extension), and prints the milliseconds from the program's start to that
 * damage, then ends the program. --cold: the page cache is dropped (sync,
 * /proc/sys/vm/drop_caches, root only) just before the program starts, after
 * this program has connected to the display. A window whose background the
 * server paints does not count until the program draws: the damage counted
 * is the first that comes after the window is mapped and exposed. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static int DropCaches(void) {
    sync();
    const int fd = open("/proc/sys/vm/drop_caches", O_WRONLY);
    if (fd < 0) return -1;
    const int ok = write(fd, "3\n", 2) == 2;
    close(fd);
    return ok ? 0 : -1;
}

int main(int argc, char** argv) {
    int first = 1;
    int cold = 0;
    if (argc > 1 && strcmp(argv[1], "--cold") == 0) {
        cold = 1;
        first = 2;
    }
    if (argc <= first) {
        fprintf(stderr, "usage: %s [--cold] PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "%s: no X display\n", argv[0]);
        return 2;
    }
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        fprintf(stderr, "%s: the display has no Damage extension\n", argv[0]);
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    if (cold && DropCaches() != 0) {
        perror("/proc/sys/vm/drop_caches");
        return 2;
    }
    const double start = Now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[first], argv + first);
        _exit(127);
    }
    Window window = 0;
    Damage damage = 0;
    double painted = -1;
    while (painted < 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && window == 0 && event.xmap.event == root &&
            !event.xmap.override_redirect) {
            window = event.xmap.window;
            damage = XDamageCreate(display, window, XDamageReportNonEmpty);
            XSync(display, False);
        } else if (window != 0 && event.type == damageEvent + XDamageNotify) {
            painted = Now();
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            fprintf(stderr, "%s: the program ended before it drew a window\n", argv[0]);
            return 1;
        }
    }
    printf("%.1f\n", painted - start);
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    return 0;
}
