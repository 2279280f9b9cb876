/*
 * Gathers signed encoder turns in one shared array indexed by id, added by one call and drained by
 * another; both look up the id through the same range check.
 */
#include "console/windows/encoder_steps.h"

#include "console/windows/soft_button_faces.h"

namespace {

int32_t counts[encoder_step_count];

int32_t* count_of(int id) {
    const int i = id - encoder_step_first_id;
    return i >= 0 && i < encoder_step_count ? &counts[i] : nullptr;
}

}  // namespace

void add_encoder_steps(int id, int32_t steps) {
    int32_t* count = count_of(id);
    if (!count) return;
    // Saturates: a stuck encoder must not wrap its count around to the other direction.
    const int64_t sum = int64_t(*count) + steps;
    *count = int32_t(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
}

int32_t take_encoder_steps(int id, int& number) {
    int32_t* count = count_of(id);
    if (!count) {
        number = -1;
        return 0;
    }
    // The count is drained even when the id has no face, so number can be -1 with non-zero steps.
    const SoftButtonFace* face = soft_button_face(id);
    number = face ? face->number : -1;
    const int32_t steps = *count;
    *count = 0;
    return steps;
}

void clear_encoder_steps() {
    for (int32_t& c : counts) c = 0;
}
