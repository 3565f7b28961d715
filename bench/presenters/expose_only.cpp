// Uploads its picture once and then only answers exposes: the display callback draws and swaps,
// and nothing else ever asks for it. The least an unchanging screen costs.
#include <GL/freeglut.h>

#include "bench/presenters/presenter.h"

namespace {

void display() {
    presenter::draw_picture();
    glutSwapBuffers();
    presenter::note_presented();
}

}  // namespace

int main(int argc, char** argv) {
    presenter::open_window(argc, argv, "presenter expose_only", display);
    presenter::run();
}
