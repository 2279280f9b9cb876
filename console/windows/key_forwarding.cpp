/*
 * Passes on the key code, modifiers and first Latin-1 character of a Qt key event; keys without
 * text, such as Shift, send character 0.
 */
#include "console/windows/key_forwarding.h"

#include <QByteArray>
#include <QKeyEvent>

#include "core/input/key_sources.h"

namespace {
constexpr int keyboard_press = 1;
constexpr int keyboard_release = 2;
}  // namespace

void forward_key_event(QKeyEvent* event, bool pressed) {
    const QByteArray text = event->text().toLatin1();
    handle_keyboard_event(event->key(), text.isEmpty() ? 0 : uint8_t(text[0]), uint32_t(event->modifiers()),
                          pressed ? keyboard_press : keyboard_release);
}
