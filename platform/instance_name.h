// The name the single-instance check holds: one for each user and display, whatever the process's
// environment says about its runtime directory.
#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace trindle::platform {

// The display that a program on Qt's platform plug-in `platform` shows its windows on, one spelling
// for each server. For X (xcb), `xDisplay` (DISPLAY) read as the X library reads it, without its
// screen number: the number as a number (":05" and ":+5" are ":5"), and the local forms ":5",
// "unix:5" and "unix/:5" made ":5"; a remote one keeps its host ("host:5"). For Wayland the
// compositor's socket as the client finds it: `waylandDisplay` (default "wayland-0") under
// `runtimeDir` unless it is a path. Any other plug-in (offscreen, minimal, vnc) has no display to
// share, and the plug-in's name stands for it: one such instance for each user.
QByteArray DisplayOf(const QByteArray& platform, const QByteArray& xDisplay, const QByteArray& waylandDisplay,
                     const QByteArray& runtimeDir);

// The user's id as the namespace the process started from sees it: `uid` through `uidMap`, the
// content of /proc/self/uid_map. The user whom `unshare -r` shows as root is then still the same
// user; without a mapping for `uid` (or without a map) it stays as it is.
uid_t UserOutsideNamespace(uid_t uid, const QByteArray& uidMap);

// The name in the abstract socket namespace for `user` on `display`: "trindle/<user>/<display>",
// the display replaced by its SHA-1 when the whole would not fit in a socket address.
QByteArray InstanceName(uid_t user, const QByteArray& display);

} // namespace trindle::platform
