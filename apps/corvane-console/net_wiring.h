#pragma once
// The console links, discovery and the peer-trust registry in corvane-console.
void connect_net_to_console();
