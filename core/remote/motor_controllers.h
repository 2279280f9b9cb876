#pragma once
// Serial stepper-motor controllers driven by patched "uirobot" heads: the head's label names the
// motor 1-12 (serial address motor + 4); its channels enable it, choose the mode, and give the
// position, divisor and speed. Each change goes to the port as one command. GUI thread only.
#include <cstddef>
#include <cstdint>

constexpr int motor_count = 12;

// "ADR=<address>;" and length bytes of the command, written as one write without a terminator;
// bytes written. There is one serial port: the port argument is not used.
int send_motor_command(int port, uint32_t address, const char* command, size_t length);
int motor_controller_tick();
void reset_motor_controllers();
