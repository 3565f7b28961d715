// 30 times a second: a new frame (a counter drawn into it), uploaded whole, drawn over the whole
// window and swapped. The reference for the command prompt, whose countdown changes every pass.
#include <GL/freeglut.h>

#include "bench/presenters/presenter.h"

namespace {

uint32_t counter = 0;

void display() {
    presenter::draw_picture();
    glutSwapBuffers();
    presenter::note_presented();
}

void tick() {
    presenter::draw_counter(++counter);
    presenter::upload_whole_picture();
    glutPostRedisplay();
}

}  // namespace

int main(int argc, char** argv) {
    presenter::open_window(argc, argv, "presenter whole_frame_30", display);
    presenter::run_every(1000.0 / 30.0, tick);
    presenter::run();
}
