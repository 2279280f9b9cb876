#pragma once
// OpenGL error checks for the drawing code. Every GL step ends with one: each pending error is
// logged by name with the step's check number, and drawing goes on.
#include <cstdint>

// Reads and logs up to 50 pending errors (category F; W for the _warn form) with "%s [%u]". Returns
// the code still pending after them, 0 when the queue was emptied.
unsigned check_gl_error(const char* file, int line, unsigned check);
unsigned check_gl_error_warn(const char* file, int line, unsigned check);
const char* gl_error_name(unsigned code);
// True when 50 or more errors were pending: the context is taken as lost.
bool gl_context_broken();

// A drawing object could not resolve its GL functions. Logs "OpenGL initialisation failed [n]" and
// records the failure, which the output window reports instead of drawing with missing functions.
void gl_initialisation_failed(int which);
bool gl_initialisation_has_failed();
void reset_gl_initialisation_failure();

#define CHECK_GL(check) check_gl_error(__FILE__, __LINE__, (check))
#define CHECK_GL_WARN(check) check_gl_error_warn(__FILE__, __LINE__, (check))
