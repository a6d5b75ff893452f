/*
 * Adds _NET_WM_STATE_SKIP_TASKBAR to a window's _NET_WM_STATE property through Qt's XCB
 * connection. Atom interns each name with a blocking round trip. KeepOutOfTaskbar reads the atoms
 * already in the property, stops if the skip atom is among them, and otherwise writes the list
 * back with it appended. A platform other than xcb, a missing connection or an atom that cannot be
 * interned makes it return with nothing changed.
 */
#include "ui/taskbar.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    // A failed request gives no reply, and XCB_ATOM_NONE then makes the caller give up.
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

void KeepOutOfTaskbar(QWidget* window) {
    if (QGuiApplication::platformName() != "xcb") return;
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return;
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE) return;
    // winId() creates the native window when there is none yet, so the property has a window
    // before the first show.
    const auto id = static_cast<xcb_window_t>(window->winId());

    // Until the window is mapped the state is ours to write; Qt adds its own
    // states to what it finds there when it shows the window.
    std::vector<xcb_atom_t> states;
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            // The value length is in bytes; dividing by the atom's size gives the count, at most
            // the 1024 items asked for.
            states.assign(atoms, atoms + xcb_get_property_value_length(reply) / sizeof(xcb_atom_t));
        }
        std::free(reply);
    }
    for (xcb_atom_t s : states) {
        if (s == skipTaskbar) return;
    }
    states.push_back(skipTaskbar);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
    xcb_flush(connection);
}
