// Redraws and swaps the same texture every 32 ms, as a window does that repaints at a fixed
// cadence whether or not its picture changed.
#include <GL/freeglut.h>

#include "bench/presenters/presenter.h"

namespace {

void display() {
    presenter::draw_picture();
    glutSwapBuffers();
    presenter::note_presented();
}

void tick() { glutPostRedisplay(); }

}  // namespace

int main(int argc, char** argv) {
    presenter::open_window(argc, argv, "presenter same_texture_32ms", display);
    presenter::run_every(32.0, tick);
    presenter::run();
}
