// Before any Qt header: the engine records have members named like Qt keywords.
#include "core/engine/engine_sound.h"
#include "core/output/artnet.h"
#include "core/output/keldnet.h"

#include "console/setup/production_test.h"

#include <QDir>
#include <QFile>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <strings.h>
#include <string>
#include <vector>

#include "console/setup/board_test_window.h"
#include "console/setup/file_manager.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_redraw.h"
#include "core/services/file_access.h"
#include "core/input/touch_input.h"
#include "core/input/board_test.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_services.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_lamps.h"
#include "core/input/base_task.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/output/scene_setter.h"
#include "core/output/serial_ports.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/services/data_paths.h"
#include "core/platform/clock.h"

namespace {

// The state of the single run, handed out by reference through production_test(), so the monitor
// steps keep their saved flags in the same object. test_code is the step now open, 0 for none, and
// sub_state is how far that step's automatic check has got; 2 means it has passed.
ProductionTest test;
// The error of a step that repeats, shown once its prompt is up again.
const char* repeat_error = nullptr;

// The probe word the keyboard step asks for.
constexpr const char* probe_word = "lamp";

// The code identifies a product; the position only sets the order in the selection dialog. The
// name also becomes the first part of the results file's name, so it must hold no character that a
// path would take as a separator.
const ProductEntry products[] = {
    {14, "Dual DMX"},          {1, "Pimbel Wing"},         {0, "Lorin Wing"},          {2, "Pellam Wing"},
    {5, "Caddon Wing"},        {17, "Cv33"},               {22, "Cv92"},               {4, "Cv223 Vantor"},
    {8, "Cv223 Halm"},         {24, "Ostrel"},             {6, "Fendral Wing"},        {7, "Wexley Wing"},
    {30, "Halvard Wing"},      {3, "Ethernet"},            {9, "Front Panel Vantor"},  {10, "Front Panel Halm"},
    {11, "Rear Panel Vantor"}, {12, "Rear Panel Halm"},    {13, "Network card"},       {18, "Cv33 Board"},
    {23, "Cv92 Board"},        {25, "Ostrel Prog Board"},  {26, "Ostrel Playback Board"}, {27, "Ostrel Display Board"},
    {28, "Ostrel Rear Panel"}, {29, "Ostrel DC card"},     {15, "Ferrowin V63"},       {19, "Ferrowin W65"},
    {20, "Ferrowin Q75"},      {21, "Ferrowin W69"},       {16, "Select one test"},
};

// One product's run: the step codes in the order they are walked. A code may stand more than once,
// as 16 and 17 do three times for product 20, and each time is set up, judged and counted as a
// step of its own.
struct StepList {
    uint16_t product;
    std::vector<uint16_t> codes;
};

// Returns a reference into static lists built on the first call, so it stays valid after the
// function returns. The caller looks the list up again at each step and indexes it with
// test.step_index.
const std::vector<uint16_t>& step_list(uint16_t product) {
    static const std::vector<StepList> lists = {
        {14, {1, 2, 3, 9, 10, 52, 53, 13}},
        {1, {1, 2, 3, 4, 5, 7, 8, 9, 52, 53, 13}},
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 57, 29, 58, 66, 35, 36, 37, 38, 52, 53, 13}},
        {2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15, 11, 12, 57, 52, 53, 13}},
        {5, {1, 2, 3, 4, 5, 7, 8, 12, 29, 57, 58, 27, 28, 52, 53, 13}},
        {17, {1, 2, 3, 4, 5, 6, 7, 8, 12, 29, 57, 58, 46, 35, 36, 37, 38, 39, 9, 10, 14, 15, 30, 31, 32, 33, 66, 67, 45, 11, 56, 51, 52, 53, 13}},
        {22, {1, 79, 3, 4, 5, 6, 7, 8, 12, 29, 57, 58, 46, 35, 36, 37, 38, 39, 40, 9, 10, 14, 15, 30, 31, 32, 33, 66, 67, 11, 56, 51, 52, 53, 13}},
        {4, {1, 2, 3, 4, 5, 6, 7, 8, 12, 57, 43, 44, 45, 11, 48, 35, 36, 9, 10, 14, 15, 30, 56, 51, 52, 53, 13}},
        {8, {1, 2, 3, 4, 5, 6, 7, 8, 12, 29, 57, 58, 43, 44, 45, 11, 46, 47, 35, 36, 37, 38, 9, 10, 14, 15, 30, 31, 32, 33, 67, 56, 51, 52, 53, 13}},
        {24, {1, 2, 3, 4, 5, 6, 7, 8, 80, 81, 82, 12, 29, 57, 58, 43, 44, 90, 45, 11, 46, 35, 36, 37, 38, 9, 10, 14, 15, 30, 31, 32, 33, 66, 67, 89, 56, 51, 52, 53, 13}},
        {6, {1, 2, 3, 4, 5, 7, 8, 12, 29, 57, 58, 27, 52, 53, 13}},
        {7, {1, 2, 3, 4, 5, 7, 8, 12, 29, 57, 58, 27, 52, 53, 13}},
        {30, {1, 2, 3, 4, 5, 6, 7, 8, 80, 81, 82, 12, 29, 57, 58, 90, 9, 10, 14, 15, 39, 40, 41, 36, 42, 49, 56, 13}},
        {3, {1, 2, 3, 16, 17, 18, 24, 25, 26, 52, 53, 13}},
        {9, {1, 2, 3, 4, 5, 6, 7, 8, 12, 57, 13}},
        {10, {1, 2, 3, 4, 5, 6, 7, 8, 12, 29, 57, 58, 13}},
        {11, {1, 2, 3, 43, 44, 45, 11, 48, 35, 36, 9, 10, 14, 15, 30, 39, 40, 13}},
        {12, {1, 2, 3, 43, 44, 45, 11, 46, 47, 35, 36, 37, 38, 9, 10, 14, 15, 30, 31, 32, 33, 39, 40, 41, 42, 83, 84, 85, 86, 87, 88, 67, 50, 49, 13}},
        {13, {1, 2, 3, 30, 31, 32, 33, 13}},
        {18, {1, 2, 3, 4, 5, 6, 7, 8, 12, 29, 57, 58, 35, 36, 37, 38, 39, 9, 10, 14, 15, 30, 31, 32, 33, 66, 67, 45, 11, 13}},
        {23, {1, 79, 3, 4, 5, 6, 7, 8, 12, 29, 57, 58, 35, 36, 37, 38, 39, 9, 10, 14, 15, 30, 31, 32, 33, 66, 67, 11, 13}},
        {25, {1, 2, 3, 4, 5, 6, 7, 8, 80, 81, 82, 13}},
        {26, {1, 2, 3, 4, 5, 7, 8, 80, 81, 82, 13}},
        {27, {1, 2, 3, 4, 6, 12, 29, 57, 58, 90, 35, 36, 37, 13}},
        {28, {1, 2, 3, 43, 44, 45, 11, 46, 12, 29, 57, 58, 37, 38, 9, 10, 14, 15, 30, 31, 32, 33, 39, 40, 41, 36, 42, 66, 67, 89, 50, 49, 13}},
        {29, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 57, 52, 53, 13}},
        {15, {1, 2, 3, 60, 16, 17, 18, 19, 61, 65, 62, 24, 25, 63, 64, 26, 52, 53, 13}},
        {19, {1, 2, 3, 30, 31, 32, 33, 34, 16, 17, 18, 19, 71, 72, 73, 74, 65, 62, 24, 25, 63, 64, 26, 68, 69, 70, 52, 53, 54, 55, 13}},
        {20, {1, 2, 3, 30, 31, 32, 33, 60, 16, 17, 16, 17, 16, 17, 65, 52, 53, 54, 55, 13}},
        {21, {1, 2, 3, 30, 31, 16, 17, 18, 19, 20, 21, 22, 23, 71, 72, 73, 74, 75, 76, 77, 78, 52, 53, 54, 55, 13}},
        {16, {1, 59, 0}},
    };
    static const std::vector<uint16_t> lorin_front_type_1 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 57, 52, 53, 13};
    // With front panel kind 1, product 0 gets a shorter list, without steps 29, 58, 66 and 35 to
    // 38. This has to come before the search, which would find the full list for the same product
    // code.
    if (product == 0 && panel_hardware.front.kind == 1) return lorin_front_type_1;
    for (const StepList& l : lists)
        if (l.product == product) return l.codes;
    // The index counts positions, not product codes: entry 25 is the one for product 29. An entry
    // added or removed above it shifts the fallback to another product, while
    // production_product_name() would still answer with the DC card's name.
    return lists[25].codes;   // any other code: the DC card's list
}

// The choices of step 59. The chosen code goes to test.one_test and is run as the third step of
// product 16, so a code put here needs either a step that find_step() knows or a case of its own
// in set_up() and complete(), as 4 to 6 have.
const ProductEntry one_tests[] = {
    {4, "Buttons"},      {5, "Faders"},        {6, "Encoders"},       {7, "Leds 1"},         {8, "Leds 2"},
    {9, "DMX 1"},        {10, "DMX 2"},        {14, "DMX 3"},         {15, "DMX 4"},         {11, "Remote"},
    {12, "Lamp"},        {29, "Lamp blue"},    {57, "Lamp ramp"},     {58, "Lamp ramp blue"}, {27, "LCD"},
    {28, "USB"},         {35, "USB front"},    {36, "USB bottom"},    {37, "USB top left"},  {38, "USB top right"},
    {39, "Wing 1 con"},  {40, "Wing 2 con"},   {41, "USB Mod 1"},     {42, "USB Mod 2"},     {30, "Network 1"},
    {31, "Network 2"},   {32, "Network 3"},    {33, "Network 4"},     {43, "Keyboard"},      {44, "Mouse"},
    {45, "Serial"},      {46, "Monitor 1"},    {47, "Monitor 2"},     {66, "Audio"},         {67, "MIDI"},
    {89, "Audio out"},
};

// How a step asks and how its answer is judged.
enum Ask : char { ask_none = 0, ask_confirm = 'C', ask_close = 'L', ask_keyboard = 'K' };
// judge_y looks at the first letter of the answer only, so "yes" passes; judge_whole_y wants
// exactly "Y" or "y". judge_checked ignores what was typed and asks production_step_result().
// judge_none leaves the verdict to the tests by step code in complete().
enum Judge : char { judge_none = 0, judge_y = 'Y', judge_whole_y = '*', judge_checked = 's', judge_inputs = 'i' };

// The texts are borrowed, not owned. For a table step they are literals; for a numbered family
// they point into the buffers of find_step(), which the next family lookup rewrites.
struct Step {
    uint16_t code;
    Ask ask;
    const char* prompt;   // the dialog's text, "%i" taking the step's number
    const char* name;     // the recorded name, "%i" likewise
    Judge judge;
    const char* title;
};

// The steps this console can walk a tester through; a code missing here has no step.
const Step steps[] = {
    {7, ask_confirm, "Confirm Red and Blue leds all correct?", "LED 1 red/blue test", judge_y, "Red LED test"},
    {8, ask_confirm, "Confirm Green leds all correct?", "LED 2 green test", judge_y, "Green LED test"},
    {9, ask_close, "Connect 5 pin XLR to DMX A", "DMX 1 (A)", judge_checked, "DMX 1 (A) test"},
    {10, ask_close, "Connect 5 pin XLR to DMX B", "DMX 2 (B)", judge_checked, "DMX 2 (B) test"},
    {11, ask_close, "Connect 5 pin DIN to REMOTE socket and operate it", "Remote input", judge_checked, "Remote input test"},
    {12, ask_confirm, "Connect LED desklamp and confirm it works?", "Lamp", judge_y, "Lamp test"},
    {14, ask_close, "Connect 5 pin XLR to DMX C", "DMX 3 (C)", judge_checked, "DMX 3 (C) test"},
    {15, ask_close, "Connect 5 pin XLR to DMX D", "DMX 4 (D)", judge_checked, "DMX 4 (D) test"},
    {24, ask_close, "Set switches 7,0 and connect 5 pin XLR to Output 1", "DMX Output subnet", judge_checked, "Sub net test"},
    {25, ask_close, "Set switches 0,7 and connect 5 pin XLR to Output 3", "DMX Output universe", judge_checked, "Universe test"},
    {26, ask_close, "Set switches 0,0 and Connect 5 pin XLR to Output 1", "DMX Output default", judge_checked, "Default test"},
    {61, ask_close, "Enable Input, con Output 2 to Input", "DMX Input", judge_checked, "DMX Input"},
    {62, ask_close, "Set ArtNet, connect 5pin XLR to Output 1", "DMX ArtNet", judge_checked, "ArtNet check"},
    {63, ask_close, "Set switches 8,0 and connect 5 pin XLR to Output 1", "DMX Output subnet2", judge_checked, "Sub net test"},
    {64, ask_close, "Set switches 0,8 and connect 5 pin XLR to Output 3", "DMX Output universe2", judge_checked, "Universe test"},
    {27, ask_confirm, "Confirm LCD displays all lines correct?", "LCD test", judge_y, "LCD contrast test"},
    {28, ask_close, "Connect USB stick to USB port on Wing", "USB", judge_none, "USB test"},
    {29, ask_confirm, "Check LED desklamp is now blue?", "Lamp blue", judge_y, "Lamp blue test"},
    {43, ask_keyboard, "Type lamp and press return", "Keyboard", judge_none, "Keyboard test"},
    {45, ask_close, "Connect serial loopback to serial port", "Serial port", judge_checked, "Serial port test"},
    {66, ask_close, "Remove audio connector", "Audio", judge_checked, "Audio port test"},
    {44, ask_close, "Use the MOUSE to click on CLOSE", "Mouse", judge_none, "Mouse test"},
    {48, ask_confirm, "Confirm external video is clear and correct?", "Video duplicate", judge_whole_y, "Duplicated VGA test"},
    {49, ask_confirm, "Confirm rear LEDs are working correctly?", "Rear LEDs", judge_y, "Rear panel LEDs"},
    {50, ask_confirm, "Confirm USB sockets oriented correctly and visual check rear panel?", "Rear vis", judge_y, "Rear panel visual check"},
    {51, ask_confirm, "Check sticking buttons, encoders, fader movement?", "Visual 1", judge_y, "Sticking buttons"},
    {52, ask_confirm, "Check correct button tops, screws fitted, marks and stickers?", "Visual 2", judge_y, "Visual check"},
    {53, ask_confirm, "Rattle test?", "Visual 3", judge_y, "Rattle check"},
    {54, ask_confirm, "Check all control panel buttons?", "Visual 4", judge_y, "Control button test"},
    {55, ask_confirm, "Reset all controls to default?", "Visual 5", judge_y, "Reset to default"},
    {56, ask_close, "Remove power connector", "UPS", judge_checked, "UPS check"},
    {57, ask_confirm, "Check LED desklamp is ramping up?", "Lamp ramp", judge_y, "Lamp ramp test"},
    {58, ask_confirm, "Check Blue LED desklamp is ramping up?", "Lamp ramp blue", judge_y, "Lamp ramp blue test"},
    {60, ask_confirm, "Confirm it runs PoE with no mains lead?", "PoE", judge_whole_y, "PoE"},
    {65, ask_confirm, "Set to Keldnet (DIP 0000) and confirm all LEDS on?", "Keldnet LED", judge_whole_y, "Keldnet LED test"},
    {80, ask_confirm, "Confirm all RGB leds on colour red?", "RGB LED red test", judge_y, "RGB LED red test"},
    {81, ask_confirm, "Confirm all RGB leds on colour green?", "RGB LED green test", judge_y, "RGB LED green test"},
    {82, ask_confirm, "Confirm all RGB leds on colour blue?", "RGB LED blue test", judge_y, "RGB LED blue test"},
    {67, ask_close, "Connect MIDI loopback", "MIDI", judge_checked, "MIDI port test"},
    {89, ask_confirm, "Confirm audio on headphone socket?", "Audio Out", judge_y, "Audio out test"},
    {90, ask_confirm, "Check LCD brightness is ramping up?", "LC ramp", judge_y, "LCD ramp test"},
};

// Gives an empty text when the panel's row lies outside the table. Step 79 then shows empty
// brackets, and complete() turns the serial down as too short.
const char* reported_serial() {
    const uint16_t row = panel_hardware.front.row;
    return row < panel_row_count ? panel_hardware.rows[row].serial : "";
}

// The numbered families: DMX outputs 16-23, network ports 30-34, USB ports 35-42, DMX inputs
// 71-78, extra serial ports 83-88, each a Close prompt its automatic check passes; the two
// external monitors and the three PoE nets, each confirmed by the tester; and the serial number
// the panel reports, confirmed and recorded as if typed.
bool family_step(uint16_t code, Step& out, char* prompt, char* name, char* title) {
    // Each branch formats into the caller's buffers and stores pointers to them in the Step, so
    // the buffers must outlive it. The sizes 200, 80 and 80 repeat those declared in find_step()
    // and have to change with them.
    if (code == 46 || code == 47) {
        const int n = code - 45;
        std::snprintf(prompt, 200, "%s",
                      n == 1 ? "Confirm external VGA 1 is clear and correct?" : "Confirm external VGA 2 is clear and correct?");
        std::snprintf(name, 80, "External monitor %i", n);
        std::snprintf(title, 80, "Monitor %i test", n);
        out = Step{code, ask_confirm, prompt, name, judge_whole_y, title};
        return true;
    }
    if (code >= 35 && code <= 42) {
        static const char* const names[8] = {"Front USB", "Rear lower USB", "Rear upper left USB", "Rear upper right USB",
                                             "Rear panel wing 1", "Rear panel wing 2", "Rear panel USB module 1",
                                             "Rear panel USB module 2"};
        static const char* const titles[8] = {"Front USB test", "Rear lower USB test", "Rear Upper Left USB test",
                                              "Rear Upper Right USB test", "Rear panel wing connector 1 test",
                                              "Rear panel wing connector 2 test", "Rear panel module USB connector test",
                                              "Rear panel module USB connector 2 test"};
        // Codes 35 to 42 become ports 1 to 8. Code 39 gives port 5, whose name is names[4], "Rear
        // panel wing 1". Ports 1 to 4 ask for the sticks to be removed, 5 and 6 for the wing
        // connector, 7 and 8 for the header tester.
        const int port = code - 34;
        if (port <= 4) std::snprintf(prompt, 200, "USB %i : Remove USB sticks from all ports", port);
        else std::snprintf(prompt, 200, "%s", port <= 6 ? "Remove rear panel wing connector" : "Remove USB header tester");
        std::snprintf(name, 80, "%s", names[port - 1]);
        // Front panel kind 5 gets plain numbered titles for the first four ports. The recorded
        // name above stays the same for every panel kind, so the results files keep one wording.
        if (port <= 4 && panel_hardware.front.kind == 5) std::snprintf(title, 80, "USB %i", port);
        else std::snprintf(title, 80, "%s", titles[port - 1]);
        out = Step{code, ask_close, prompt, name, judge_checked, title};
        return true;
    }
    if (code >= 68 && code <= 70) {
        const int n = code - 67;
        std::snprintf(prompt, 200, "Connect V63 (no mains) to Net %i and check V63 DMX 1 LED blue", n);
        std::snprintf(name, 80, "PoE Net %i", n);
        std::snprintf(title, 80, "PoE Net %i", n);
        out = Step{code, ask_confirm, prompt, name, judge_whole_y, title};
        return true;
    }
    if (code == 79) {
        // The serial number the front panel's link reports, for the tester to see recorded.
        std::snprintf(prompt, 200, "Record Serial Number <%s>", reported_serial());
        out = Step{code, ask_confirm, prompt, "", judge_none, "Display serial number"};
        return true;
    }
    int n = 0;
    // The rest differ only in number and wording, so a format is picked for prompt, name and
    // title, and n fills all three. Code 18 gives n = 3: "Connect 5 pin XLR to Output 3", "DMX
    // Output 3" and "DMX 3 output test". A prompt without "%i" works too, since printf ignores
    // arguments left over.
    const char* p = nullptr;
    const char* m = nullptr;
    const char* t = nullptr;
    if (code >= 16 && code <= 23) n = code - 15, p = code == 16 ? "Set ArtNet 0,0 and connect 5 pin XLR to Output %i" : "Connect 5 pin XLR to Output %i", m = "DMX Output %i", t = "DMX %i output test";
    else if (code >= 30 && code <= 34) n = code - 29, p = "Connect network cable to Network port %i", m = "Network port %i", t = "Network port %i test";
    else if (code >= 71 && code <= 78) n = code - 70, p = n == 1 ? "Select Input, con 5 pin XLR to Input 1" : "Connect 5 pin XLR to Input %i", m = "DMX Input %i", t = "DMX Input %i";
    else if (code >= 83 && code <= 88) n = code - 82, p = "Connect serial loopback to extra serial port %i", m = "Extra Serial port %i", t = "Extra serial port %i test";
    else return false;
    std::snprintf(prompt, 200, p, n);
    std::snprintf(name, 80, m, n);
    std::snprintf(title, 80, t, n);
    out = Step{code, ask_close, prompt, name, judge_checked, title};
    return true;
}

// Looks in the fixed table first, then among the families. False means that the code has no Step;
// codes 1 to 6, 13 and 59 are such, and set_up() and complete() handle them by code. The buffers
// are static so that the texts survive the return, at the price that the next family lookup
// overwrites them.
bool find_step(uint16_t code, Step& out) {
    static char prompt[200], name[80], title[80];
    for (const Step& s : steps)
        if (s.code == code) {
            out = s;
            return true;
        }
    return family_step(code, out, prompt, name, title);
}

// With no file open the text is dropped and the run goes on, which is what happens before the
// serial number is accepted or when the file could not be opened. The flush after each piece keeps
// what was recorded in the file even if the program stops in mid-run.
void write_line(const char* text) {
    if (!test.results) return;
    std::fputs(text, test.results);
    std::fflush(test.results);
}

// The pointer is cleared after closing, so calling this again does nothing; starting, ending,
// resetting and opening the next file all rely on that.
void close_results() {
    if (test.results) std::fclose(test.results);
    test.results = nullptr;
}

// Nothing records which kind of dialog a step opened, so all three are closed.
void close_dialogs() {
    close_select_dialog();
    close_confirm_dialog();
    close_keyboard_dialog();
}

// The results files live in the working folder's "systest".
bool open_results(const char* file_name) {
    // The previous file is closed first, or its handle would be lost when the pointer is replaced.
    // Mode "w" empties an existing file: testing the same product and serial number again replaces
    // the earlier results.
    close_results();
    std::filesystem::create_directories("systest");
    std::snprintf(test.results_path, sizeof test.results_path, "systest/%s", file_name);
    test.results = fopen_utf8(test.results_path, "w");
    return test.results != nullptr;
}

// A serial number becomes part of a file name: one plain name of letters, digits, "-" and "_".
bool usable_serial(const char* serial) {
    if (!is_plain_file_name(serial)) return false;
    // isalnum() is defined only for values of an unsigned char and EOF, so a byte above 127 is
    // cast before the call; where char is signed it would arrive negative.
    for (const char* p = serial; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '-' && *p != '_') return false;
    return true;
}

// The level last sent to each lamp, which the ramps read back to go on from. The starting values,
// white on, blue off and backlight on, are the ones complete() puts back after the lamp and
// backlight steps.
int32_t lamp_levels[3] = {255, 0, 255};

// Lamps 0 and 1 the desk lamp white and blue, 2 the backlight: the front panel's, or on the
// Caddon, Fendral and Wexley wings those of wing 0.
void set_test_lamp(int lamp, int level) {
    lamp_levels[lamp] = level;
    if (test.product >= 5 && test.product <= 7) set_wing_display_level(0, uint32_t(lamp), uint32_t(level));
    else set_panel_display_level(uint32_t(lamp), uint32_t(level));
}

// Up by 2 each pass, from 0 again once it would reach 256.
void ramp_test_lamp(int lamp) {
    // From 0 the levels run 2, 4 and so on up to 254; the next would be 256 and becomes 0, so a
    // full ramp takes 128 passes. The ramp steps are set up at level 0, which makes them start
    // dark.
    const int level = lamp_levels[lamp] + 2;
    set_test_lamp(lamp, level >= 256 ? 0 : level);
}

void ramp_test_backlight() { ramp_test_lamp(2); }

// Opens the dialog that the step asks with and returns at once. The answer is read later from
// command_line_text, when advance_production_test() completes the step.
void ask(const Step& s) {
    switch (s.ask) {
    case ask_confirm: open_confirm_dialog(board_test_window_id, s.prompt); break;
    case ask_keyboard:
        set_keyboard_dialog_keypad();
        open_keyboard_dialog(board_test_window_id, s.prompt, "");
        break;
    case ask_close: production_close_prompt(s.prompt); break;
    default: break;
    }
}

// The serial loopback: a probe goes out about once a second until it comes back.
constexpr char serial_probe[] = "zlamp\n";   // a letter, the probe word, a line feed
constexpr uint32_t probe_interval_ticks = 34;   // more than a second of 33.3333 ticks
// The tick of the last probe. The wait is an unsigned difference from it, which stays right when
// the tick counter wraps past zero.
uint32_t probe_tick = 0;

void write_serial_probe() {
    // The size less one leaves out the terminating zero, so six bytes go out.
    write_serial_port(serial_probe, uint16_t(sizeof serial_probe - 1));
    probe_tick = current_engine_tick();
}

// The first pass empties the port and sends a probe. After that the port is read only once 34
// ticks have passed: a reply with the probe word in it sets sub_state to 2, anything else sends
// another probe. poll_production_test() sees the 2 and advances.
void poll_serial_loopback() {
    char buffer[1000];
    if (test.sub_state == 0) {
        read_serial_port(buffer, sizeof buffer);   // what was waiting is not an answer
        write_serial_probe();
        test.sub_state = 1;
    } else if (test.sub_state == 1 && current_engine_tick() - probe_tick >= probe_interval_ticks) {
        const int n = read_serial_port(buffer, sizeof buffer);
        // The bytes read carry no terminating zero, so the search goes by length. The word may
        // stand anywhere in them, so stray bytes before or after it do not matter.
        if (n > 0 && memmem(buffer, size_t(n), probe_word, std::strlen(probe_word)))
            test.sub_state = 2;
        else
            write_serial_probe();
    }
}

// A network port: another Art-Net node answers through it, then, its cable pulled, stays silent
// for more than two seconds.
constexpr uint32_t network_silence_ticks = 67;   // more than 66.6666
// When a node last answered or, before any answer in the second half of the test, when the prompt
// to pull the cable went up. The silence is measured from here.
uint32_t network_reply_tick = 0;
// The tick of the last poll sent by poll_network_now(), with 0 meaning none yet. It is kept from
// one port step to the next.
uint32_t network_poll_tick = 0;
constexpr uint32_t network_poll_ticks = 33;   // one ArtPoll a second, not one every pass

void poll_network_now(uint32_t now) {
    if (network_poll_tick && now - network_poll_tick < network_poll_ticks) return;
    // Tick 0 is stored as 1, because 0 would read as "no poll yet" and let the next pass send
    // again at once.
    network_poll_tick = now ? now : 1;
    send_artnet_poll();
}

// In sub_state 0 it polls until a node answers, then swaps the prompt for the one to pull the
// cable. In sub_state 1 each answer starts the silence again, and 67 ticks without one set
// sub_state to 2. With the last answer at tick 1000, the port passes at tick 1067.
void poll_network_port_test(int port) {
    const uint32_t now = current_engine_tick();
    const bool answered = count_artnet_nodes(true) > 0;
    if (test.sub_state == 0) {
        if (!answered) {
            poll_network_now(now);
            return;
        }
        close_select_dialog();
        char text[80];
        std::snprintf(text, sizeof text, "Disconnect cable from Network port %i", port);
        production_close_prompt(text);
        // The node that has just answered is forgotten, so that only answers coming in after the
        // prompt count as a cable still plugged in.
        clear_artnet_nodes();
        network_reply_tick = now;
        test.sub_state = 1;
    } else if (test.sub_state == 1) {
        if (answered) {
            network_reply_tick = now;
            // Without this the same entry would be counted again on the next pass and the silence
            // could not build up.
            clear_artnet_nodes();
        }
        // Polling goes on while waiting for silence. Otherwise the nodes might be quiet only
        // because nobody asked them, and the port would pass with its cable still in.
        poll_network_now(now);
        if (now - network_reply_tick >= network_silence_ticks) {
            clear_artnet_nodes();
            test.sub_state = 2;
        }
    }
}

// The audio input: quiet with the connector out, then a sound in the first set of bands (the
// engine's levels: 0 the energy, 1-7 the first set, 8-14 the second).
void poll_audio_input_test() {
    const uint8_t* bands = engine::audio_band_levels();
    if (test.sub_state == 0) {
        // Band 0, the energy, is left out. One band above 32 is enough to keep the step waiting,
        // and the check starts afresh on the next pass.
        for (int i = 1; i < engine::audio_band_count; ++i)
            if (bands[i] > 32) return;
        close_select_dialog();
        production_close_prompt("Connect audio");
        test.sub_state = 1;
    } else if (test.sub_state == 1) {
        // Only bands 1 to 7 count here, and one of them above 64 passes. The limit is twice the
        // quiet one, so a level hovering near 32 cannot satisfy both halves of the test.
        for (int i = 1; i <= 7; ++i)
            if (bands[i] > 64) test.sub_state = 2;
    }
}

// The MIDI step drives the modules' MIDI out and listens on their MIDI in, whatever the setup
// said; the types come back when it ends.
void take_midi_types() {
    // The types are saved only the first time. If the step were set up again before they are
    // restored, a second save would store the test's own value 1 and the console's setting would
    // be lost.
    if (!test.midi_types_saved) {
        test.saved_midi_in_type = setup_value(opt_midi_in_type);
        test.saved_midi_out_type = setup_value(opt_midi_out_type);
        test.midi_types_saved = true;
    }
    set_setup_value(opt_midi_in_type, 1);
    set_setup_value(opt_midi_out_type, 1);
    send_timecode_settings_to_modules();
}

void restore_midi_types() {
    // Does nothing when no types are held, so it may be called at any time. Clearing the flag lets
    // the next MIDI step save afresh.
    if (!test.midi_types_saved) return;
    set_setup_value(opt_midi_in_type, test.saved_midi_in_type);
    set_setup_value(opt_midi_out_type, test.saved_midi_out_type);
    test.midi_types_saved = false;
    send_timecode_settings_to_modules();
}

// Starts a step: its outputs and checks first, then its question, so that the tester sees the
// lamps, monitor or pattern the question is about. Cases that return have opened their own dialog
// or need none; those that break go on to find_step() and ask(). advance_production_test() calls
// this again for the same code when an answer was refused, so each case must bear being repeated.
void set_up(uint16_t code) {
    // All four kinds of input are switched off for each step, and cases 4 to 6 switch on just the
    // one under test. Touch stays off until the closing step is completed.
    board_test_keys = board_test_faders = board_test_encoders = board_test_touch = false;
    set_up_test_universes(code);
    switch (code) {
    case 1: {
        int count = 0;
        const ProductEntry* list = production_products(&count);
        std::vector<SelectChoice> choices(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            // The choice carries the product code, not its place in the list; complete() reads
            // that number back from the command line.
            choices[size_t(k)].value = list[k].code;
            std::snprintf(choices[size_t(k)].text, sizeof choices[size_t(k)].text, "%s", list[k].name);
        }
        open_select_dialog(board_test_window_id, "Select product", choices.data(), count, 0, nullptr, nullptr);
        return;
    }
    case 2: open_keyboard_dialog(board_test_window_id, "Enter serial number", ""); return;
    case 3: open_keyboard_dialog(board_test_window_id, "Enter tester name", ""); return;
    case 4: board_test_keys = true; return;
    case 5: board_test_faders = true; return;
    case 6: board_test_encoders = true; return;
    case 13: {
        char text[80];
        // The verdict counts the results recorded so far; the closing step itself is not among
        // them. With 12 passes in 14 results the text is "Test FAILED (12/14)", and with 14 in 14
        // it is "Test PASSED (14/14)".
        const bool all = test.passed == test.run;
        std::snprintf(text, sizeof text, all ? "Test PASSED (%i/%i)" : "Test FAILED (%i/%i)", int(test.passed),
                      int(all ? test.passed : test.run));
        char line[120];
        std::snprintf(line, sizeof line, ">>>>>>> %s <<<<<<<<", text);
        write_line(line);
        production_close_prompt(text);
        return;
    }
    case 59: {
        std::vector<SelectChoice> choices(std::size(one_tests));
        for (size_t k = 0; k < choices.size(); ++k) {
            choices[k].value = one_tests[k].code;
            std::snprintf(choices[k].text, sizeof choices[k].text, "%s", one_tests[k].name);
        }
        open_select_dialog(board_test_window_id, "Select one test", choices.data(), int(choices.size()), 0, nullptr, nullptr);
        return;
    }
    case 7: show_lamp_test_pattern(1); break;
    case 8: show_lamp_test_pattern(2); break;
    case 12: set_test_lamp(0, 255), set_test_lamp(1, 0); break;
    case 29: set_test_lamp(0, 0), set_test_lamp(1, 255); break;
    case 57:
    // Both colours start at 0, and poll_production_test() then raises only the one under test:
    // white for 57, blue for 58.
    case 58: set_test_lamp(0, 0), set_test_lamp(1, 0); break;
    case 80: set_all_rgb(0x800000); break;
    case 81: set_all_rgb(0x008000); break;
    case 82: set_all_rgb(0x000080); break;
    case 90: set_test_lamp(2, 0); break;
    case 27: set_wing_lcd_full(0); break;
    case 46:
        // The flags come before the move, since the window can only be placed on a monitor that
        // takes windows. They stay changed for the rest of the run and are put back when it ends.
        enable_test_monitors();
        move_test_window_to_monitor(1);
        break;
    case 47: move_test_window_to_monitor(2); break;
    // Cleared as the prompt goes up, so complete() can tell whether the touch screen was used
    // during this step instead of the mouse.
    case 44: touch_state.touch_seen = false; break;
    case 65: set_keldnet_identify(true); break;
    case 67: take_midi_types(); break;
    case 89: {
        call_hook(SubsystemHook::stop_test_sound);
        const QByteArray file = show_file_path(QStringLiteral("audio/leftright.wav")).toUtf8();
        call_hook_text(SubsystemHook::play_test_sound, file.constData());
        break;
    }
    case 45:
        // The loopback takes the serial port: the wands and scene setters on it are told to wait.
        suspend_scene_setters(true);
        open_serial_port(int(setup_value(opt_serial_com_port)));
        break;
    case 30: case 31: case 32: case 33: case 34:
        // Nodes heard in an earlier step must not count as an answer on this port, so the list is
        // emptied before the first poll goes out.
        clear_artnet_nodes();
        send_artnet_poll();
        break;
    default:
        if (code >= 83 && code <= 88) {
            suspend_scene_setters(true);
            // Codes 83 to 88 open ports 1 to 6, so 85 opens port 3. complete() gives the console's
            // own port back for this same range of codes; the two conditions belong together.
            open_serial_port(code - 82);
        }
        break;
    }
    Step s;
    if (find_step(code, s)) ask(s);
}

// What a step left on for the tester to look at or listen to goes off again; a run that ends
// there (cancelled, or its window closed) does not bring BOARD TEST up again.
void release_step_outputs(uint16_t code, bool run_ends = false) {
    // Called by complete() when a step is done and by end_production_test() when a run is broken
    // off. Between two steps the GROUP window goes back by way of move_test_window_to_monitor(0),
    // which opens BOARD TEST again; at the end of a run put_back_test_window() leaves that out.
    switch (code) {
    case 46:
    case 47:
        if (run_ends) put_back_test_window();
        else move_test_window_to_monitor(0);
        break;
    case 65: set_keldnet_identify(false); break;
    case 66: send_timecode_settings_to_modules(); break;   // the modules get their settings again
    case 67: restore_midi_types(); break;
    case 89: call_hook(SubsystemHook::stop_test_sound); break;
    default: break;
    }
}

// Writes one line for each item of the span under test, then an empty line. The span includes both
// of its ends.
void item_lines(const char* word) {
    uint32_t first = 0, last = 0;
    production_check_span(&first, &last);
    for (uint32_t i = first; i <= last; ++i) {
        char name[60];
        const int s = board_test_item(i, name, sizeof name);
        // A state below 4 marks an item that is not under test and gets no line. Of the others
        // only 7 is "ok", the same rule production_step_result() counts by.
        if (s < 4) continue;
        char line[120];
        std::snprintf(line, sizeof line, "%s %s : %s\n", word, name, s == 7 ? "ok" : "faulty");
        write_line(line);
    }
    write_line("\n");
}

// An empty command line holds a terminating zero in its first place, so no answer counts as no.
bool answered_y() { return command_line_text[0] == 'Y' || command_line_text[0] == 'y'; }

// Completes the current step; false when it must be set up again.
bool complete(uint16_t code) {
    // Codes with a case in the first switch that returns are finished there. The rest share one
    // path: judge the answer, close the dialogs, undo the step's outputs, record the result. A
    // failed test still returns true and the run moves on; false is only for an answer that cannot
    // be used, with the reason left in repeat_error.
    char status[40] = "";
    switch (code) {
    case 1: {
        close_select_dialog();
        // An empty line, text that is no number and a number outside 0 to 30 all become product 0.
        const int n = command_line_text[0] ? std::atoi(command_line_text) : 0;
        test.product = uint16_t(n >= 0 && n <= 30 ? n : 0);
        clear_command_line();
        return true;
    }
    case 2:
    case 79: {
        close_keyboard_dialog();
        close_confirm_dialog();
        // The panel's serial replaces the answer to the confirm dialog, so from here on a typed
        // and a reported serial go through the same checks.
        if (code == 79) set_command_line_text(reported_serial());
        // A serial needs at least eight characters and must be fit for a file name. On false the
        // run stays at this step and the dialog opens again with the message over it.
        if (std::strlen(command_line_text) <= 7 || !usable_serial(command_line_text)) {
            repeat_error = std::strlen(command_line_text) <= 7 ? "Serial number too short" : "Invalid serial number";
            clear_command_line();
            return false;
        }
        std::snprintf(test.serial, sizeof test.serial, "%.49s", command_line_text);
        char file[120];
        std::snprintf(file, sizeof file, "%s_%s.txt", production_product_name(test.product), test.serial);
        // The file can only be opened here, because its name needs both product and serial:
        // product 1 with serial AB123456 gives "Pimbel Wing_AB123456.txt". If opening fails the
        // step still counts as done, and later lines are dropped by write_line().
        if (open_results(file)) {
            const std::time_t now = std::time_t(platform::wall_time_s());
            char date[64];
            std::snprintf(date, sizeof date, "%s", std::ctime(&now));
            // ctime() ends its text with a line feed, which would put an empty line into the
            // header.
            if (char* nl = std::strchr(date, '\n')) *nl = 0;
            char line[300];
            std::snprintf(line, sizeof line, "Keldwyn Ltd production test file\nDate: %s\nProduct: %s serial number %s\n", date,
                          production_product_name(test.product), test.serial);
            write_line(line);
        }
        clear_command_line();
        return true;
    }
    case 3: {
        close_keyboard_dialog();
        // The command line is not cleared here on refusal; advance_production_test() does that
        // before it sets the step up again.
        if (std::strlen(command_line_text) < 2) {
            repeat_error = "No name or initials entered";
            return false;
        }
        std::snprintf(test.tester, sizeof test.tester, "%.15s", command_line_text);
        char line[80];
        std::snprintf(line, sizeof line, "Tester: %s\n\n", test.tester);
        write_line(line);
        clear_command_line();
        return true;
    }
    case 4:
    case 5:
    case 6: {
        // The status is the count, such as "11/13". It goes into the summary line, and
        // item_lines() then names each item behind it.
        const bool pass = production_step_result(status, sizeof status);
        const char* word = code == 4 ? "Button" : code == 5 ? "Fader" : "Encoder";
        record_test_result(word, pass, status);
        item_lines(word);
        board_test_keys = board_test_faders = board_test_encoders = false;
        return true;
    }
    case 13:
        close_select_dialog();
        clear_message();
        restore_test_universes();
        board_test_keys = board_test_faders = board_test_encoders = board_test_touch = true;
        clear_board_test_results();
        return true;
    case 59: {
        close_select_dialog();
        test.one_test = uint16_t(std::atoi(command_line_text));
        clear_command_line();
        // Product 16 has no serial number step, so its file is opened here under a fixed name and
        // holds only the latest single test.
        open_results("onetest.txt");
        return true;
    }
    default: break;
    }
    Step s;
    // A code without a Step has nothing to judge: it is passed over and no result is recorded.
    if (!find_step(code, s)) return true;
    bool pass = false;
    switch (s.judge) {
    case judge_y: pass = answered_y(); break;
    case judge_whole_y: pass = strcasecmp(command_line_text, "Y") == 0; break;
    case judge_checked: pass = production_step_result(status, sizeof status); break;
    default:
        // These steps have rules of their own: the keyboard step wants the probe word in either
        // case, the mouse step a click on Close, and the USB step the test file on the stick.
        if (code == 43) pass = strcasecmp(command_line_text, probe_word) == 0;
        // CLOSE clicked (the prompt's one choice) or Y, and no touch screen used meanwhile.
        if (code == 44)
            pass = (strcasecmp(command_line_text, "Y") == 0 || std::strcmp(command_line_text, "0") == 0) &&
                   !touch_state.touch_seen;
        if (code == 28) pass = production_step_result(status, sizeof status);
        break;
    }
    close_dialogs();
    switch (code) {
    case 7:
    case 8: show_lamp_test_pattern(0); break;
    case 12:
    case 29:
    case 57:
    case 58: set_test_lamp(0, 255), set_test_lamp(1, 0); break;
    case 80:
    case 81:
    case 82: set_all_rgb(0); break;
    case 90: set_test_lamp(2, 255); break;
    case 27: update_panel_lamps(); break;
    default: release_step_outputs(code); break;
    }
    clear_test_pattern(code);
    // The loopback had the port: the console's own serial port is opened again.
    if (code == 45 || (code >= 83 && code <= 88)) {
        // The reverse of what set_up() did: the console's port is open again before the scene
        // setters are let go, so they do not resume on the port used for the loopback.
        open_serial_port(int(setup_value(opt_serial_com_port)));
        suspend_scene_setters(false);
    }
    // An empty status is passed as null, which keeps empty brackets out of the results line.
    record_test_result(s.name, pass, status[0] ? status : nullptr);
    clear_command_line();
    return true;
}

}  // namespace

ProductionTest& production_test() { return test; }

// The single choice has the value 0, which is the "0" the mouse step accepts. When the tester
// closes the prompt of a checked step before its check has reached sub_state 2, the step is
// recorded as failed.
void production_close_prompt(const char* text) {
    static const SelectChoice close_choice[1] = {{0, "Close"}};
    open_select_dialog(board_test_window_id, text, close_choice, 1, 0, nullptr, nullptr);
}

void reset_production_test() {
    // The file must be closed first: the assignment below wipes the pointer, and the open file
    // could no longer be reached.
    close_results();
    test = ProductionTest{};
}

// The array is static, so the pointer stays valid. The count may be null when the caller does not
// want it.
const ProductEntry* production_products(int* count) {
    if (count) *count = int(std::size(products));
    return products;
}

const char* production_product_name(uint16_t code) {
    for (const ProductEntry& p : products)
        if (p.code == code) return p.name;
    return "Ostrel DC card";
}

// With use_product the selection step passes by itself: poll_production_test() finds a product
// other than 0 at step 1 and answers for the tester. Product 0 cannot be preset this way, as it
// looks the same as no choice.
void start_production_test(uint16_t product, bool use_product) {
    close_results();
    test.run = test.passed = 0;
    test.step_index = 0;
    test.serial[0] = test.tester[0] = test.results_path[0] = 0;
    board_test_keys = board_test_faders = board_test_encoders = board_test_touch = false;
    test.product = use_product ? product : 0;
    // running must be set and test_code must be 0 before the call below. Without the first it
    // returns at once, and with an old code it would try to complete a step that was never opened.
    test.running = true;
    test.test_code = 0;
    board_test_set_soft_buttons(board_test_window_id);
    advance_production_test(board_test_window_id, false);
}

// The one way from step to step, used by the polls and the input callbacks alike. It completes the
// open step, moves the index, looks up the next code and sets it up. Going back also completes the
// step being left, so its result is recorded and counted before the index drops.
void advance_production_test(int window, bool back) {
    if (!test.running) return;
    const bool had_step = test.test_code != 0;
    if (had_step && !complete(test.test_code)) {
        clear_command_line();
        // The index and test_code stay as they are, so the same step opens again. The message
        // comes after set_up(), once the new prompt is up.
        set_up(test.test_code);
        if (repeat_error) show_message(repeat_error, true);
        repeat_error = nullptr;
        return;
    }
    if (back) {
        // At the first step the index stays at 0, and that step is simply opened again.
        if (test.step_index > 0) --test.step_index;
    } else if (had_step) {
        ++test.step_index;
    }
    // Looked up after complete(), because completing step 1 may have changed the product. For
    // product 1 the index then goes from 0 to 1 in that product's own list, and step 2 follows.
    const std::vector<uint16_t>& list = step_list(test.product);
    // Running off the end of a list gives 0, the same as a 0 written in it, and ends the run.
    uint16_t code = size_t(test.step_index) < list.size() ? list[size_t(test.step_index)] : 0;
    // "Select one test": the step after the choice is the chosen test.
    if (test.product == 16 && test.step_index == 2) code = test.one_test;
    else if (test.product == 16 && test.step_index > 2) code = 0;
    // Each automatic check starts from sub_state 0. A 2 left over from the step before would pass
    // the new one on its first poll.
    test.sub_state = 0;
    test.test_code = code;
    // production_title() goes by test_code, so the new code is stored before the window is drawn.
    redraw_window_now(window);
    if (code == 0) {
        close_results();
        restore_test_monitors();
        restore_test_universes();
        // Cleared before the soft buttons are set, and from then on the polls and input callbacks
        // return without doing anything.
        test.running = false;
        board_test_set_soft_buttons(window);
        return;
    }
    set_up(code);
}

// Breaks off a run wherever it stands. Unlike advancing, it does not complete the open step, so no
// result is recorded for it. The outputs are released first, while test_code still says which step
// they belong to.
void end_production_test() {
    // A run cancelled in a step leaves nothing of it showing, playing or lit.
    if (test.running) release_step_outputs(test.test_code, true);
    restore_test_monitors();
    restore_test_universes();
    test.running = false;
    test.test_code = 0;
    clear_board_test_results();
    test.product = 0;
    show_lamp_test_pattern(0);
    close_dialogs();
    clear_message();
    close_results();
}

// The verdict so far, without changing anything, so the polls, the title and complete() can all
// ask for it. Buttons, faders and encoders pass when every testable item is complete: 11 of 13
// gives "11/13" and false. With no testable item the counts are both 0 and it passes. status may
// be null when only the verdict is wanted.
bool production_step_result(char* status, size_t size) {
    const uint16_t code = test.test_code;
    if (code >= 4 && code <= 6) {
        uint32_t first = 0, last = 0, testable = 0, complete_items = 0;
        production_check_span(&first, &last);
        for (uint32_t i = first; i <= last && i < board_test_items; ++i) {
            const int s = board_test_item(i, nullptr, 0);
            // States from 4 up are testable and 7 is complete; each comparison adds 0 or 1 to its
            // count.
            testable += s >= 4;
            complete_items += s == 7;
        }
        if (status) std::snprintf(status, size, "%u/%u", unsigned(complete_items), unsigned(testable));
        return testable == complete_items;
    }
    if (code == 28) return usb_test_file_exists("usbtest");
    // These steps pass once their poll or input callback has brought sub_state to 2. A code
    // outside the ranges gives false, whatever sub_state holds.
    const bool checked = (code >= 9 && code <= 11) || (code >= 14 && code <= 26) || (code >= 30 && code <= 42) ||
                         code == 45 || code == 56 || (code >= 60 && code <= 67) || (code >= 71 && code <= 78) ||
                         (code >= 83 && code <= 88);
    return checked && test.sub_state >= 2;
}

// Each call counts one more result, so a step done twice counts twice in the closing verdict.
// Typical lines are "====== Lamp test: PASS ======" and, with a status, "====== Fader test: FAIL
// (11/13) ======".
void record_test_result(const char* name, bool pass, const char* status) {
    ++test.run;
    if (pass) {
        ++test.passed;
        call_hook(SubsystemHook::test_pass_beep);   // the tester hears each pass
    }
    char line[200];
    if (status && status[0]) std::snprintf(line, sizeof line, "====== %s test: %s (%s) ======\n\n", name, pass ? "PASS" : "FAIL", status);
    else std::snprintf(line, sizeof line, "====== %s test: %s ======\n\n", name, pass ? "PASS" : "FAIL");
    write_line(line);
    clear_message();
}

// Does the periodic work of the open step and advances when its check has passed. The code is
// copied first and one branch runs at most, so a step opened by advancing is first polled on the
// next call.
int poll_production_test() {
    if (!test.running) return 0;
    const uint16_t code = test.test_code;
    // A preset product is written to the command line as if chosen in the dialog, so complete()
    // needs no second path for it.
    if (code == 1 && test.product != 0) {
        char typed[8];
        std::snprintf(typed, sizeof typed, "%i", int(test.product));
        set_command_line_text(typed);
        advance_production_test(board_test_window_id, false);
    } else if (code >= 4 && code <= 6) {
        // The step ends by itself once every item is complete. Until then the window is marked for
        // redrawing, so the count it shows can follow the tester's hands.
        if (production_step_result(nullptr, 0)) advance_production_test(board_test_window_id, false);
        else mark_window_dirty(board_test_window_id);
    } else if (code == 28) {
        if (production_step_result(nullptr, 0)) advance_production_test(board_test_window_id, false);
    } else if (code == 57 || code == 58) {
        // The ramps only move the lamp; these steps end when the tester answers the prompt.
        ramp_test_lamp(code == 57 ? 0 : 1);
    } else if (code == 90) {
        ramp_test_backlight();
    } else if (const int u = dmx_loopback_universe(code)) {
        poll_dmx_loopback(u, u, dmx_loopback_input(code));
        if (test.sub_state >= 2) advance_production_test(board_test_window_id, false);
    } else if (code >= 35 && code <= 42) {
        poll_usb_port_test(code - 34);
        if (test.sub_state >= 2) advance_production_test(board_test_window_id, false);
    } else if (code == 45 || (code >= 83 && code <= 88)) {
        poll_serial_loopback();
        if (test.sub_state >= 2) advance_production_test(board_test_window_id, false);
    } else if (code >= 30 && code <= 34) {
        poll_network_port_test(code - 29);
        if (test.sub_state >= 2) advance_production_test(board_test_window_id, false);
    } else if (code == 67) {
        static const uint8_t note_off[3] = {0x80, 0x40, 0x7f};
        // Sent again on every pass, so a loopback plugged in late still carries one. The pass does
        // not come from here but from midi_loopback_received().
        send_midi_to_modules(note_off, 3);
    } else if (code == 65) {
        set_keldnet_identify(true);   // a node that came up since is lit as well
    } else if (code == 66) {
        poll_audio_input_test();
        if (test.sub_state >= 2) advance_production_test(board_test_window_id, false);
    } else if (code == 56) {
        // The check takes two halves: a pending delayed shutdown shows that the power loss was
        // noticed, then its tick going back to 0 shows that the power's return was. Only after
        // both does the step pass.
        if (test.sub_state == 0 && (delayed_shutdown_tick != 0)) {
            production_close_prompt("Reconnect power");
            test.sub_state = 1;
        } else if (test.sub_state == 1 && !(delayed_shutdown_tick != 0)) {
            test.sub_state = 2;
            advance_production_test(board_test_window_id, false);
        }
    }
    return 0;
}

// Outside the MIDI step incoming MIDI is ignored here, so it cannot advance some other step.
void midi_loopback_received() {
    if (!test.running || test.test_code != 67) return;
    test.sub_state = 2;
    advance_production_test(board_test_window_id, false);
}

// Returns 1 when the remote step took the input and 0 when the test had no use for it, so the
// caller can tell the two apart.
int remote_input_received() {
    if (!test.running || test.test_code != 11) return 0;
    test.sub_state = 2;
    advance_production_test(board_test_window_id, false);
    return 1;
}

// Builds "product (serial) step", for instance "Pimbel Wing (AB123456) Red LED test". The button,
// fader and encoder steps show their running count instead of a fixed title, and a code without a
// step leaves the last part empty.
void production_title(char* out, size_t size) {
    const uint16_t code = test.test_code;
    char step[160] = "";
    if (code >= 4 && code <= 6) {
        char status[40];
        const bool pass = production_step_result(status, sizeof status);
        std::snprintf(step, sizeof step, "%s test (status %s) %s", code == 4 ? "Button" : code == 5 ? "Fader" : "Encoder",
                      status, pass ? "PASS" : "");
    } else if (code == 1) {
        std::snprintf(step, sizeof step, "%s", "Select product type");
    } else if (code == 2) {
        std::snprintf(step, sizeof step, "%s", "Enter serial number");
    } else if (code == 3) {
        std::snprintf(step, sizeof step, "%s", "Enter tester name");
    } else if (code == 59) {
        std::snprintf(step, sizeof step, "%s", "Select test step");
    } else {
        Step s;
        if (find_step(code, s)) std::snprintf(step, sizeof step, "%s", s.title);
    }
    std::snprintf(out, size, "%s (%s) %s", production_product_name(test.product), test.serial, step);
}

// The span of board test items that the open step looks at, both ends included; both pointers must
// be valid. It starts as the whole table and is narrowed by step and product.
void production_check_span(uint32_t* first, uint32_t* last) {
    const uint16_t product = test.product;
    const bool kind2 = board_test_panel_kind() == 2;
    const bool wexley = (wing_setup_word[0] & 0x040) != 0;
    *first = 0;
    *last = board_test_items - 1;
    // Panel kind 2 keeps the whole table for buttons and faders; only its encoder step is
    // narrowed, to 236 to 279.
    if (kind2 && test.test_code != 6) return;
    switch (test.test_code) {
    case 4:
        if (product == 5) *first = 280, *last = 410;
        else if (product == 6 || product == 7) *first = 280, *last = wexley ? 398 : 355;
        else if (product == 30) *first = 0, *last = 359;
        else *first = 0, *last = 156;
        break;
    case 5:
        if ((product >= 5 && product <= 7) || product == 30) *first = 411, *last = 434;
        else *first = 223, *last = 235;
        break;
    case 6: *first = 236, *last = 279; break;
    default: break;
    }
}

// Tells whether an item belongs to the open step for this product. It is finer than
// production_check_span(), which gives one unbroken span, while the sets here can have gaps.
// Outside a run, and in steps other than 4 to 6, every item is in range.
bool production_item_in_range(uint32_t item) {
    if (!test.running || test.test_code < 4 || test.test_code > 6) return true;
    const uint16_t p = test.product;
    const bool wexley = (wing_setup_word[0] & 0x040) != 0;
    switch (test.test_code) {
    case 4:
        // The setup bit is looked at before the product, so with it set the end is 398 for all
        // three; without it product 5 ends at 343 and the other two at 355.
        if (p >= 5 && p <= 7) return wexley ? item >= 280 && item <= 398 : item >= 280 && item <= (p == 5 ? 343u : 355u);
        if (p == 24) return item <= 222 || (item >= 280 && item <= 410);
        // Products 25, 26 and 27 share out the buttons of product 24 without overlap: 32, 34 and
        // 36 are left out of 26 and taken by 25, 137 to 140 are left out of 25 and taken by 27,
        // and 360 to 363 go to 25 instead of 26. A change to one of the three sets needs its
        // counterpart in another.
        if (p == 25) return item == 32 || item == 34 || item == 36 || (item >= 49 && item <= 222 && !(item >= 137 && item <= 140)) ||
                            (item >= 360 && item <= 363);
        if (p == 26) return (item <= 48 && item != 32 && item != 34 && item != 36) ||
                            (item >= 280 && item <= 410 && !(item >= 360 && item <= 363));
        if (p == 27) return item >= 137 && item <= 140;
        if (p == 30) return item == 38 || (item >= 280 && item <= 358);
        return item <= 222;
    case 5:
        if (p >= 5 && p <= 7) return item >= 411 && item <= 434;
        if (p == 24) return (item >= 223 && item <= 235) || (item >= 411 && item <= 434);
        // Item 233 is the one fader of product 25, and so the gap in the range of product 26.
        if (p == 25) return item == 233;
        if (p == 26) return (item >= 223 && item <= 235 && item != 233) || (item >= 411 && item <= 415);
        if (p == 30) return item >= 411 && item <= 425;
        return item >= 223 && item <= 235;
    // Only step 6 gets here, as the check at the top lets through 4 to 6 alone. Products 25 and 27
    // again divide one range: 240 to 243 belong to 27 and the other forty encoders to 25.
    default:
        if (p == 25) return item >= 236 && item <= 279 && !(item >= 240 && item <= 243);
        if (p == 27) return item >= 240 && item <= 243;
        if (p == 30) return item >= 244 && item <= 248;
        return item >= 236 && item <= 279;
    }
}
