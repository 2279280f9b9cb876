#pragma once
// The small record files beside the status file: playback status, calibration, core parameters,
// the media-server settings record and file.
#include <cstdint>
#include <ctime>

#include "core/input/console_hardware_hooks.h"

struct RecordReader;
struct RecordWriter;

constexpr int playback_status_last = 201;
constexpr int playback_status_pages = 500;
constexpr int media_server_config_words = 11;
constexpr uint32_t playback_status_max_age_s = 3600;

// The core parameters and the media-server words.
struct SmallStatusState {
    uint32_t configured_universes = 64;
    uint32_t country = 0;
    char serial[16] = {};
    uint32_t media_server_words[media_server_config_words] = {};
    uint32_t media_server_address = 0;
    uint32_t media_server_mask = 0;
};
extern SmallStatusState small_status_state;

// The J record lists the active playbacks of the programmer's playback table; its time is the
// platform clock's.
void write_playback_status_record(RecordWriter& w, const char* show_name, uint32_t show_word);
int save_playback_status_file(const char* path);
int load_playback_status_file(const char* path, std::time_t oldest_time, uint32_t show_word, int level_flag);
// One J record whose letters have been read; each entry is restored through
// set_playback_page_step_level.
int load_playback_status_record(RecordReader& r, std::time_t oldest_time, uint32_t show_word, int level_flag);

int save_calibration_file();
int load_calibration_file();
int save_core_params_file();
int load_core_params_file();

void write_media_server_settings_record(RecordWriter& w);
int load_media_server_settings_record(RecordReader& r);
int save_media_server_status_file(const char* path);
// The screen-capture mode's own records in its status file: the feeds ("ef", before the network
// record) and their DMX outputs ("ed", after it), written and read by the stand-alone server.
struct CaptureStatusRecords {
    void (*write_feeds)(RecordWriter& w) = nullptr;
    void (*write_outputs)(RecordWriter& w) = nullptr;
    // An "ef" or "ed" record whose letters have been read; version is the file's "V" record format.
    void (*load)(RecordReader& r, const char* letters, uint16_t version) = nullptr;
};
int save_capture_status_file(const char* path, const CaptureStatusRecords& records = {});
// Reads mpstatus.dat or tystatus.dat: the settings record, the network record and, with records,
// the capture feeds and outputs; other records are skipped.
int load_media_server_status_file(const char* path, const CaptureStatusRecords* records = nullptr);
