#include "console/windows/key_forwarding.h"

#include <QByteArray>
#include <QKeyEvent>

#include "core/input/subsystem_hooks.h"

namespace {
constexpr int keyboard_press = 1;
constexpr int keyboard_release = 2;
}  // namespace

void forward_key_event(QKeyEvent* event, bool pressed) {
    HookArgs args;
    args.a = event->key();
    args.b = int(event->modifiers());
    args.c = pressed ? keyboard_press : keyboard_release;
    args.d = event->isAutoRepeat() ? 1 : 0;
    const QByteArray text = event->text().toUtf8();
    args.text = text.constData();
    call_hook(SubsystemHook::handle_keyboard_event, args);
}
