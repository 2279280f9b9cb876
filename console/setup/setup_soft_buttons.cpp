// The SETUP soft buttons and encoders: their legends by view, and the encoder value lines.
#include <cstdio>

#include "console/setup/setup_window.h"
#include "console/setup/setup_console_steps.h"
#include "console/windows/encoder_order.h"
#include "console/windows/soft_button_faces.h"
#include "core/programmer/programming_modes.h"
#include "core/input/setup_options.h"
#include "core/net/master_slave.h"
#include "core/net/sync_roles.h"
#include "core/show/users.h"

namespace {

struct Legend {
    int id;
    const char* line1;
    const char* line2;
    int style;
    const char* shift1 = nullptr;   // the SHIFT legend where it differs
    const char* shift2 = nullptr;
};

int window_of_buttons = setup_window_id;

void put(const Legend& l) {
    set_soft_button(l.id, l.line1, l.line2, "", window_of_buttons, l.id, l.style);
    if (l.shift1) set_soft_button_shifted(l.id, l.shift1, l.shift2, "", window_of_buttons, l.id, l.style);
}
void empty(int id) { set_soft_button(id, "", "", "", window_of_buttons, id, 0); }

void settings_buttons() {
    const bool programmer = user_may_program() != 0;
    const Legend legends[] = {
        {200, "VIEW", "SETTINGS", 3}, {201, "VIEW", "SYSTEM", 2}, {202, "VIEW", "DMX I/O", 0x102},
        {203, "FILE", "MANAGER", 0x302}, {204, "SAVE", "SHOW", 0x202},
        {205, "BACKUP", "TO USB", 2, "SAVE", "PROFILE"}, {206, "SAVE", "SETTINGS", 0x102, "EXPORT", "SHOW"},
        {207, "IMPORT", "SETTINGS", 0x202, "IMPORT", "SHOW"}, {208, "LOAD", "SHOW", 2, "LOAD", "BACKUP"},
        {209, "NEW", "SHOW", 2, "LOAD", "SHOW+CON"}, {210, "CAL", "TOUCH", 0x102, "LOAD", "PROFILE"},
        {211, "QUIT", "", 0x202, "RESET", ""},
    };
    for (const Legend& l : legends) {
        if (!programmer && l.id >= 206 && l.id <= 209)
            empty(l.id);
        else
            put(l);
    }
}

void system_buttons(uint16_t view, bool simple) {
    auto lit = [&](uint16_t v, int style) { return view == v ? style | 1 : style; };
    const int wings_style[] = {0, 0x203, 0, 0x202, 0x202, 0x202, 0x202};
    const int monitors_style[] = {0, 2, 0, 0x102, 0x102, 0x103, 2};
    put({200, "VIEW", "SETTINGS", 2});
    put({201, "VIEW", "SYSTEM", 3});
    put({202, "VIEW", "DMX I/O", 0x102});
    put({203, "VIEW", "WINGS", wings_style[view]});
    put({204, "VIEW", "MEDIA", lit(3, 2)});
    put({205, "VIEW", "STATUS", lit(4, 2)});
    put({206, "VIEW", "MONITORS", monitors_style[view]});
    const Legend quit{211, "QUIT", "", 0x202, "RESET", ""};
    switch (view) {
    case setup_view_wings:
        put({207, "VIEW", "USERS", 0x102});
        put({208, "BOARD", "TEST", 2});
        put({209, "PROG", "REM ADDR", setup_state.remote_address_mode ? 3 : 2, setup_state.watchdog_off ? "ENABLE" : "DISABLE",
             "WATCHDOG"});
        empty(210);
        break;
    case setup_view_media:
        put({207, "CHECK", "SERVER", 0x202});
        put({208, "GET", "THUMBS", 0x202});
        put({209, "ERASE", "THUMBS", 0x202});
        put({210, "RESET", "SERVERS", 0x102});
        break;
    case setup_view_status: {
        put({207, "SAVE LOG", "TO USB", 0x202, "SAVE LOG", "TO HD"});
        put({208, "DOWNLOAD", "STABLE", 0x202, "DOWNLOAD", "BETA"});
        const uint16_t tab = setup_state.current_tab;
        if (tab == 7 || tab == 11)
            put({209, "CHANGE", "FIRMWARE", 0x102, "CHECK", "FIRMWARE"});
        else
            empty(209);
        put({210, "CHANGE", "SOFTWARE", 0x102});
        break;
    }
    case setup_view_monitors:
        put({207, "REMOTE", "CONTROL", 0x202, "REMOTE", "NET WING"});
        put({208, "MULTI W", "CLIENT", 2});
        put({209, "RELOAD", "MULTI W", 0x302});
        put({210, "CAL", "TOUCH", 0x102, "RESET", "TOUCH"});
        break;
    default:
        put({207, "VIEW", "USERS", 0x103});
        for (int id = 208; id <= 210; ++id) empty(id);
        break;
    }
    put(quit);
    if (simple && (view == setup_view_wings || view == setup_view_status)) {
        put({204, "VIEW", "STATUS", view == setup_view_status ? 3 : 2});
        empty(205);
        empty(206);
        if (view == setup_view_wings) empty(207);
    }
}

void dmx_buttons(bool simple) {
    const uint32_t takeover_mode = setup_value(opt_hot_takeover_mode);
    // In use by the console's takeover mode, or by a universe marked for hot takeover.
    const bool takeover = takeover_mode == 1 || takeover_mode == 4 || takeover_mode == 5 || any_hot_takeover_universe();
    const uint32_t sync = setup_value(opt_show_data_sync_type);
    put({200, "VIEW", "SETTINGS", 2});
    put({201, "VIEW", "SYSTEM", 2});
    put({202, "VIEW", "DMX I/O", 0x103});
    put({203, "NET", "MANAGER", 0x302});
    put({204, "SET", "UNIVERSES", 2});
    if ((sync == 3 || sync == 4 || sync == 7) && setup_value(opt_country) != 1)
        put({205, "MULTIPROG", sync == 4 ? "SEL ALL" : "SEL CHANS", 2});
    else if (sync == 5 || sync == 6)
        put({205, "MULTICONT", sync == 6 ? "SEL ALL" : "SEL CHANS", 2});
    else
        empty(205);
    put({206, "ZONE", "", 2, "SET", "TRAINING"});
    put({207, "TAKE", "CONTROL", takeover ? 0x202 : 0x200});
    put({208, "RELEASE", "CONTROL", takeover ? 0x102 : 0x100});
    // A console linked to the master it follows resynchronises; any other grabs a show.
    const bool follows = (show_sync_flags & 0x2) && setup_value(134) != 0;   // "Show data sync IP"
    put({209, follows ? "RESYNC" : "GRAB", "SHOW", 2, "GRAB", "SHOW+CON"});
    put({210, takeover_mode == 4 ? "UNINHIB" : "INHIBIT", "ALL", 0x302, "RESET", "VISUAL"});
    put({211, "QUIT", "", 0x202, "RESET", ""});
    if (simple)
        for (int id = 203; id <= 210; ++id) empty(id);
    else if (!user_may_program())
        for (int id = 204; id <= 210; ++id) empty(id);
}

const char* prog_mode_lines[][2] = {{"Normal", "(Live)"}, {"Theatre", "Non Track"}, {"Theatre", "Tracking"},
                                    {"Corvane II", "Warp"}, {"Film", ""}};

}  // namespace

int setup_soft_buttons(int id) {
    window_of_buttons = id;
    reset_encoder_order();
    const bool simple = setup_simple_mode();
    const uint16_t view = setup_state.current_view;
    if (view == setup_view_settings)
        settings_buttons();
    else if (view == setup_view_dmx)
        dmx_buttons(simple);
    else
        system_buttons(view, simple);
    for (int b = 212; b < 220; ++b) empty(b);

    put({400, "Safe/Normal", "", 2});
    set_encoder_legend(400, "Play Mode", "", "", id, 400, 2, 0);
    put({401, "Set Mode", "", 2});
    set_encoder_legend(401, "Prog Mode", "", "", id, 401, 2, 0);
    put({402, "Set", "User", 2});
    set_encoder_legend(402, "Cur User", "", "", id, 402, 2, 0);
    empty(403);
    set_encoder_legend(403, "", "", "", id, 403, 0, 0);
    put({404, "Set", "Hostname", 2, "Set Serial", ""});
    set_encoder_legend(404, "", "", "", id, 404, 2, 0);
    for (int e : {405, 406, 407}) {
        if (e == 405) put({405, "", "", 2});
        if (e == 406) put({406, "On/Off", "", 2});
        if (e == 407) put(timecode_simulation_on() ? Legend{407, "Start/Stop/", "Set TC", 2} : Legend{407, "Set Ext TC", "", 2});
        attach_encoder(e, id, e);
        setup_encoder_legend(id, e);
    }
    for (int e = 408; e < 420; ++e) {
        empty(e);
        set_encoder_legend(e, "", "", "", id, e, 0, 0);
    }
    return 1;
}

int setup_encoder_legend(int id, int encoder) {
    if (encoder_owner(encoder, id) != id) return 0;
    char user[40] = "Default";
    switch (encoder) {
    case 400:
        set_encoder_texts(400, "Play Mode", setup_value(setup_option_id("Programming")) ? "Safe" : "Normal", "", 2, 0, id);
        break;
    case 401: {
        const uint32_t mode = programming_mode_word;   // 1-5 once a mode is set
        const bool known = mode >= 1 && mode <= 5;
        set_encoder_texts(401, "Prog Mode", known ? prog_mode_lines[mode - 1][0] : "Custom",
                          known ? prog_mode_lines[mode - 1][1] : "", 2, 0, id);
        break;
    }
    case 402:
        if (current_user >= 1 && current_user <= 10) std::snprintf(user, sizeof user, "%.15s", user_table[current_user].name);
        set_encoder_texts(402, "User", user, "", 2, 0, id);
        break;
    case 405: set_encoder_texts(405, "Scroll", "Window", "", 2, 0, id); break;
    case 406: set_encoder_texts(406, "TC SIM", timecode_simulation_on() ? "On" : "Off", "", 2, 0, id); break;
    case 407:
        if (timecode_simulation_on())
            set_encoder_texts(407, "TC SIM", timecode_simulation_running() ? "Running" : "Stopped", "", 2, 0, id);
        else
            set_encoder_texts(407, "", "", "", 2, 0, id);
        break;
    default: break;
    }
    return 1;
}
