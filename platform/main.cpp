// The load module's C entry point. The operating system's load-module
// start-up creates the module's processes itself and never depends on it.
//
// On the PC the module is linked into test and tool executables that bring
// their own `main`, so there the same entry carries another name.
#ifdef NANDMOD_BOARD
int main() { return 0; }
#else
int LmModuleMain() { return 0; }
#endif
