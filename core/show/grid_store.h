#pragma once
// The grids of the show: user grids 1-100 and the automatic grid 100 + g of every group g. The
// pixel-map feed reads grids from its own thread under the read lock of the grid's number; every
// change of a grid record, its cells or its positions happens here under the write lock.
#include <cstdint>
#include <QReadWriteLock>

#include "core/show/show_records.h"

constexpr uint32_t max_user_grids = 100;
constexpr uint32_t max_grid_number = 5100;
constexpr uint32_t max_sorted_grid_cells = 102400;
extern Grid* grid_table[max_grid_number + 1];
// One reader/writer lock per grid number; entry 0 is never used.
extern QReadWriteLock grid_locks[max_grid_number + 1];
extern bool grids_dirty;

// The race checker does not see a lock taken inside the Qt library, which it does not instrument:
// a checked build tells it of every grid lock taken and let go. Take grid locks through these.
#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateRWLockAcquired(const char* file, int line, const volatile void* lock, long write);
extern "C" void AnnotateRWLockReleased(const char* file, int line, const volatile void* lock, long write);
inline void grid_lock_taken(const QReadWriteLock* l, bool write) { AnnotateRWLockAcquired(__FILE__, __LINE__, l, write); }
inline void grid_lock_left(const QReadWriteLock* l, bool write) { AnnotateRWLockReleased(__FILE__, __LINE__, l, write); }
#else
inline void grid_lock_taken(const QReadWriteLock*, bool) {}
inline void grid_lock_left(const QReadWriteLock*, bool) {}
#endif
inline void lock_grid_for_read(QReadWriteLock* l) {
    l->lockForRead();
    grid_lock_taken(l, false);
}
inline void lock_grid_for_write(QReadWriteLock* l) {
    l->lockForWrite();
    grid_lock_taken(l, true);
}
inline void unlock_grid(QReadWriteLock* l, bool write) {
    grid_lock_left(l, write);
    l->unlock();
}
// Held for a scope; a null lock holds nothing.
template <bool write>
class GridLocker {
public:
    explicit GridLocker(QReadWriteLock* l) : lock(l) {
        if (lock) write ? lock_grid_for_write(lock) : lock_grid_for_read(lock);
    }
    ~GridLocker() { unlock(); }
    // Lets go before the scope ends.
    void unlock() {
        if (lock) unlock_grid(lock, write);
        lock = nullptr;
    }
    GridLocker(const GridLocker&) = delete;
    GridLocker& operator=(const GridLocker&) = delete;

private:
    QReadWriteLock* lock;
};
using GridReadLocker = GridLocker<false>;
using GridWriteLocker = GridLocker<true>;

int set_grid_cell(Grid* grid, uint32_t index, uint32_t head, uint32_t ch, uint32_t element, uint16_t rotation,
                  uint16_t flags);
int clear_grid_cell(Grid* grid, uint32_t index);
int set_grid_cell_from_channel(Grid* grid, uint32_t index, uint32_t ch, uint32_t element, bool use_capacity,
                               uint32_t head_value);
void refresh_grid(Grid* grid);
void refresh_all_grids();
void mark_grids_dirty();
int delete_grid(uint32_t n);
// Frees a grid that every console builds for itself (a group's automatic grid): the other consoles
// of a session are not told, they rebuild their own from the group.
int discard_derived_grid(uint32_t n);
int resize_grid(uint32_t n, uint16_t width, uint16_t height);
int grow_grid_rows(uint32_t n, uint32_t candidates);
// Lists the heads (or groups) not yet in the grid into the rows below it, for the grid editor.
int add_unplaced_to_grid(uint32_t n);
// Before the grid's element expansion switch takes effect: off, the element cells become plain
// cells; on, only each head's first element stays (the refresh spreads the rest).
int strip_grid_element_cells(Grid* grid);
int copy_grid(uint32_t from, uint32_t to);
int move_grid(uint32_t from, uint32_t to);
int compute_grid_bounds(uint32_t n);
int spread_grid_cell_positions(uint32_t n);
int sort_grid_cells_by_position(uint32_t n, bool snap);
uint32_t grid_cell_head_base(uint32_t column, uint32_t row, const Grid* grid);
int select_grid_cell_head(const Grid* grid, uint32_t column, uint32_t row);
// Raises the grid's change counter and marks it unacknowledged for the show-data sync.
int grid_changed(uint32_t n);
// Frees every grid (a new show, tests).
void clear_grid_table();
