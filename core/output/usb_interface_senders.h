#pragma once
// The USB DMX interface drivers as the engine's output stage sees them: one sender at each of its
// interface-family places; the stage feeds the one the first universe selects, and the Polvane's
// place on every pass.
namespace engine {
struct DmxSender;
enum class SenderSlot : int;
}

// The sender at a family place, or null for one that sends nothing (the Velleman place).
engine::DmxSender* usb_interface_sender(engine::SenderSlot slot);
// Installs them all. Call before the engine starts.
void install_usb_interface_senders();
