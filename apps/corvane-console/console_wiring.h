#pragma once
// The one place that connects every subsystem of corvane-console to the console shell: the
// hooks of the calls that go up a layer or differ between the programs. main() calls it once
// before the core starts; the wiring test calls it to list what is still unconnected.
void connect_console_program();
