#pragma once
// Serial stepper-motor controllers driven by patched "uirobot" heads: the head's label names the
// motor 1-12 (serial address motor + 4); its channels enable it, choose the mode, and give the
// position, divisor and speed. Each change goes to the port as one command. GUI thread only.
#include <cstddef>
#include <cstdint>

constexpr int motor_count = 12;

// "ADR=<address>;" and the command, written as one write without a terminator; bytes written.
int send_motor_command(uint32_t address, const char* command);
int motor_controller_tick();
void reset_motor_controllers();
