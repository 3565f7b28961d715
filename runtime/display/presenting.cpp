#include "runtime/display/presenting.h"

#include "runtime/core/signals.h"
#include "runtime/display/private/frame_exchange.h"

namespace {

bool program_paused() { return (runtime_signals().pause_requested.load() & 1) != 0; }

// The pause rule: a paused program's presenter keeps the picture it shows; one that shows none
// yet shows the frame there is.
bool shows_new_picture(const ShownFrame& shown, int64_t serial, bool paused) {
    return serial != shown.serial && (!paused || shown.serial == 0);
}

}  // namespace

Presentation take_presentation(ShownFrame& shown) {
    Presentation presentation;
    // Read before the take, so a pass finished meanwhile still counts as not presented.
    presentation.latest_serial = latest_frame_serial();
    const FrameChoice choice = take_frame_for_display();
    if (choice.slot < 0) return presentation;
    presentation.has_frame = true;
    presentation.picture = frame_picture(choice.slot);
    presentation.text = &frame_text(choice.slot);
    presentation.paused = program_paused();
    presentation.new_picture =
        shows_new_picture(shown, presentation.picture.serial, presentation.paused);
    if (presentation.new_picture) {
        presentation.changed = changed_cells(shown.text, *presentation.text);
        keep_frame_text(shown.text, *presentation.text);
        shown.serial = presentation.picture.serial;
    }
    return presentation;
}

void finish_presentation(const Presentation& presentation) {
    mark_presented(presentation.latest_serial);
}

bool presentation_waiting(const ShownFrame& shown) {
    if (frame_waiting()) return true;
    const int32_t slot = frame_on_screen();
    return slot >= 0 && shows_new_picture(shown, frame_picture(slot).serial, program_paused());
}

bool new_frame_ready() { return frame_waiting(); }

bool frame_passes_unacknowledged() { return latest_frame_serial() != presented_frame_serial(); }

void acknowledge_frame_passes() { mark_presented(latest_frame_serial()); }
