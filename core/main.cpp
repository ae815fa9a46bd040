// pelm's entry point: everything happens in pelmMain, which ends through exitProgram.
#include "core/startup.h"

int main(int argc, char** argv) {
    pelmMain(argc, argv);
}
