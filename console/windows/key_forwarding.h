#pragma once
// PC keys on the panel's widgets go to the console's key handling, pressed or released.
class QKeyEvent;

void forward_key_event(QKeyEvent* event, bool pressed);
