// The process entry: the framework sets up the user-interface library and
// runs the application object. On Windows the program is built for the
// graphical subsystem and entered here as well (see app/CMakeLists.txt).
#include "platform/framework.h"

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
