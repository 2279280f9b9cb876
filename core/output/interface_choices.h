#pragma once
// The host's interface addresses as a choice list for the "IP address" setting.
// Returns whether anything was added.
bool list_interface_addresses();
